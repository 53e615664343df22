// print_job.cpp — the job runner.
#include "print_job.h"

#include "card_device.h"
#include "image.h"
#include "job_pictures.h"
#include "printers.h"
#include "ui_driver.h"

namespace {

// "2 of 5 cards".
std::string CardsOf(int sent, int total) {
    return std::to_string(sent) + " of " + std::to_string(total) + (total == 1 ? " card" : " cards");
}

}  // namespace

JobResult RunPrintJob(const PrintRequest& request, const JobHooks& hooks) {
    JobResult result;
    const int copies = request.settings.Copies();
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
        if (std::string error; !LookAt(path, &pictures[i], &error))
            return refuse(JobEnd::Refused, PictureName(path) + ": " + error + "; nothing was sent");
        cards += pictures[i].info.pages;
    }
    result.cardsTotal = cards * copies;
    // The first pictures are read and decoded while the drivers are set up.
    CardPictures cardPictures(std::move(pictures), request);

    const std::u16string driverPath = request.driverPath.empty() ? DefaultDriverPath() : request.driverPath;
    if (driverPath.empty()) return refuse(JobEnd::Refused, "cannot find the driver beside the program");
    // The device mode as an application gets it from the interface driver (its defaults and
    // the printer's stored ones, after the sheet when asked), with the job's options on top.
    UiDriver ui;
    if (std::string error; !ui.Load(PathBesideFile(driverPath, u"quorlui.so"), &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
    DriverDevmode devmode;
    std::string settingsError;
    switch (ApplicationDevmode(ui, request.printer, request.ask, &devmode, &settingsError)) {
        case SheetOutcome::Ok: break;
        case SheetOutcome::Cancelled: return refuse(JobEnd::Refused, "the settings were cancelled; nothing was sent");
        case SheetOutcome::Failed: return refuse(JobEnd::Refused, settingsError + "; nothing was sent");
    }
    ApplyCardSettings(request.settings, &devmode);
    CardDevice device;
    if (std::string error; !device.Open(driverPath, request.printer, &devmode, &error))
        return refuse(JobEnd::Refused, error + "; nothing was sent");
    cardPictures.SetPage({device.PageWidth(), device.PageHeight(), device.DpiX(), device.DpiY()});
    if (hooks.stopRequested && hooks.stopRequested()) return refuse(JobEnd::Stopped, "interrupted; nothing was sent");
    if (std::string error; !device.StartJob(request.output, &error)) {
        std::string ignored;
        device.EndJob(true, &ignored);
        return refuse(JobEnd::NotStarted, error + "; nothing was sent");
    }

    std::string failure;
    // Cards come in the job's order; the driver's calls all stay on this thread.
    while (CardPicture* card = cardPictures.Next()) {
        // A PDF that could not be read is reported before the stop is asked about, as its
        // first page's turn comes only after reading it.
        if (!card->unread && hooks.stopRequested && hooks.stopRequested()) {
            result.end = JobEnd::Stopped;
            failure = "interrupted; the job was ended after " + CardsOf(result.cardsSent, result.cardsTotal);
            break;
        }
        if (!card->ok) {
            result.end = JobEnd::Failed;
            failure = card->name + ": " + card->error + "; the job was ended after " +
                      CardsOf(result.cardsSent, result.cardsTotal);
            break;
        }
        if (std::string error; !device.PrintCard(*card->drawn, card->placement, &error)) {
            result.end = JobEnd::Failed;
            failure = PrinterLabel(request.printer) + ": sending " + card->name + " failed: " + error + "; " +
                      CardsOf(result.cardsSent, result.cardsTotal) + " went out whole";
            break;
        }
        cardPictures.Done(card);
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
