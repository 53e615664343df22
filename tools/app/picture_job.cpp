// picture_job.cpp — picture documents through the host library's job runner.
#include "picture_job.h"

#include <cstring>

#include "card_port.h"
#include "driver.h"
#include "image.h"
#include "image_types.h"
#include "job_end.h"
#include "job_gate.h"
#include "job_options.h"
#include "print_job.h"

namespace {

// The picture format of a document's first bytes, or none (pappl_mime_cb_t).
const char* RecognisePicture(const unsigned char* header, size_t size, void*) {
    ImageInfo info;
    std::string ignored;
    // Only the head is here: the pixel data is taken to fit in the largest file read.
    return ProbeImageHead({header, size}, kMaxImageFileBytes, &info, &ignored) ? MimeTypeOf(info.format) : nullptr;
}

// One picture job, under its printer's gate.
bool PrintPicture(pappl_job_t* job, pappl_device_t* device) {
    StartCardJob(job);
    const std::u16string printer = PlatformPrinterName(papplJobGetPrinter(job));
    CardPort port(job, device, printer, true);
    if (std::string error; !EnsurePlatformPrinter(printer, &error) || !port.Ready())
        return EndCardJob(job, port, CardJobEnd::Failed, error.empty() ? port.Problem() : error);

    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
    const CardJob card = CardJobFromOptions(*options, papplJobGetPrinter(job), printer, true);
    papplJobDeletePrintOptions(options);

    PrintRequest request;
    request.printer = printer;
    request.images = {papplJobGetFilename(job)};
    request.fit = card.fit;
    request.devmode = card.devmode;
    papplJobSetImpressions(job, card.devmode.dm.dmCopies);
    JobHooks hooks;
    hooks.stopRequested = [job] { return papplJobIsCanceled(job); };
    const JobResult result = RunPrintJob(request, hooks);
    const CardJobEnd end = result.Ok() ? CardJobEnd::Done : result.badPicture ? CardJobEnd::BadDocument : CardJobEnd::Failed;
    return EndCardJob(job, port, end, result.message);
}

}  // namespace

void AddPictureFormats(pappl_system_t* system) {
    for (const ImageType& type : ImageTypes())
        papplSystemAddMIMEFilter(system, type.mimeType, kDriverFormat, PrintPictureJob, nullptr);
    papplSystemSetMIMECallback(system, RecognisePicture, nullptr);
}

bool PrintPictureJob(pappl_job_t* job, pappl_device_t* device, void*) {
    JobGate gate(job);
    if (!gate.First()) return RepeatedJob(job, gate);
    const bool ok = PrintPicture(job, device);
    gate.Finish(ok);
    return ok;
}
