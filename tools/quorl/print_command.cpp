// print_command.cpp — `quorl print [options] IMAGE...`: one card per picture, one job.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "commands.h"
#include "image_formats.h"
#include "messages.h"
#include "options.h"
#include "preview.h"
#include "print_job.h"
#include "printers.h"
#include "sheet_terminal.h"
#include "wide.h"

namespace {

// Where "-o -" sends the job.
constexpr char16_t kStandardOutput[] = u"/dev/stdout";

// The picture that stands for standard input.
constexpr char kStandardInput[] = "-";
// The variables that name the printer of a run when -P does not, in the order they count:
// quorl's own, then the two the usual printing commands read.
constexpr const char* kPrinterVariables[] = {"QUORL_PRINTER", "LPDEST", "PRINTER"};

// Each row holds the option's main word, its value and the other words taken for it.
// AddPrintCommand hands the table to OneOf for the parser and MakeRequest hands the same one to
// Chosen, so a row added here reaches both.
const Choices<CardOrientation> kOrientations = {{"portrait", CardOrientation::Portrait, {"tall"}},
                                                {"landscape", CardOrientation::Landscape, {"wide"}}};
const Choices<CardSource> kSources = {{"manual", CardSource::Manual, {"feed", "manual-feed"}},
                                      {"tray", CardSource::Tray, {"hopper"}}};
const Choices<CardColour> kColours = {
    {"bw", CardColour::BlackAndWhite, {"black-and-white", "mono", "monochrome", "black"}},
    {"grey", CardColour::Grey, {"gray", "greyscale", "grayscale"}}};
const Choices<HalftoneMethod> kHalftones = {{"threshold", Threshold, {"none"}},
                                            {"ordered", OrderedDither, {"dither", "ordered-dither"}},
                                            {"diffusion", FloydSteinberg, {"error-diffusion", "floyd-steinberg"}},
                                            {"standard", StandardHalftoning, {"engine"}}};
const Choices<Fit> kFits = {{"contain", Fit::Contain, {"fit"}}, {"cover", Fit::Cover, {"fill"}},
                            {"stretch", Fit::Stretch}};
const Choices<Resample> kResamples = {{"smooth", Resample::Smooth, {"bilinear", "linear"}},
                                      {"nearest", Resample::Nearest, {"pixel"}}};

// The command line as typed, before numbers and names are read. An empty string counts as an
// option that was not given. For -P an empty text is an error instead, so printerGiven records
// that the option was there.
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
    std::string resample;
    bool dots = false;
    bool noAutorotate = false;
    std::string preview;
    std::string driver;
    bool printerGiven = false;  // -P was on the command line (perhaps empty)
    bool ask = false;
};

// A number option that was given; false with the message when it does not read.
bool ReadNumber(const std::string& option, const std::string& text, std::optional<long>* value, std::string* error) {
    // An empty text leaves *value unset, which later code can tell from a number such as 0.
    if (text.empty()) return true;
    long number = 0;
    if (!ReadWhole(option, text, &number, error)) return false;
    *value = number;
    // The optional is filled only after ReadWhole succeeded, so a text that does not read leaves
    // it as it was.
    return true;
}

