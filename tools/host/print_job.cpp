// print_job.cpp — the job runner.
#include "print_job.h"

#include <algorithm>
#include <cmath>

#include "card_device.h"
#include "image.h"
#include "job_target.h"
#include "printers.h"
#include "resample.h"
#include "splhost.h"
#include "ui_driver.h"
#include "wide.h"

namespace {

constexpr double kPointsPerInch = 72.0;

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

// A picture of the job as the first look found it. A stream (standard input, a pipe) is
// read whole then and decoded from `held`, as it cannot be read a second time.
struct JobPicture {
    std::string path;
    ImageInfo info;
    bool isHeld = false;
    ByteBuffer held;
};

// Reads the picture's header (a stream's every byte); false with the reason.
bool LookAt(const std::string& path, JobPicture* picture, std::string* error) {
    picture->path = path;
    picture->isHeld = IsStreamPath(path);
    if (!picture->isHeld) return ProbeImageFile(path, &picture->info, error);
    return ReadImageFile(path, &picture->held, error) && ProbeImage(picture->held, &picture->info, error);
}

// A PDF page rendered at the resolution that makes it the placement's size dot for dot,
// and the placement of the rendered pixels. False with the reason.
bool RenderPage(std::span<const std::uint8_t> bytes, int page, const PrintRequest& request, const CardDevice& device,
                Picture* picture, Placement* placement, std::string* error) {
    double width = 0;
    double height = 0;
    if (!PdfPageSize(bytes, page, &width, &height, error)) return false;
    // In points the page is as wide as it is in pixels at 72 dpi, so it is placed like a
    // picture of square pixels, and then rendered at the size it takes.
    DecodeOptions options;
    options.page = page;
    Placement inPoints{};
    if (request.dots) {
        options.dpiX = static_cast<double>(device.DpiX());
        options.dpiY = static_cast<double>(device.DpiY());
    } else {
        inPoints = PlacePicture(std::lround(width), std::lround(height), device.PageWidth(), device.PageHeight(),
                                device.DpiX(), device.DpiY(), request.fit);
        const RECTL& s = inPoints.source;
        const RECTL& d = inPoints.dest;
        options.dpiX = kPointsPerInch * (d.right - d.left) / (s.right - s.left);
        options.dpiY = kPointsPerInch * (d.bottom - d.top) / (s.bottom - s.top);
    }
    if (!DecodeImage(bytes, options, picture, error)) return false;
    if (request.dots) {
        *placement = PlaceDots(picture->width, picture->height, device.PageWidth(), device.PageHeight());
        return true;
    }
    // The rendered pixels of the placed part of the page, one to one into the destination.
    const RECTL& d = inPoints.dest;
    const long shownWidth = std::min<long>(d.right - d.left, picture->width);
    const long shownHeight = std::min<long>(d.bottom - d.top, picture->height);
    const auto left = static_cast<LONG>(std::lround(inPoints.source.left * options.dpiX / kPointsPerInch));
    const auto top = static_cast<LONG>(std::lround(inPoints.source.top * options.dpiY / kPointsPerInch));
    const LONG fromLeft = std::min<LONG>(left, static_cast<LONG>(picture->width - shownWidth));
    const LONG fromTop = std::min<LONG>(top, static_cast<LONG>(picture->height - shownHeight));
    placement->source = RECTL{fromLeft, fromTop, static_cast<LONG>(fromLeft + shownWidth),
                              static_cast<LONG>(fromTop + shownHeight)};
    placement->dest = RECTL{d.left, d.top, static_cast<LONG>(d.left + shownWidth), static_cast<LONG>(d.top + shownHeight)};
    return true;
}

// Where the decoded picture lands on the page.
Placement PlaceOnPage(const Picture& picture, const PrintRequest& request, const CardDevice& device) {
    if (request.dots) return PlaceDots(picture.width, picture.height, device.PageWidth(), device.PageHeight());
    return PlacePicture(picture.width, picture.height, device.PageWidth(), device.PageHeight(), device.DpiX(),
                        device.DpiY(), request.fit);
}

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
    const auto stopped = [&hooks] { return hooks.stopRequested && hooks.stopRequested(); };
    if (stopped()) return refuse(JobEnd::Stopped, "interrupted; nothing was sent");
    Watch watch{&hooks, result.cardsTotal, 0};
    const JobWatch listening(&watch);
    if (std::string error; !device.StartJob(request.output, &error)) {
        std::string ignored;
        device.EndJob(CardDevice::Ending::Failed, &ignored);
        return refuse(stopped() ? JobEnd::Stopped : JobEnd::NotStarted,
                      stopped() ? "interrupted; nothing was sent" : error + "; nothing was sent");
    }

    std::string failure;
    bool sendFailed = false;  // a card could not be sent (rather than read)
    // The file and the picture keep their memory from card to card.
    ByteBuffer bytes;
    Picture picture;
    Picture scaled;
    DecodeOptions options;
    options.autorotate = request.autorotate;
    for (JobPicture& job : pictures) {
        const std::string name = PictureName(job.path);
        const bool pdf = job.info.format == ImageFormat::Pdf;
        // A PDF's bytes are read once for all its pages.
        if (pdf && !job.isHeld) {
            std::string error;
            if (!ReadImageFile(job.path, &job.held, &error)) {
                result.end = JobEnd::Failed;
                failure = name + ": " + error;
                break;
            }
            job.isHeld = true;
        }
        for (int page = 0; page < job.info.pages && failure.empty(); ++page) {
            if (stopped()) {
                result.end = JobEnd::Stopped;
                failure = "interrupted";
                break;
            }
            std::string error;
            Placement placement{};
            bool decoded = false;
            if (pdf) {
                decoded = RenderPage(job.held, page, request, device, &picture, &placement, &error);
            } else {
                decoded = job.isHeld ? DecodeImage(job.held, options, &picture, &error)
                                     : DecodeImageFile(job.path, options, &bytes, &picture, &error);
                if (decoded) placement = PlaceOnPage(picture, request, device);
            }
            const std::string card = pdf ? name + " page " + std::to_string(page + 1) : name;
            if (!decoded) {
                result.end = JobEnd::Failed;
                result.badPicture = true;
                failure = card + ": " + error;
                break;
            }
            // Nearest-pixel scaling is done here, so that the engine draws one to one.
            const Picture* drawn = &picture;
            if (!pdf && request.resample == Resample::Nearest && !request.dots) {
                if (!ResampleNearest(picture, &placement, &scaled, &error)) {
                    result.end = JobEnd::Failed;
                    failure = card + ": " + error;
                    break;
                }
                drawn = &scaled;
            }
            if (!device.PrintCard(*drawn, placement, &error)) {
                // A cancel refuses the next page start, and the copies after it fail.
                result.end = stopped() ? JobEnd::Stopped : JobEnd::Failed;
                failure = result.end == JobEnd::Stopped
                              ? "interrupted"
                              : PrinterLabel(request.printer) + ": sending " + card + " failed: " + error;
                sendFailed = result.end == JobEnd::Failed;
                break;
            }
        }
        if (!failure.empty()) break;
        job.held.clear();
        job.held.shrink_to_fit();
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
    if (result.end == JobEnd::Stopped) return refuse(JobEnd::Stopped, failure + "; " + reached);
    if (request.output.empty()) result.port = device.PortName();
    return result;
}
