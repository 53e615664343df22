// print_job.h — one print job: every picture checked first, then one card per picture,
// each read and decoded a card or two ahead of the one being sent.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "card_settings.h"
#include "fit.h"

struct PrintRequest {
    std::u16string printer;     // the printer's name (DefaultPrinterName() gives the default one)
    std::vector<std::string> images;  // paths; "-" is standard input
    std::u16string output;      // empty: the printer's port; otherwise the file the job goes to
    CardSettings settings;
    Fit fit = Fit::Contain;
    Resample resample = Resample::Smooth;
    bool dots = false;          // pixels as dots one to one (PlaceDots), whatever their size
    bool autorotate = true;     // turn photos upright by their EXIF orientation
    std::u16string driverPath;  // empty: DefaultDriverPath(); the interface driver lies beside it
    bool ask = false;           // the document sheet first, as an application's Print dialog shows it
    // A device mode made by the caller, used as it is instead of the interface driver's with
    // `settings` on top (the caller then answers for its limits); its copy count is the job's.
    std::optional<DriverDevmode> devmode;
};

struct JobHooks {
    // After every card that went out whole (each copy counts): cards sent so far and cards
    // in the job. A file port receives them when the job ends.
    std::function<void(int sent, int total)> cardSent;
    // Asked before every card and after a card failed; true ends the job after its last
    // whole card. A cancel of the spooler's jobs (SplHostCancelAllJobs) stops the copies.
    std::function<bool()> stopRequested;
    // Once per wait for the port ("waiting for /dev/usb/lp0: another job is printing on it").
    std::function<void(const std::string& message)> waiting;
};

enum class JobEnd {
    Done,
    Refused,      // before the job: an option, a picture, the driver or the printer
    NotStarted,   // the port or file could not be opened, or the job's first bytes failed
    Failed,       // a card could not be read, drawn or sent, or the job could not be finished
    Stopped,      // stopRequested said so: cancelled after the last whole card
};

struct JobResult {
    JobEnd end = JobEnd::Done;
    int cardsSent = 0;   // cards that reached the printer whole (a file's only when it was replaced)
    int cardsTotal = 0;  // pictures times copies
    std::string message; // one line naming the file, printer or option and the reason
    std::u16string port; // the printer's port, when the job went to it and not to a file
    bool badPicture = false;  // it ended on a picture that could not be read or decoded
    bool Ok() const { return end == JobEnd::Done; }
};

// Checks the settings, the target (no picture may be it) and every picture, sets up the
// driver on the printer, then prints one card (times the copies) per picture in one job and
// ends it: whole, cancelled after its last whole card (a stop), or dropped after a failure
// (a file target keeps its old file). Nothing is sent when anything before the job fails.
JobResult RunPrintJob(const PrintRequest& request, const JobHooks& hooks = {});
