// print_job.cpp — the job runner.
#include "print_job.h"

#include <algorithm>

#include "card_device.h"
#include "image.h"
#include "job_pictures.h"
#include "job_target.h"
#include "printers.h"
#include "splhost.h"
#include "ui_driver.h"
#include "wide.h"

namespace {

// "2 of 5 cards".
std::string CardsOf(int sent, int total) {
    return std::to_string(sent) + " of " + std::to_string(total) + (total == 1 ? " card" : " cards");
}

// What the spooler tells while the job runs, handed to the hooks.
struct Watch {
    const JobHooks* hooks = nullptr;
    int total = 0;
    int pages = 0;  // whole pages (cards, copies counted) so far
};

// Hears the spooler for the length of one job.
class JobWatch {
public:
    explicit JobWatch(Watch* watch) {
        const SPLHOST_WATCH callbacks{&Waiting, &PageDone, watch};
        SplHostWatchJobs(&callbacks);
    }
    ~JobWatch() { SplHostWatchJobs(nullptr); }
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

private:
    static void Waiting(void* context, LPCWSTR port, DWORD reason) {
        const auto* watch = static_cast<const Watch*>(context);
        if (!watch->hooks->waiting) return;
        const std::string name = WideToUtf8(port != nullptr ? std::u16string_view(port) : std::u16string_view());
        watch->hooks->waiting("waiting for " + name + ": " +
                              (reason == SPLHOST_WAIT_NO_READER ? "nothing reads from it yet"
                                                                : "another job is printing on it"));
    }
    static void PageDone(void* context, DWORD, DWORD pages) {
        auto* watch = static_cast<Watch*>(context);
        watch->pages = static_cast<int>(pages);
        if (watch->hooks->cardSent) watch->hooks->cardSent(watch->pages, watch->total);
    }
};

}  // namespace

