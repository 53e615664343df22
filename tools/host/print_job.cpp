// print_job.cpp — the job runner.
#include "print_job.h"

#include "card_device.h"
#include "image.h"
#include "job_target.h"
#include "printers.h"
#include "splhost.h"
#include "wide.h"

namespace {

// "2 of 5 cards".
std::string CardsOf(int sent, int total) {
    return std::to_string(sent) + " of " + std::to_string(total) + (total == 1 ? " card" : " cards");
}

// "3 cards", "1 card".
std::string Cards(int count) { return std::to_string(count) + (count == 1 ? " card" : " cards"); }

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
    const int copies = request.settings.Copies();
    result.cardsTotal = static_cast<int>(request.images.size()) * copies;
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
    for (const std::string& path : request.images) {
        ImageInfo info;
        if (std::string error; !ProbeImageFile(path, &info, &error))
            return refuse(JobEnd::Refused, path + ": " + error + "; nothing was sent");
    }

    const std::u16string driverPath = request.driverPath.empty() ? DefaultDriverPath() : request.driverPath;
    if (driverPath.empty()) return refuse(JobEnd::Refused, "cannot find the driver beside the program");
    const std::optional<DriverDevmode> devmode = MakeJobDevmode(request.printer, request.settings);
    CardDevice device;
    if (std::string error; !device.Open(driverPath, request.printer, devmode ? &*devmode : nullptr, &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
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
    // The file and the picture keep their memory from card to card.
    ByteBuffer bytes;
    Picture picture;
    for (const std::string& path : request.images) {
        if (stopped()) {
            result.end = JobEnd::Stopped;
            break;
        }
        std::string error;
        if (!DecodeImageFile(path, &bytes, &picture, &error)) {
            result.end = JobEnd::Failed;
            failure = path + ": " + error;
            break;
        }
        const Placement placement = PlacePicture(picture.width, picture.height, device.PageWidth(),
                                                 device.PageHeight(), device.DpiX(), device.DpiY(), request.fit);
        if (!device.PrintCard(picture, placement, &error)) {
            // A cancel refuses the next page start, and the copies after it fail.
            result.end = stopped() ? JobEnd::Stopped : JobEnd::Failed;
            if (result.end == JobEnd::Failed)
                failure = PrinterLabel(request.printer) + ": sending " + path + " failed: " + error;
            break;
        }
    }
    std::string error;
    const CardDevice::Ending how = result.end == JobEnd::Failed    ? CardDevice::Ending::Failed
                                  : result.end == JobEnd::Stopped ? CardDevice::Ending::Cancelled
                                                                  : CardDevice::Ending::Done;
    const bool finished = device.EndJob(how, &error);
    // Cards reach a file, or a queued printer, only with a job that was ended; a device as
    // each of its pages ends.
    const bool atTheEnd = target.WholeAtTheEnd();
    result.cardsSent = atTheEnd && (how == CardDevice::Ending::Failed || !finished) ? 0 : watch.pages;
    const std::string reached = target.file && result.cardsSent == 0
                                    ? "nothing reached " + target.path +
                                          (target.existed ? ", which was left as it was" : ", which was not made")
                                    : CardsOf(result.cardsSent, result.cardsTotal) + " reached the printer";
    if (result.end == JobEnd::Failed) return refuse(JobEnd::Failed, failure + "; " + reached);
    if (!finished) {
        return refuse(JobEnd::Failed, error + "; " + (atTheEnd ? reached : "the cards may not have reached the printer"));
    }
    if (result.end == JobEnd::Stopped) return refuse(JobEnd::Stopped, "cancelled after " + Cards(result.cardsSent));
    if (request.output.empty()) result.port = device.PortName();
    return result;
}
