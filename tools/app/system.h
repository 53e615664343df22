// system.h — the printer application's system: the server's options, where its state lives,
// security, the documents it takes and saving the printers' defaults.
#pragma once

#include <pappl/pappl.h>

inline constexpr char kAppName[] = "quorl-app";

// Makes the system from the `server` options (pappl_ml_system_cb_t).
pappl_system_t* MakeSystem(int optionCount, cups_option_t* options, void* context);