JobResult RunPrintJob(const PrintRequest& request, const JobHooks& hooks) {
    JobResult result;
    const int copies = request.devmode ? std::max<int>(request.devmode->dm.dmCopies, 1) : request.settings.Copies();
    const auto refuse = [&](JobEnd end, std::string message) {
        result.end = end;
        result.message = std::move(message);
        return result;
    };
    if (std::string error; !CheckCardSettings(request.settings, &error)) return refuse(JobEnd::Refused, error);
    if (request.images.empty()) return refuse(JobEnd::Refused, "no picture to print");

    // The job must not write over one of its own pictures: refused before any is read.
    JobTarget target;
    if (std::string error; !FindJobTarget(request.printer, request.output, &target, &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
    if (const std::string same = PictureThatIsTarget(request.images, target); !same.empty())
        return refuse(JobEnd::Refused, same + ": it is the file the job would be written to; nothing was sent");

    // Every picture is looked at before the first byte goes out.
    std::vector<JobPicture> pictures(request.images.size());
    int cards = 0;
    for (std::size_t i = 0; i < request.images.size(); ++i) {
        const std::string& path = request.images[i];
        if (std::string error; !LookAt(path, &pictures[i], &error)) {
            result.badPicture = true;
            return refuse(JobEnd::Refused, PictureName(path) + ": " + error + "; nothing was sent");
        }
        cards += pictures[i].info.pages;
    }
    result.cardsTotal = cards * copies;
    // The first pictures are read and decoded while the drivers are set up.
    CardPictures cardPictures(std::move(pictures), request);

    const std::u16string driverPath = request.driverPath.empty() ? DefaultDriverPath() : request.driverPath;
    if (driverPath.empty()) return refuse(JobEnd::Refused, "cannot find the driver beside the program");
    DriverDevmode devmode;
    if (request.devmode) {
        devmode = *request.devmode;
    } else {
        // The device mode as an application gets it from the interface driver (its defaults and
        // the printer's stored ones, after the sheet when asked), with the job's options on top.
        UiDriver ui;
        if (std::string error; !ui.Load(PathBesideFile(driverPath, u"quorlui.so"), &error))
            return refuse(JobEnd::Refused, error + "; nothing was sent");
        std::string settingsError;
        switch (ApplicationDevmode(ui, request.printer, request.ask, &devmode, &settingsError)) {
            case SheetOutcome::Ok: break;
            case SheetOutcome::Cancelled: return refuse(JobEnd::Refused, "the settings were cancelled; nothing was sent");
            case SheetOutcome::Failed: return refuse(JobEnd::Refused, settingsError + "; nothing was sent");
        }
        ApplyCardSettings(request.settings, &devmode);
    }
    CardDevice device;
    if (std::string error; !device.Open(driverPath, request.printer, &devmode, &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
    cardPictures.SetPage({device.PageWidth(), device.PageHeight(), device.DpiX(), device.DpiY()});
    const auto stopped = [&hooks] { return hooks.stopRequested && hooks.stopRequested(); };
    if (stopped()) return refuse(JobEnd::Stopped, "cancelled; nothing was sent");
    Watch watch{&hooks, result.cardsTotal, 0};
    const JobWatch listening(&watch);
    if (std::string error; !device.StartJob(request.output, &error)) {
        std::string ignored;
        device.EndJob(CardDevice::Ending::Failed, &ignored);
        return refuse(stopped() ? JobEnd::Stopped : JobEnd::NotStarted,
                      stopped() ? "cancelled; nothing was sent" : error + "; nothing was sent");
    }

    std::string failure;
    bool sendFailed = false;  // a card could not be sent (rather than read)
    // Cards come in the job's order; the driver's calls all stay on this thread.
    while (CardPicture* card = cardPictures.Next()) {
        // A PDF that could not be read is reported before the stop is asked about, as its
        // first page's turn comes only after reading it.
        if (!card->unread && stopped()) {
            result.end = JobEnd::Stopped;
            failure = "cancelled";
            break;
        }
        if (!card->ok) {
            result.end = JobEnd::Failed;
            result.badPicture = card->badPicture;
            failure = card->name + ": " + card->error;
            break;
        }
        if (std::string error; !device.PrintCard(*card->drawn, card->placement, &error)) {
            // A cancel refuses the next page start, and the copies after it fail.
            result.end = stopped() ? JobEnd::Stopped : JobEnd::Failed;
            failure = result.end == JobEnd::Stopped
                          ? "cancelled"
                          : PrinterLabel(request.printer) + ": sending " + card->name + " failed: " + error;
            sendFailed = result.end == JobEnd::Failed;
            break;
        }
        cardPictures.Done(card);
    }
    std::string error;
    const CardDevice::Ending how = result.end == JobEnd::Failed    ? CardDevice::Ending::Failed
                                  : result.end == JobEnd::Stopped ? CardDevice::Ending::Cancelled
                                                                  : CardDevice::Ending::Done;
    const bool finished = device.EndJob(how, &error);
    // Cards reach a file, or a queued printer, only with a job that was ended; a device as
    // each of its pages ends. The cards counted are the pages the spooler saw end.
    const bool atTheEnd = target.WholeAtTheEnd();
    result.cardsSent = atTheEnd && (how == CardDevice::Ending::Failed || !finished) ? 0 : watch.pages;
    const std::string reached =
        target.file && result.cardsSent == 0
            ? "nothing reached " + target.path +
                  (target.existed ? ", which was left as it was" : ", which was not made")
        : sendFailed ? CardsOf(result.cardsSent, result.cardsTotal) + " went out whole"
                     : "the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
    if (result.end == JobEnd::Failed) return refuse(JobEnd::Failed, failure + "; " + reached);
    if (!finished) {
        return refuse(JobEnd::Failed, error + "; " + (atTheEnd ? reached : "the cards may not have reached the printer"));
    }
    // A cancelled job says how many cards got through, or that its file was not touched.
    if (result.end == JobEnd::Stopped) {
        return refuse(JobEnd::Stopped, target.file && result.cardsSent == 0
                                           ? failure + "; " + reached
                                           : failure + " after " + CardsOf(result.cardsSent, result.cardsTotal));
    }
    if (request.output.empty()) result.port = device.PortName();
    return result;
}
