// print_job.cpp — the job runner.
#include "print_job.h"

#include <algorithm>

#include "card_device.h"
#include "image.h"
#include "printers.h"

namespace {

// "2 of 5 cards".
std::string CardsOf(int sent, int total) {
    return std::to_string(sent) + " of " + std::to_string(total) + (total == 1 ? " card" : " cards");
}

}  // namespace

JobResult RunPrintJob(const PrintRequest& request, const JobHooks& hooks) {
    JobResult result;
    const int copies = request.devmode ? std::max<int>(request.devmode->dm.dmCopies, 1) : request.settings.Copies();
    result.cardsTotal = static_cast<int>(request.images.size()) * copies;
    const auto refuse = [&](JobEnd end, std::string message) {
        result.end = end;
        result.message = std::move(message);
        return result;
    };
    if (std::string error; !request.devmode && !CheckCardSettings(request.settings, &error))
        return refuse(JobEnd::Refused, error);
    if (request.images.empty()) return refuse(JobEnd::Refused, "no picture to print");

    // Every picture is looked at before the first byte goes out.
    for (const std::string& path : request.images) {
        ImageInfo info;
        if (std::string error; !ProbeImageFile(path, &info, &error)) {
            result.badPicture = true;
            return refuse(JobEnd::Refused, path + ": " + error + "; nothing was sent");
        }
    }

    const std::u16string driverPath = request.driverPath.empty() ? DefaultDriverPath() : request.driverPath;
    if (driverPath.empty()) return refuse(JobEnd::Refused, "cannot find the driver beside the program");
    const std::optional<DriverDevmode> devmode =
        request.devmode ? request.devmode : MakeJobDevmode(request.printer, request.settings);
    CardDevice device;
    if (std::string error; !device.Open(driverPath, request.printer, devmode ? &*devmode : nullptr, &error))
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
    for (const std::string& path : request.images) {
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.end = JobEnd::Stopped;
            failure = "interrupted; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
            break;
        }
        std::string error;
        if (!DecodeImageFile(path, &bytes, &picture, &error)) {
            result.end = JobEnd::Failed;
            result.badPicture = true;
            failure = path + ": " + error + "; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
            break;
        }
        const Placement placement = PlacePicture(picture.width, picture.height, device.PageWidth(),
                                                 device.PageHeight(), device.DpiX(), device.DpiY(), request.fit);
        if (!device.PrintCard(picture, placement, &error)) {
            result.end = JobEnd::Failed;
            failure = PrinterLabel(request.printer) + ": sending " + path + " failed: " + error + "; " +
                      CardsOf(result.cardsSent, result.cardsTotal) + " went out whole";
            break;
        }
        // The driver sends all copies of a picture or reports it failed, so copies count together.
        result.cardsSent += copies;
        if (hooks.cardSent) hooks.cardSent(result.cardsSent, result.cardsTotal);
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
