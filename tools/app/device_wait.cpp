// device_wait.cpp — the timer that finds jobs whose device cannot be opened.
#include "device_wait.h"

#include <string>

#include "job_gate.h"

namespace {

constexpr int kWatchSeconds = 1;

// The printer's job that the library holds while it waits for the device, if any.
struct WaitingJob {
    std::string printer;
    pappl_job_t* job = nullptr;
};

// Marks a processing job that never reached the application (pappl_job_cb_t, under the
// printer's lock).
void MarkIfWaiting(pappl_job_t* job, void* data) {
    auto* waiting = static_cast<WaitingJob*>(data);
    if (papplJobGetState(job) != IPP_JSTATE_PROCESSING || JobGate::LetThrough(waiting->printer, papplJobGetID(job)))
        return;
    if ((papplJobGetReasons(job) & PAPPL_JREASON_PRINTER_STOPPED) != 0) return;
    waiting->job = job;
    papplJobSetReasons(job, PAPPL_JREASON_PRINTER_STOPPED, PAPPL_JREASON_NONE);
    papplJobSetMessage(job,
                       "Waiting for the card printer at %s, which cannot be reached (is it connected and "
                       "switched on?); the job prints as soon as it answers.",
                       papplPrinterGetDeviceURI(papplJobGetPrinter(job)));
}

// A stopped printer whose job waits for the device gets the reason "offline".
void CheckPrinter(pappl_printer_t* printer, void*) {
    if (papplPrinterGetState(printer) != IPP_PSTATE_STOPPED) return;
    WaitingJob waiting{papplPrinterGetName(printer)};
    papplPrinterIterateActiveJobs(printer, MarkIfWaiting, &waiting, 1, 0);
    if (waiting.job == nullptr) return;
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "Job %d waits for the device %s.", papplJobGetID(waiting.job),
                    papplPrinterGetDeviceURI(printer));
}

// The timer (pappl_timer_cb_t): every printer, every time.
bool CheckPrinters(pappl_system_t* system, void*) {
    papplSystemIteratePrinters(system, CheckPrinter, nullptr);
    return true;
}

}  // namespace

void WatchWaitingDevices(pappl_system_t* system) {
    papplSystemAddTimerCallback(system, 0, kWatchSeconds, CheckPrinters, nullptr);
}
