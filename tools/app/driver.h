// driver.h — the one driver of the application, "QUORL card printer": what the printer
// offers over IPP, and the job callbacks that print through quorldrv.so.
#pragma once

#include <pappl/pappl.h>

inline constexpr char kDriverName[] = "quorl_card";
inline constexpr char kDriverDescription[] = "QUORL card printer";

// The card as PAPPL names it (a PWG self-describing name) and its size in hundredths of mm.
inline constexpr char kCardMediaName[] = "om_card_54.1x86.1mm";
inline constexpr int kCardWidth = 5410;
inline constexpr int kCardLength = 8610;

// The driver's own document format: the filters of the pictures lead to it, so that PAPPL
// hands those documents to the host library instead of decoding them itself. A document sent
// in it is refused (it is no format a client may send).
inline constexpr char kDriverFormat[] = "application/vnd.quorl-card";

// The application's drivers (one), for papplMainloop and the system.
inline pappl_pr_driver_t kDrivers[] = {{kDriverName, kDriverDescription, nullptr, nullptr}};

// Fills in the driver data and attributes for a new printer (pappl_pr_driver_cb_t).
bool QuorlDriverCallback(pappl_system_t* system, const char* driverName, const char* deviceUri,
                         const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attrs, void* context);
// Tells PAPPL the printer's supplies (the cards, of unknown level).
void SetCardSupply(pappl_printer_t* printer);
