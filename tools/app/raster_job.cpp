// raster_job.cpp — raster pages into the driver, one card per page.
#include "raster_job.h"

#include <memory>

#include "card_device.h"
#include "card_port.h"
#include "image.h"
#include "job_end.h"
#include "job_gate.h"
#include "job_options.h"

namespace {

// One raster job: the driver on the printer, the job's port and the page being filled.
struct RasterJob {
    std::unique_ptr<JobGate> gate;  // first in, last out: held until the port and driver are gone
    bool repeated = false;          // a second run of the job: every callback passes
    std::u16string printer;
    std::unique_ptr<CardPort> port;
    CardDevice device;
    CardJob card;
    Picture picture;
    // True from a successful StartRasterPage until EndRasterPage takes the page; lines are stored
    // only in between.
    bool pageOk = false;
    // Set by Fail and never cleared, so later pages are refused and EndRasterJob ends the job as
    // failed.
    bool failed = false;
    std::string error;
};

RasterJob* JobOf(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

// Bytes per sample and how a line's samples become grey (0 black ... 255 white).
enum class LineKind { White8, Black8, White1, Black1, Rgb8, Unknown };

// Colour space and depth must both match: grey passes at 1 or 8 bits per pixel, RGB at 24 only.
// Anything else is Unknown, for which StartRasterPage refuses the page.
LineKind KindOf(const cups_page_header2_t& header) {
    const bool one = header.cupsBitsPerPixel == 1;
    const bool eight = header.cupsBitsPerPixel == 8;
    switch (header.cupsColorSpace) {
        case CUPS_CSPACE_W:
        case CUPS_CSPACE_SW: return eight ? LineKind::White8 : one ? LineKind::White1 : LineKind::Unknown;
        case CUPS_CSPACE_K: return eight ? LineKind::Black8 : one ? LineKind::Black1 : LineKind::Unknown;
        case CUPS_CSPACE_RGB:
        case CUPS_CSPACE_SRGB:
        case CUPS_CSPACE_ADOBERGB: return header.cupsBitsPerPixel == 24 ? LineKind::Rgb8 : LineKind::Unknown;
        default: return LineKind::Unknown;
    }
}

// One raster line into a picture row (blue, green, red).
void ConvertLine(LineKind kind, const unsigned char* line, long width, std::uint8_t* row) {
    for (long x = 0; x < width; ++x) {
        std::uint8_t b = 0;
        std::uint8_t g = 0;
        std::uint8_t r = 0;
        switch (kind) {
            case LineKind::White8: b = g = r = line[x]; break;
            // K counts ink, not light, so the sample is inverted: 0 becomes 255 (white) and 200
            // becomes 55.
            case LineKind::Black8: b = g = r = static_cast<std::uint8_t>(255 - line[x]); break;
            // The leftmost pixel is the highest bit of its byte: x = 10 reads line[1] with the
            // mask 0x80 >> 2 = 0x20. A set bit is white here and black in the next case.
            case LineKind::White1: b = g = r = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0; break;
            case LineKind::Black1: b = g = r = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255; break;
            case LineKind::Rgb8:
                r = line[3 * x];
                g = line[3 * x + 1];
                b = line[3 * x + 2];
                break;
            case LineKind::Unknown: break;
        }
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
    }
}

// Fails the job's remaining pages with a reason.
bool Fail(RasterJob* raster, std::string error) {
    // Only the first reason is kept, so a follow-up failure cannot hide the one that started it.
    // The result is false so that callbacks can return the call directly.
    raster->failed = true;
    if (raster->error.empty()) raster->error = std::move(error);
    return false;
}

}  // namespace

bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
    auto gate = std::make_unique<JobGate>(job);
    auto* raster = new RasterJob;
    raster->gate = std::move(gate);
    // Attached before any step that can fail, so the later callbacks find the state and
    // EndRasterJob can free it.
    papplJobSetData(job, raster);
    // A repeated run stops here, with no port and no opened driver; the other callbacks test the
    // flag before they touch either.
    if (!raster->gate->First()) {
        raster->repeated = true;
        return true;
    }
    StartCardJob(job);
    raster->printer = PlatformPrinterName(papplJobGetPrinter(job));
    raster->port = std::make_unique<CardPort>(job, device, raster->printer, false);
    raster->card = CardJobFromOptions(*options, papplJobGetPrinter(job), raster->printer, false);
    std::string error;
    if (!EnsurePlatformPrinter(raster->printer, &error)) return Fail(raster, error);
    if (!raster->port->Ready()) return Fail(raster, raster->port->Problem());
    const std::u16string driver = DefaultDriverPath();
    if (driver.empty()) return Fail(raster, "cannot find the driver beside the program");
    // The driver gets a pointer to the device mode inside raster, not to a local, so it stays
    // valid for as long as the job's state does.
    if (!raster->device.Open(driver, raster->printer, &raster->card.devmode, &error) ||
        !raster->device.StartJob(u"", &error))
        return Fail(raster, error);
    return true;
}

bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    RasterJob* raster = JobOf(job);
    if (raster != nullptr && raster->repeated) return true;
    if (raster == nullptr || raster->failed) return false;
    const cups_page_header2_t& header = options->header;
    const long width = static_cast<long>(header.cupsWidth);
    const long height = static_cast<long>(header.cupsHeight);
    if (KindOf(header) == LineKind::Unknown) return Fail(raster, "the raster's colour space is not grey or RGB");
    // Both sides are limited as well as their product, which is taken in 64 bits. This bounds the
    // buffer allocated below.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels)
        return Fail(raster, "the raster page is too large");
    Picture& picture = raster->picture;
    picture.width = width;
    picture.height = height;
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 needs 12 and gets 12.
    picture.stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // White where lines are missing, zero padding at the row ends.
    picture.pixels.assign(picture.stride * static_cast<std::size_t>(height), 0xff);
    for (long y = 0; y < height; ++y)
        std::fill(picture.Row(y) + width * 3, picture.Row(y) + picture.stride, std::uint8_t{0});
    // Set last, so a page refused above takes no lines.
    raster->pageOk = true;
    return true;
}

bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
                     const unsigned char* line) {
    RasterJob* raster = JobOf(job);
    if (raster != nullptr && raster->repeated) return true;
    if (raster == nullptr || !raster->pageOk) return false;
    // Surplus lines are dropped without failing the job; writing them would run past the picture's
    // last row.
    if (static_cast<long>(y) >= raster->picture.height) return true;
    ConvertLine(KindOf(options->header), line, raster->picture.width, raster->picture.Row(static_cast<long>(y)));
    return true;
}

bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
    RasterJob* raster = JobOf(job);
    if (raster != nullptr && raster->repeated) return true;
    if (raster == nullptr || !raster->pageOk || raster->failed) return false;
    // Cleared before printing, so the page is sent at most once and a stray line after it is
    // refused.
    raster->pageOk = false;
    // A cancelled job's page is not sent, but that is no failure: raster->failed stays unset and
    // EndRasterJob can end the driver's job as Cancelled.
    if (papplJobIsCanceled(job)) return true;
    CardDevice& device = raster->device;
    const Placement placement = PlacePicture(raster->picture.width, raster->picture.height, device.PageWidth(),
                                             device.PageHeight(), device.DpiX(), device.DpiY(), raster->card.fit);
    std::string error;
    if (!device.PrintCard(raster->picture, placement, &error)) return Fail(raster, "sending the card failed: " + error);
    return true;
}

bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    // Takes back ownership of what StartRasterJob allocated; the job's pointer is then cleared so
    // that nothing reaches the state after it is freed.
    std::unique_ptr<RasterJob> raster(JobOf(job));
    papplJobSetData(job, nullptr);
    if (raster == nullptr) return false;
    if (raster->repeated) return RepeatedJob(job, *raster->gate);
    std::string error;
    // Failure is tested before cancellation, so a job that is both ends as Failed.
    const CardDevice::Ending how = raster->failed             ? CardDevice::Ending::Failed
                                  : papplJobIsCanceled(job) ? CardDevice::Ending::Cancelled
                                                            : CardDevice::Ending::Done;
    const bool finished = raster->device.EndJob(how, &error);
    // An error in ending the job counts as the job's failure only if none was recorded earlier.
    if (!finished && !raster->failed) Fail(raster.get(), error);
    // A cancelled job without a failure is passed on as Done; only raster->failed makes it Failed.
    const CardJobEnd end = raster->failed ? CardJobEnd::Failed : CardJobEnd::Done;
    // The gate goes last, after the port.
    const std::unique_ptr<JobGate> gate = std::move(raster->gate);
    const std::unique_ptr<CardPort> port = std::move(raster->port);
    // Copied out because the reset below destroys raster and its error text, while EndCardJob
    // still needs the message.
    const std::string message = raster->error;
    // The driver lets the printer go before the port's sink is taken away.
    raster.reset();
    // Needs the port alive, which is why it was moved out of raster. At return the locals go in
    // reverse order, the port before the gate.
    const bool ok = EndCardJob(job, *port, end, message);
    // Comes after EndCardJob because the gate is given the job's final result.
    gate->Finish(ok);
    return ok;
}