// The request the arguments make; false with the message (the command line is wrong).
bool MakeRequest(const PrintArguments& args, PrintRequest* request, std::string* error) {
    CardSettings& s = request->settings;
    // These four get no fallback here, unlike fit and resample below: a card setting that was not
    // given stays unset in the request.
    s.orientation = Chosen(kOrientations, args.orientation);
    s.source = Chosen(kSources, args.source);
    s.colour = Chosen(kColours, args.colour);
    s.halftone = Chosen(kHalftones, args.halftone);
    // The chain stops at the first number that does not read, so *error holds the message for that
    // option alone, in the order copies, gamma, intensity, contrast.
    if (!ReadNumber("--copies", args.copies, &s.copies, error) || !ReadNumber("--gamma", args.gamma, &s.gamma, error) ||
        !ReadNumber("--intensity", args.intensity, &s.intensity, error) ||
        !ReadNumber("--contrast", args.contrast, &s.contrast, error))
        return false;
    s.flip = args.flip;
    s.ticket = args.ticket;
    // Checked only once every field is filled, flip and ticket included, so the check sees the
    // settings as a whole.
    if (!CheckCardSettings(s, error)) return false;
    request->fit = Chosen(kFits, args.fit).value_or(Fit::Contain);
    request->resample = Chosen(kResamples, args.resample).value_or(Resample::Smooth);
    request->dots = args.dots;
    request->autorotate = !args.noAutorotate;
    // The raw arguments are tested because request->fit and request->resample already hold their
    // defaults and no longer show whether the user gave them. `--dots --resample nearest` names
    // resample in the message; with both options given it names fit.
    if (args.dots && (!args.fit.empty() || !args.resample.empty())) {
        *error = std::string("--dots: the pixels are taken as dots one to one, so --") +
                 (args.fit.empty() ? "resample" : "fit") + " has nothing to do";
        return false;
    }
    request->images = args.images;
    // Counts the pictures given as "-": `quorl print - a.png -` gives 2 and is refused, since the
    // first read would use up the input.
    if (std::count(args.images.begin(), args.images.end(), kStandardInput) > 1) {
        *error = "-: standard input can be read only once";
        return false;
    }
    if (args.output == "-") {
        // A preview is rendered from the job's bytes after they went out, so it needs a job file
        // that can be opened again.
        if (!args.preview.empty()) {
            *error = "--preview: the job goes to standard output and cannot be read back; use -o FILE";
            return false;
        }
        request->output = kStandardOutput;
    } else {
        std::error_code ignored;
        // The error_code overload returns false instead of throwing when the path does not exist,
        // so a file still to be created passes.
        if (!args.output.empty() && std::filesystem::is_directory(args.output, ignored)) {
            *error = "--output: " + args.output + " is a directory; give a file name";
            return false;
        }
        if (!ReadWide("--output", args.output, &request->output, error)) return false;
    }
    if (!args.driver.empty()) {
        std::error_code ignored;
        // Links are followed, so a link to a library passes; a missing path or a directory is
        // refused here, before a job starts.
        if (!std::filesystem::is_regular_file(args.driver, ignored)) {
            *error = "--driver: " + args.driver + ": no such driver library";
            return false;
        }
        if (!ReadWide("--driver", args.driver, &request->driverPath, error)) return false;
    }
    // `-P ""` is refused rather than treated as no -P, so an empty shell variable in a script does
    // not send the cards to another printer.
    if (args.printerGiven && args.printer.empty()) {
        *error = "--printer: the printer's name is empty";
        return false;
    }
    // Without -P the request's printer stays empty, which is the sign for RunPrint to call
    // RunPrinter.
    if (!args.printer.empty()) return ReadWide("--printer", args.printer, &request->printer, error);
    return true;
}

// The printer of a run when -P names none: the first variable of kPrinterVariables that is
// set and not empty, else the store's default printer. False with the reason.
bool RunPrinter(std::u16string* printer, std::string* error) {
    for (const char* variable : kPrinterVariables) {
        const char* value = std::getenv(variable);
        // The first variable with a text decides, even when ReadWide then fails: the later ones
        // and the default printer are not tried. With QUORL_PRINTER empty and LPDEST=Card the
        // result is Card.
        if (value != nullptr && value[0] != '\0') return ReadWide(variable, value, printer, error);
    }
    return DefaultPrinterName(printer, error);
}

// The tone options that the job asks for but that cannot change it.
void WarnAboutTones(const CardSettings& s, CommandContext& ctx) {
    // The tone settings are optionals, so this asks whether they were given and not what they
    // hold: `--halftone standard --gamma 0` also gets the warning.
    if (s.halftone != StandardHalftoning || (!s.gamma && !s.intensity && !s.contrast)) return;
    WriteWarning(ctx.err, "--gamma, --intensity and --contrast have no effect with --halftone standard "
                          "(the engine halftones the page before the driver sees it)");
}

// The line that tells where a job that went out whole went:
// `quorl: 2 cards sent to printer "Card" (port FILE:card.prn)`, `(to job.prn)` with -o FILE
// and `(to standard output)` with -o -, which keeps the line off stdout and the job's bytes.
// A port without a name (one that lives only in the spooler) is left out.
std::string SentLine(const PrintArguments& args, const PrintRequest& request, const JobResult& result) {
    std::string line = "quorl: " + std::to_string(result.cardsSent) + (result.cardsSent == 1 ? " card" : " cards") +
                       " sent to " + PrinterLabel(request.printer);
    // request.output decides whether there is a file at all, but the text comes from args.output,
    // because for "-" the request holds the device path instead of what the user typed.
    if (!request.output.empty()) {
        line += args.output == "-" ? " (to standard output)" : " (to " + args.output + ")";
    } else if (!result.port.empty()) {
        line += " (port " + WideToUtf8(result.port) + ")";
    }
    return line;
}

