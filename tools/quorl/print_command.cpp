// print_command.cpp — `quorl print [options] IMAGE...`: one card per picture, one job.
#include <memory>
#include <optional>
#include <ostream>

#include "commands.h"
#include "options.h"
#include "preview.h"
#include "print_job.h"
#include "printers.h"
#include "wide.h"

namespace {

// Where "-o -" sends the job.
constexpr char16_t kStandardOutput[] = u"/dev/stdout";

const Choices<CardOrientation> kOrientations = {{"portrait", CardOrientation::Portrait},
                                                {"landscape", CardOrientation::Landscape}};
const Choices<CardSource> kSources = {{"manual", CardSource::Manual}, {"tray", CardSource::Tray}};
const Choices<CardColour> kColours = {{"bw", CardColour::BlackAndWhite}, {"grey", CardColour::Grey}};
const Choices<HalftoneMethod> kHalftones = {{"threshold", Threshold},
                                            {"ordered", OrderedDither},
                                            {"diffusion", FloydSteinberg},
                                            {"standard", StandardHalftoning}};
const Choices<Fit> kFits = {{"contain", Fit::Contain}, {"cover", Fit::Cover}, {"stretch", Fit::Stretch}};

struct PrintArguments {
    std::vector<std::string> images;
    std::string printer;
    std::string output;
    std::string orientation;
    std::string source;
    std::string copies;
    std::string colour;
    std::string halftone;
    std::string gamma;
    std::string intensity;
    std::string contrast;
    bool flip = false;
    bool ticket = false;
    std::string fit;
    std::string preview;
    std::string driver;
};

// A number option that was given; false with the message when it does not read.
bool ReadNumber(const std::string& option, const std::string& text, std::optional<long>* value, std::string* error) {
    if (text.empty()) return true;
    long number = 0;
    if (!ReadWhole(option, text, &number, error)) return false;
    *value = number;
    return true;
}

// The request the arguments make; false with the message (the command line is wrong).
bool MakeRequest(const PrintArguments& args, PrintRequest* request, std::string* error) {
    CardSettings& s = request->settings;
    s.orientation = Chosen(kOrientations, args.orientation);
    s.source = Chosen(kSources, args.source);
    s.colour = Chosen(kColours, args.colour);
    s.halftone = Chosen(kHalftones, args.halftone);
    if (!ReadNumber("--copies", args.copies, &s.copies, error) || !ReadNumber("--gamma", args.gamma, &s.gamma, error) ||
        !ReadNumber("--intensity", args.intensity, &s.intensity, error) ||
        !ReadNumber("--contrast", args.contrast, &s.contrast, error))
        return false;
    s.flip = args.flip;
    s.ticket = args.ticket;
    if (!CheckCardSettings(s, error)) return false;
    request->fit = Chosen(kFits, args.fit).value_or(Fit::Contain);
    request->images = args.images;
    if (args.output == "-") {
        if (!args.preview.empty()) {
            *error = "--preview: the job goes to standard output and cannot be read back; use -o FILE";
            return false;
        }
        request->output = kStandardOutput;
    } else if (!ReadWide("--output", args.output, &request->output, error)) {
        return false;
    }
    if (!ReadWide("--driver", args.driver, &request->driverPath, error)) return false;
    if (!args.printer.empty()) return ReadWide("--printer", args.printer, &request->printer, error);
    return true;
}

// The line that tells where a job that went out whole went:
// `quorl: 2 cards sent to printer "Card" (port FILE:card.prn)`, `(to job.prn)` with -o FILE
// and `(to standard output)` with -o -, which keeps the line off stdout and the job's bytes.
// A port without a name (one that lives only in the spooler) is left out.
std::string SentLine(const PrintArguments& args, const PrintRequest& request, const JobResult& result) {
    std::string line = "quorl: " + std::to_string(result.cardsSent) + (result.cardsSent == 1 ? " card" : " cards") +
                       " sent to " + PrinterLabel(request.printer);
    if (!request.output.empty()) {
        line += args.output == "-" ? " (to standard output)" : " (to " + args.output + ")";
    } else if (!result.port.empty()) {
        line += " (port " + WideToUtf8(result.port) + ")";
    }
    return line;
}

// Runs the command; the exit status.
int RunPrint(const PrintArguments& args, CommandContext& ctx) {
    PrintRequest request;
    std::string error;
    if (!MakeRequest(args, &request, &error)) {
        ctx.err << "quorl print: " << error << "\n";
        return kExitUsage;
    }
    if (request.printer.empty() && !FirstPrinter(&request.printer, &error)) {
        ctx.err << "quorl print: " << error << "\n";
        return kExitFailure;
    }
    std::string previewSource;
    if (!args.preview.empty() && (!JobFileFor(request.printer, request.output, &previewSource, &error) ||
                                  !CheckPreviewPattern(args.preview, &error))) {
        ctx.err << "quorl print: " << error << "\n";
        return kExitFailure;
    }

    const int total = static_cast<int>(request.images.size()) * request.settings.Copies();
    const bool showProgress = ctx.errIsTerminal && total >= kProgressFromCards;
    JobHooks hooks;
    hooks.stopRequested = [&ctx] { return ctx.stopSignal() != 0; };
    hooks.waiting = [&ctx](const std::string& message) { ctx.err << "quorl print: " << message << "\n" << std::flush; };
    if (showProgress) {
        hooks.cardSent = [&ctx](int sent, int all) {
            ctx.err << "\rquorl print: " << sent << " of " << all << " cards sent" << std::flush;
        };
    }
    const JobResult result = RunPrintJob(request, hooks);
    if (showProgress && result.cardsSent > 0) ctx.err << "\n";
    if (result.Ok()) {
        ctx.err << SentLine(args, request, result) << "\n";
    } else {
        ctx.err << "quorl print: " << result.message << "\n";
    }

    int status = 0;
    switch (result.end) {
        case JobEnd::Done: break;
        case JobEnd::Stopped: status = kExitSignalBase + ctx.stopSignal(); break;
        default: status = kExitFailure; break;
    }
    // The preview shows what went out, also when the job ended early.
    const bool sentSomething = result.end == JobEnd::Done || result.end == JobEnd::Failed ||
                               (result.end == JobEnd::Stopped && result.cardsSent > 0);
    if (!args.preview.empty() && sentSomething) {
        if (!WriteJobPreview(previewSource, args.preview, request.settings.Landscape(), result.Ok(), &error)) {
            ctx.err << "quorl print: " << error << "\n";
            if (status == 0) status = kExitFailure;
        }
    }
    return status;
}

}  // namespace

