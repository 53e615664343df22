// card_port.h — a job's way out: the platform printer's host port handed to the job's PAPPL
// device, so that every byte of the driver's WritePrinter goes to the device as it is
// written, each card is flushed and checked at its end, and a cancel stops the job at the
// next card.
#pragma once

#include <atomic>
#include <string>

#include <pappl/pappl.h>

#include "hostport.h"
#include "splhost.h"

// The platform printer of a PAPPL printer: the same name, the host port "HOST:" + name.
std::u16string PlatformPrinterName(pappl_printer_t* printer);
std::u16string HostPortName(const std::u16string& printer);
// Makes sure the printer store has the printer with its host port; false with the reason.
bool EnsurePlatformPrinter(const std::u16string& printer, std::string* error);

class CardPort {
public:
    // Sets the port's sink to the job's device for as long as this lives; `countCards` adds
    // each whole card to the job's impressions (PAPPL counts raster pages itself).
    CardPort(pappl_job_t* job, pappl_device_t* device, const std::u16string& printer, bool countCards);
    ~CardPort();
    CardPort(const CardPort&) = delete;
    CardPort& operator=(const CardPort&) = delete;

    bool Ready() const { return ready_; }
    // Why the port is not ready: empty, or one line for the job's message.
    const std::string& Problem() const { return problem_; }
    // Cards that reached the device whole.
    int CardsOut() const { return cardsOut_; }
    // The device refused bytes or lost them.
    bool DeviceFailed() const { return deviceFailed_; }
    // The job was cancelled and stopped at a card boundary.
    bool Cancelled() const { return cancelled_; }

private:
    static BOOL Write(void* context, const BYTE* data, DWORD size);
    static BOOL StartPage(void* context);
    static BOOL EndPage(void* context);

    // Takes the port lock of a file: device, the one `quorl print` takes for that file.
    bool LockDevicePath(pappl_printer_t* printer);

    pappl_job_t* job_;
    pappl_device_t* device_;
    std::u16string port_;
    bool countCards_;
    bool ready_ = false;
    std::string problem_;
    HANDLE lock_ = nullptr;        // the device file's port lock, while the job runs
    bool pageOk_ = false;          // every byte of the current card was taken
    std::size_t pageBytes_ = 0;    // bytes of the current card handed to the device
    std::size_t handed_ = 0;       // bytes of the job handed to the device
    std::size_t baseline_ = 0;     // bytes the device had written before the job
    int cardsOut_ = 0;
    bool deviceFailed_ = false;
    bool cancelled_ = false;
};
