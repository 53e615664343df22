// print_job.cpp — the job runner.
#include "print_job.h"

#include <algorithm>
#include <cmath>

#include "card_device.h"
#include "image.h"
#include "printers.h"
#include "resample.h"
#include "ui_driver.h"

namespace {

constexpr double kPointsPerInch = 72.0;

// "2 of 5 cards".
std::string CardsOf(int sent, int total) {
    return std::to_string(sent) + " of " + std::to_string(total) + (total == 1 ? " card" : " cards");
}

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
    // The device mode as an application gets it from the interface driver (its defaults and
    // the printer's stored ones, after the sheet when asked), with the job's options on top.
    UiDriver ui;
    if (request.devmode) {
        devmode = *request.devmode;
    } else {
        if (std::string error; !ui.Load(PathBesideFile(driverPath, u"quorlui.so"), &error))
            return refuse(JobEnd::Refused, error + "; nothing was sent");
        std::string settingsError;
        switch (ApplicationDevmode(ui, request.printer, request.ask, &devmode, &settingsError)) {
            case SheetOutcome::Ok: break;
            case SheetOutcome::Cancelled:
                return refuse(JobEnd::Refused, "the settings were cancelled; nothing was sent");
            case SheetOutcome::Failed: return refuse(JobEnd::Refused, settingsError + "; nothing was sent");
        }
        ApplyCardSettings(request.settings, &devmode);
    }
    CardDevice device;
    if (std::string error; !device.Open(driverPath, request.printer, &devmode, &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
    if (hooks.stopRequested && hooks.stopRequested()) return refuse(JobEnd::Stopped, "interrupted; nothing was sent");
    if (std::string error; !device.StartJob(request.output, &error)) {
        std::string ignored;
        device.EndJob(true, &ignored);
        return refuse(JobEnd::NotStarted, error + "; nothing was sent");
    }

    std::string failure;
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
                failure = name + ": " + error + "; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
                break;
            }
            job.isHeld = true;
        }
        for (int page = 0; page < job.info.pages && failure.empty(); ++page) {
            if (hooks.stopRequested && hooks.stopRequested()) {
                result.end = JobEnd::Stopped;
                failure = "interrupted; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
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
                failure = card + ": " + error + "; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
                break;
            }
            // Nearest-pixel scaling is done here, so that the engine draws one to one.
            const Picture* drawn = &picture;
            if (!pdf && request.resample == Resample::Nearest && !request.dots) {
                if (!ResampleNearest(picture, &placement, &scaled, &error)) {
                    result.end = JobEnd::Failed;
                    failure = card + ": " + error + "; the job was ended after " +
                              CardsOf(result.cardsSent, result.cardsTotal);
                    break;
                }
                drawn = &scaled;
            }
            if (!device.PrintCard(*drawn, placement, &error)) {
                result.end = JobEnd::Failed;
                failure = PrinterLabel(request.printer) + ": sending " + card + " failed: " + error + "; " +
                          CardsOf(result.cardsSent, result.cardsTotal) + " went out whole";
                break;
            }
            // The driver sends all copies of a picture or reports it failed, so copies count together.
            result.cardsSent += copies;
            if (hooks.cardSent) hooks.cardSent(result.cardsSent, result.cardsTotal);
        }
        if (!failure.empty()) break;
        job.held.clear();
        job.held.shrink_to_fit();
    }
    std::string error;
    const bool finished = device.EndJob(!failure.empty(), &error);
    if (!failure.empty()) {
        result.message = failure;
        return result;
    }
    // The spooler may hold the cards until the end (a queued printer), so none of them is
    // known to have arrived.
    if (!finished) return refuse(JobEnd::Failed, error + "; the cards may not have reached the printer");
    if (request.output.empty()) result.port = device.PortName();
    return result;
}
