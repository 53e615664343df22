// job_end.cpp — reporting the end of a card job.
#include "job_end.h"

namespace {

// The printer's reason for a device that stopped taking data.
constexpr pappl_preason_t kDeviceReason = PAPPL_PREASON_OFFLINE;

// Only exactly one is singular, so 0 gives "0 cards" and 1 gives "1 card".
std::string CardsText(int cards) { return std::to_string(cards) + (cards == 1 ? " card" : " cards"); }

}  // namespace

void StartCardJob(pappl_job_t* job) {
    // Takes back the offline reason, whether an earlier job's EndCardJob set it or the timer in
    // device_wait.cpp did.
    papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_NONE, kDeviceReason);
    // The device answers now (device_wait.cpp marks a job that waited for it).
    papplJobSetReasons(job, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
}

// The port's own findings outrank `end`: a cancel or a device failure is reported even when the
// caller passes Done, and `message` is then dropped.
bool EndCardJob(pappl_job_t* job, const CardPort& port, CardJobEnd end, const std::string& message) {
    const std::string out = CardsText(port.CardsOut()) + " went out whole";
    // Must come before the device check: a refused StartPage leaves the page marked bad, so an
    // EndPage after it sets DeviceFailed as well, and the cancel would read as a broken printer.
    if (port.Cancelled()) {
        papplJobSetMessage(job, "Cancelled after the card being printed; %s.", out.c_str());
        return true;
    }
    if (port.DeviceFailed()) {
        papplPrinterSetReasons(papplJobGetPrinter(job), kDeviceReason, PAPPL_PREASON_NONE);
        papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE);
        papplJobSetMessage(job, "The card printer stopped taking data (is it connected and switched on?); %s.",
                           out.c_str());
        return false;
    }
    switch (end) {
        case CardJobEnd::Done: papplJobSetMessage(job, "Printed %s.", CardsText(port.CardsOut()).c_str()); return true;
        case CardJobEnd::BadDocument:
            papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
            break;
        case CardJobEnd::Failed: papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE); break;
    }
    // Reached by BadDocument and Failed only, since Done has returned.
    papplJobSetMessage(job, "%s; %s.", message.c_str(), out.c_str());
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
    return false;
}

bool RepeatedJob(pappl_job_t* job, const JobGate& gate) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "Started again after it ran; nothing more is sent.");
    return gate.FirstOutcome();
}
