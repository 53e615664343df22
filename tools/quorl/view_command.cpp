// view_command.cpp — `quorl view`: the virtual printer on a job file.
#include "view_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "options.h"
#include "vprint.h"

namespace {

struct ViewArguments {
    std::string job;
    bool dump = false;
    bool page = false;
    std::string orientation;  // empty: landscape, the driver's default
    std::string lead;
    std::string output;
    std::string sheet;
};

constexpr char kDefaultPattern[] = "card-%d.png";
// The job file that stands for standard input.
constexpr char kStandardInput[] = "-";
// The line lead a job may state: one byte's worth.
constexpr long kMaxLead = 255;

const Choices<vprint::Orientation> kViewOrientations = {{"landscape", vprint::Orientation::Landscape},
                                                        {"portrait", vprint::Orientation::Portrait}};

// The whole stream; false with the reason when it cannot be read.
bool ReadStream(std::istream& in, std::vector<std::uint8_t>* bytes, std::string* reason) {
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *reason = "read error";
        return false;
    }
    return true;
}

// The whole job: the file's bytes, or standard input's for "-".
bool ReadJob(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
    if (path == kStandardInput) return ReadStream(std::cin, bytes, reason);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        *reason = "it is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = std::strerror(errno);
        return false;
    }
    return ReadStream(in, bytes, reason);
}

// Runs the command; the exit status.
int RunView(const ViewArguments& args, CommandContext& ctx) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    const std::string jobName = args.job == kStandardInput ? "standard input" : args.job;
    long lead = -1;
    if (!args.lead.empty() && ReadWhole("--lead", args.lead, &lead, &reason) && (lead < 0 || lead > kMaxLead))
        reason = "--lead: " + args.lead + " is out of range (0 to " + std::to_string(kMaxLead) + ")";
    if (!reason.empty()) {
        WriteError(ctx.err, reason + " (see quorl view --help)");
        return kExitUsage;
    }
    if (!ReadJob(args.job, &bytes, &reason)) {
        WriteError(ctx.err, jobName + ": cannot read: " + reason);
        return kExitFailure;
    }
    const vprint::Job job = vprint::ParseJob(bytes);
    int status = 0;
    if (args.dump) ctx.out << vprint::DumpJob(job);
    if (job.error) {
        WriteError(ctx.err, jobName + ": " + job.error->message);
        status = kExitFailure;
    }

    vprint::ViewOptions options;
    options.page = args.page;
    options.layout.orientation = Chosen(kViewOrientations, args.orientation).value_or(vprint::Orientation::Landscape);
    options.layout.leadBytes = static_cast<int>(lead);
    const bool writeCards = !args.dump || !args.output.empty();
    const std::string pattern = args.output.empty() ? kDefaultPattern : args.output;
    const int count = static_cast<int>(job.cards.size());
    std::vector<vprint::Image> images;
    for (int k = 1; k <= count; ++k) {
        const vprint::Card& card = job.cards[k - 1];
        const vprint::Bitmap bitmap = args.page ? vprint::RenderPage(card, options.layout) : vprint::RenderCard(card);
        if (bitmap.clipped)
            WriteWarning(ctx.err, jobName + ": card " + std::to_string(k) + ": ink outside the picture was left out");
        images.push_back(vprint::ToImage(bitmap));
        if (!writeCards) continue;
        const std::string name = vprint::CardFileName(pattern, k, count);
        if (!vprint::WritePng(images.back(), name, &reason)) {
            WriteError(ctx.err, name + ": cannot write: " + reason);
            status = kExitFailure;
        }
    }
    if (!args.sheet.empty() && !vprint::WritePng(vprint::ContactSheet(images), args.sheet, &reason)) {
        WriteError(ctx.err, args.sheet + ": cannot write: " + reason);
        status = kExitFailure;
    }
    return status;
}

}  // namespace

void AddViewCommand(CLI::App& app, CommandContext& ctx) {
    auto args = std::make_shared<ViewArguments>();
    CLI::App* view = app.add_subcommand("view", "Check a job file and render its cards as PNG files");
    view->add_option("JOB", args->job, "The job's bytes as the printer receives them; - reads standard input")
        ->required();
    view->add_flag("--dump", args->dump, "List every command (offset, command, arguments) instead of writing cards");
    view->add_flag("--page", args->page, "Turn each card back into the page the driver printed");
    view->add_option("--orientation", args->orientation,
                     "The page's orientation for --page: portrait or landscape (default landscape, as the driver "
                     "prints)")
        ->transform(OneOf(kViewOrientations));
    view->add_option("--lead", args->lead,
                     "Zero bytes before each line's dots for --page, 0 to 255 (default 13; 12 for black-and-white "
                     "landscape)");
    view->add_option("-o,--output", args->output, "Card file names; %d is the card number (default card-%d.png)");
    view->add_option("--sheet", args->sheet, "Also write all cards on one contact sheet");
    view->callback([args, &ctx] {
        const int status = RunView(*args, ctx);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
