// view_command.cpp — `quorl view`: the virtual printer on a job file.
#include "view_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vprint.h"

namespace {

// Reads a job file, parses it and, as the options ask, lists its commands, writes its cards as PNG
// files or puts them on one sheet. AddViewCommand binds the options to a shared ViewArguments, and
// after parsing its callback hands them to RunView, whose nonzero status leaves as a
// CLI::RuntimeError. An unreadable job file ends RunView at once; a parse error or a failed write
// sets the status to 1 and the work goes on, so the cards read before the error are still
// rendered.
struct ViewArguments {
    std::string job;
    bool dump = false;
    bool page = false;
    vprint::Orientation orientation = vprint::Orientation::Landscape;  // the driver's default
    // -1 stands for "not given": the option's check admits 0 to 255, so a user cannot enter it.
    int lead = -1;
    std::string output;
    std::string sheet;
};

constexpr char kDefaultPattern[] = "card-%d.png";

// The whole file; false with the reason when it cannot be read.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *reason = "read error";
        return false;
    }
    return true;
}

// Runs the command; the exit status.
int RunView(const ViewArguments& args) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!ReadFile(args.job, &bytes, &reason)) {
        std::cerr << "quorl view: " << args.job << ": cannot read: " << reason << "\n";
        return 1;
    }
    const vprint::Job job = vprint::ParseJob(bytes);
    int status = 0;
    if (args.dump) std::cout << vprint::DumpJob(job);
    if (job.error) {
        std::cerr << "quorl view: " << args.job << ": " << job.error->message << "\n";
        status = 1;
    }

    vprint::ViewOptions options;
    options.page = args.page;
    options.layout.orientation = args.orientation;
    options.layout.leadBytes = args.lead;
    // With --dump alone no card files are written; naming an output with -o brings them back
    // beside the listing.
    const bool writeCards = !args.dump || !args.output.empty();
    const std::string pattern = args.output.empty() ? kDefaultPattern : args.output;
    const int count = static_cast<int>(job.cards.size());
    std::vector<vprint::Image> images;
    for (int k = 1; k <= count; ++k) {
        const vprint::Card& card = job.cards[k - 1];
        // Cards are rendered even when no files are wanted, because the clipping warning and the
        // contact sheet both need the pictures. A clipped card is reported but leaves the exit
        // status as it is.
        const vprint::Bitmap bitmap = args.page ? vprint::RenderPage(card, options.layout) : vprint::RenderCard(card);
        if (bitmap.clipped)
            std::cerr << "quorl view: " << args.job << ": card " << k << ": ink outside the picture was left out\n";
        images.push_back(vprint::ToImage(bitmap));
        if (!writeCards) continue;
        const std::string name = vprint::CardFileName(pattern, k, count);
        if (!vprint::WritePng(images.back(), name, &reason)) {
            std::cerr << "quorl view: " << name << ": cannot write: " << reason << "\n";
            status = 1;
        }
    }
    // The sheet does not depend on writeCards, so --dump with --sheet gives the listing and the
    // sheet without single card files.
    if (!args.sheet.empty() && !vprint::WritePng(vprint::ContactSheet(images), args.sheet, &reason)) {
        std::cerr << "quorl view: " << args.sheet << ": cannot write: " << reason << "\n";
        status = 1;
    }
    return status;
}

}  // namespace

void AddViewCommand(CLI::App& app) {
    // The options store into this object when the command line is parsed, which is after this
    // function has returned. The callback's copy of the shared pointer keeps it alive until then.
    auto args = std::make_shared<ViewArguments>();
    CLI::App* view = app.add_subcommand("view", "Check a job file and render its cards as PNG files");
    view->add_option("JOB", args->job, "The job's bytes as the printer receives them")->required();
    view->add_flag("--dump", args->dump, "List every command (offset, command, arguments) instead of writing cards");
    view->add_flag("--page", args->page, "Turn each card back into the page the driver printed");
    const std::map<std::string, vprint::Orientation> orientations{{"portrait", vprint::Orientation::Portrait},
                                                                  {"landscape", vprint::Orientation::Landscape}};
    // The transformer maps the two words to enum values, whatever their case. Its own description
    // is blanked and the type name set by hand, so that the help shows the words alone.
    view->add_option("--orientation", args->orientation, "The page's orientation for --page: portrait or landscape (default landscape, as the driver prints)")
        ->transform(CLI::CheckedTransformer(orientations, CLI::ignore_case).description(""))
        ->type_name("portrait|landscape");
    view->add_option("--lead", args->lead,
                     "Zero bytes before each line's dots for --page (default 13; 12 for black-and-white landscape)")
        ->check(CLI::Range(0, 255));
    view->add_option("-o,--output", args->output, "Card file names; %d is the card number (default card-%d.png)");
    view->add_option("--sheet", args->sheet, "Also write all cards on one contact sheet");
    view->callback([args] {
        const int status = RunView(*args);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