// Runs the command; the exit status.
int RunPrint(const PrintArguments& args, CommandContext& ctx) {
    // Everything that can be refused beforehand is checked first: the arguments, the printer, then
    // the preview. Only then does the job run, and its result gives the closing message, the exit
    // status and the choice whether to render a preview.
    PrintRequest request;
    std::string error;
    if (!MakeRequest(args, &request, &error)) {
        WriteError(ctx.err, error + " (see quorl print --help)");
        return kExitUsage;
    }
    // Looked up after MakeRequest, so a wrong command line is reported first and with kExitUsage,
    // while a printer that cannot be found ends with kExitFailure.
    if (request.printer.empty() && !RunPrinter(&request.printer, &error)) {
        WriteError(ctx.err, error);
        return kExitFailure;
    }
    WarnAboutTones(request.settings, ctx);
    const int total = static_cast<int>(request.images.size()) * request.settings.Copies();
    std::string previewSource;
    // Done before the job so that a preview that cannot work ends the run before a card is used.
    // JobFileFor also fills previewSource, which WriteJobPreview needs at the end.
    if (!args.preview.empty() && (!JobFileFor(request.printer, request.output, &previewSource, &error) ||
                                  !CheckPreviewPattern(args.preview, total, &error))) {
        WriteError(ctx.err, error);
        return kExitFailure;
    }

    // The progress text rewrites its own line with a carriage return, which reads well only on a
    // terminal.
    const bool showProgress = ctx.errIsTerminal && total >= kProgressFromCards;
    JobHooks hooks;
    // Asks for the signal anew at each call, so a signal that arrives while the job runs is seen.
    hooks.stopRequested = [&ctx] { return ctx.stopSignal() != 0; };
    hooks.waiting = [&ctx](const std::string& message) { ctx.err << "quorl: " << message << "\n" << std::flush; };
    if (showProgress) {
        hooks.cardSent = [&ctx](int sent, int all) {
            ctx.err << "\rquorl: " << sent << " of " << all << " cards sent" << std::flush;
        };
    }
    JobResult result;
    // Both branches run the same job with the same hooks; --ask only wraps it in a sheet user.
    if (args.ask) {
        // The document sheet first, worked at the terminal, as an application's Print dialog.
        if (ctx.in == nullptr || !ctx.inIsTerminal) {
            WriteError(ctx.err, "--ask needs a terminal to show the settings on (see quorl print --help)");
            return kExitUsage;
        }
        // Set only after the terminal check, so RunPrintJob is not asked to show a sheet that
        // nobody could work.
        request.ask = true;
        // Destroyed at the end of this branch, so it stays in force for the whole job and not just
        // while the sheet is open.
        TerminalRequests requests(ctx.err);
        // The first function works a sheet at the terminal, the second runs the job. The job's
        // result comes back through the captured `result`, which the code below reads the same way
        // for both branches.
        WithSheetUser([&ctx](HSHEET sheet) { RunSheetOnTerminal(sheet, *ctx.in, ctx.err); },
                      [&] { result = RunPrintJob(request, hooks); });
    } else {
        result = RunPrintJob(request, hooks);
    }
    // The progress text ends without a newline; without this one the next message would continue
    // on the same line.
    if (showProgress && result.cardsSent > 0) ctx.err << "\n";
    if (result.Ok()) {
        ctx.err << SentLine(args, request, result) << "\n";
    } else {
        WriteError(ctx.err, result.message);
    }

    int status = 0;
    // A stopped job reports the signal in its status: for SIGINT, which is 2, that is
    // kExitSignalBase + 2. The default case takes Failed and all other ends.
    switch (result.end) {
        case JobEnd::Done: break;
        case JobEnd::Stopped: status = kExitSignalBase + ctx.stopSignal(); break;
        default: status = kExitFailure; break;
    }
    // The preview shows what went out, also when the job ended early.
    const bool sentSomething = result.end == JobEnd::Done || result.end == JobEnd::Failed ||
                               (result.end == JobEnd::Stopped && result.cardsSent > 0);
    // A job stopped before its first card has nothing to show, and neither has one that ended in a
    // way not listed above.
    if (!args.preview.empty() && sentSomething) {
        if (!WriteJobPreview(previewSource, args.preview, request.settings.Landscape(), result.Ok(), &error)) {
            WriteError(ctx.err, error);
            // A preview that fails turns a success into kExitFailure, but keeps the status of a
            // job that had already failed or was stopped.
            if (status == 0) status = kExitFailure;
        }
    }
    return status;
}

}  // namespace