void AddPrintCommand(CLI::App& app, CommandContext& ctx) {
    auto args = std::make_shared<PrintArguments>();
    CLI::App* print = app.add_subcommand("print", "Print pictures on cards, one card per picture, in one job");
    print->add_option("IMAGE", args->images, "PNG, JPEG, BMP or PNM pictures; a picture of the page's size "
                                             "(982 x 560 landscape, 560 x 982 portrait) prints dot for dot")
        ->required();
    print->add_option("-P,--printer", args->printer, "The printer (default: the first of `quorl printer list`)");
    print->add_option("-o,--output", args->output,
                      "Write the job to this file instead of the printer's port; - for stdout");
    print->add_option("--orientation", args->orientation, "portrait or landscape (default landscape)")
        ->check(OneOf(kOrientations));
    print->add_option("--source", args->source, "Where the cards come from: manual or tray (default manual)")
        ->check(OneOf(kSources));
    print->add_option("--copies", args->copies, "Cards of each picture, 1 to 999 (default 1)");
    print->add_option("--colour,--color", args->colour, "bw (black and white) or grey (four levels); default bw")
        ->check(OneOf(kColours));
    print->add_option("--halftone", args->halftone,
                      "How black and white cards show grey: threshold, ordered, diffusion or standard "
                      "(default diffusion)")
        ->check(OneOf(kHalftones));
    print->add_option("--gamma", args->gamma, "Gamma in hundredths added to 1, -100 to 100 (default 0)");
    print->add_option("--intensity", args->intensity, "Lighter (up to 100) or darker (down to -100); default 0");
    print->add_option("--contrast", args->contrast, "Contrast, -100 to 100 (default 0)");
    print->add_flag("--flip", args->flip, "Turn the card by 180 degrees");
    print->add_flag("--ticket", args->ticket, "Print on a paper ticket");
    print->add_option("--fit", args->fit,
                      "A picture of another size: contain (whole, centred, white around it), cover (fills the card, "
                      "cut centred) or stretch; default contain")
        ->check(OneOf(kFits));
    print->add_option("--preview", args->preview,
                      "Also render the cards from the bytes sent, as PNG files; %d in the name is the card's number");
    print->add_option("--driver", args->driver, "The driver library (default: quorldrv.so beside quorl)")
        ->group("");
    print->callback([args, &ctx] {
        const int status = RunPrint(*args, ctx);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