void AddPrintCommand(CLI::App& app, CommandContext& ctx) {
    // The options write into this object when the command line is parsed, after this function has
    // returned. The callback's copy of the pointer keeps it alive until then; ctx is held by
    // reference and must outlive the app.
    auto args = std::make_shared<PrintArguments>();
    CLI::App* print = app.add_subcommand("print", "Print pictures on cards, one card per picture, in one job");
    print->footer(kExitStatusHelp);
    // Required, so RunPrint has at least one picture.
    print->add_option("IMAGE", args->images,
                      ImageFormatList() + " pictures (the type is read from the bytes), one card each, and one "
                                          "card per page of a PDF; - reads one from standard input")
        ->required();
    // `each` runs when a value is parsed, the empty one included, which is how MakeRequest can
    // tell `-P ""` from no -P.
    print->add_option("-P,--printer", args->printer,
                      "The printer (default: $QUORL_PRINTER, $LPDEST, $PRINTER, else `quorl printer default`)")
        ->each([args](const std::string&) { args->printerGiven = true; });
    print->add_option("-o,--output", args->output,
                      "Write the job to this file instead of the printer's port; - for standard output");
    print->add_option("--orientation", args->orientation, "portrait or landscape (default landscape)")
        ->transform(OneOf(kOrientations));
    print->add_option("--source", args->source, "Where the cards come from: manual or tray (default manual)")
        ->transform(OneOf(kSources));
    // Bound to a string, like the tone options: ReadNumber turns it into a number later, so a bad
    // one gets quorl's own message and kExitUsage.
    print->add_option("--copies", args->copies, "Cards of each picture, 1 to 999 (default 1)");
    print->add_option("--colour,--color", args->colour,
                      "bw (black and white) or grey (four levels, also gray); default bw")
        ->transform(OneOf(kColours));
    print->add_option("--halftone", args->halftone,
                      "How black and white cards show grey: threshold, ordered, diffusion or standard "
                      "(default diffusion; with standard the engine halftones and the tone options do nothing)")
        ->transform(OneOf(kHalftones));
    print->add_option("--gamma", args->gamma,
                      "Gamma in hundredths added to 1, -100 to 100 (default 0): below 0 lighter, above 0 darker; "
                      "-100 prints a blank card");
    print->add_option("--intensity", args->intensity,
                      "Lighter (up to 100) or darker (down to -100), default 0; useful within about -50 to 50, "
                      "+-100 print blank or black cards");
    print->add_option("--contrast", args->contrast,
                      "-100 to 100, default 0; the driver applies it as a second --intensity (the two add up), "
                      "not as a contrast curve: the contrast curve is seen only in the image adjustments dialog's "
                      "preview");
    print->add_flag("--flip", args->flip, "Turn the card by 180 degrees");
    print->add_flag("--ticket", args->ticket, "Print on a paper ticket");
    print->add_option("--fit", args->fit,
                      "A picture of another size: contain (whole, centred, white around it), cover (fills the card, "
                      "cut centred) or stretch; default contain")
        ->transform(OneOf(kFits));
    print->add_option("--resample", args->resample,
                      "How a scaled picture's pixels become dots: smooth (default, for photos) or nearest (every "
                      "pixel a sharp block: bar codes, QR codes, pixel art)")
        ->transform(OneOf(kResamples));
    print->add_flag("--dots", args->dots,
                    "Take the picture's pixels as printer dots one to one (312 x 296 dpi, so not square): centred, "
                    "cut where larger than the page");
    print->add_flag("--no-autorotate", args->noAutorotate,
                    "Ignore the orientation a photo's EXIF data gives (by default it is turned upright)");
    print->add_option("--preview", args->preview,
                      "Also render the cards from the bytes sent, as PNG files; %d in the name is the card's number");
    print->add_flag("--ask", args->ask,
                    "Show the driver's document sheet on the terminal first; its choices go under the options");
    // An empty group name keeps the option out of the help while it still works.
    print->add_option("--driver", args->driver, "The driver library (default: quorldrv.so beside quorl)")
        ->group("");
    // CLI11 callbacks return nothing, so a status other than 0 leaves as a RuntimeError that
    // carries it; success simply returns.
    print->callback([args, &ctx] {
        const int status = RunPrint(*args, ctx);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
