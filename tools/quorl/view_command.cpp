// view_command.cpp — `quorl view`: the virtual printer on a job file.
#include "view_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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

// A job of a card is well under a megabyte; this bounds what view reads into memory.
constexpr std::uint64_t kMaxJobBytes = std::uint64_t{256} << 20;
// Picture files (cards and sheets) one view writes at most, so that a job of blank cards
// cannot fill a folder; a larger job is refused before anything is written.
constexpr std::uint64_t kMaxPictureFiles = 1000;

// Reads the descriptor to its end, within kMaxJobBytes; false with the reason.
bool ReadAll(int fd, std::vector<std::uint8_t>* bytes, std::string* reason) {
    constexpr std::size_t kPiece = 1 << 16;
    for (;;) {
        const std::size_t have = bytes->size();
        if (have > kMaxJobBytes) {
            *reason = "the job is larger than " + std::to_string(kMaxJobBytes) + " bytes";
            return false;
        }
        bytes->resize(have + kPiece);
        const ssize_t got = ::read(fd, bytes->data() + have, kPiece);
        bytes->resize(have + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *reason = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
    }
}

// The whole job: standard input's bytes for "-", or the file's. Only a regular file is
// read: a folder, device, FIFO or socket is refused without waiting on it. Files of the
// kernel's folders tell no size, so every file is read to its end within the limit.
bool ReadJob(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
    if (path == kStandardInput) return ReadAll(STDIN_FILENO, bytes, reason);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        *reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *reason = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file (a device, FIFO or socket)";
        ok = false;
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxJobBytes) {
        *reason = "the file is " + std::to_string(st.st_size) + " bytes; a job may have at most " +
                  std::to_string(kMaxJobBytes) + " bytes";
        ok = false;
    }
    ok = ok && ReadAll(fd, bytes, reason);
    ::close(fd);
    return ok;
}

// Collects card pictures and writes them, kSheetCards to a sheet, as the sheets fill.
class SheetWriter {
public:
    SheetWriter(std::string pattern, int cards)
        : pattern_(std::move(pattern)), sheets_((cards + vprint::kSheetCards - 1) / vprint::kSheetCards) {}

    // Adds a card; false with the reason when a full sheet could not be written.
    bool Add(vprint::Image image, std::string* problem) {
        images_.push_back(std::move(image));
        return images_.size() < static_cast<std::size_t>(vprint::kSheetCards) || Flush(problem);
    }
    // Writes the sheet of the cards added since the last one, if any.
    bool Flush(std::string* problem) {
        if (images_.empty()) return true;
        const std::string name = vprint::CardFileName(pattern_, ++written_, sheets_);
        std::string reason;
        const bool ok = vprint::WritePng(vprint::ContactSheet(images_), name, &reason);
        images_.clear();
        if (!ok) *problem = name + ": cannot write: " + reason;
        return ok;
    }

private:
    std::string pattern_;
    int sheets_ = 0;
    int written_ = 0;
    std::vector<vprint::Image> images_;
};

// Runs the command; the exit status. The job is read twice, card by card: once to count
// its cards (and refuse a job that would write too many files), once to list, render and
// write them; only one card (and one sheet) is held at a time.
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
    const bool writeCards = !args.dump || !args.output.empty();
    const bool writeSheets = !args.sheet.empty();
    const int count = vprint::CountCards(bytes);
    const std::uint64_t sheets = (static_cast<std::uint64_t>(count) + vprint::kSheetCards - 1) / vprint::kSheetCards;
    const std::uint64_t files = (writeCards ? static_cast<std::uint64_t>(count) : 0) + (writeSheets ? sheets : 0);
    if (files > kMaxPictureFiles) {
        WriteError(ctx.err, jobName + ": the job holds " + std::to_string(count) + " cards, which would make " +
                                std::to_string(files) + " picture files; at most " + std::to_string(kMaxPictureFiles) +
                                " are written (use --dump alone, or view a shorter job)");
        return kExitFailure;
    }

    vprint::ViewOptions options;
    options.page = args.page;
    options.layout.orientation = Chosen(kViewOrientations, args.orientation).value_or(vprint::Orientation::Landscape);
    options.layout.leadBytes = static_cast<int>(lead);
    const std::string pattern = args.output.empty() ? kDefaultPattern : args.output;
    SheetWriter sheet(args.sheet, count);
    std::string problem;  // the first file that could not be written; nothing is written after it
    int listedCard = 0;
    const vprint::Job job = vprint::StreamJob(bytes, [&](const vprint::Card& card, int number,
                                                         std::span<const vprint::Command> commands) {
        if (args.dump) ctx.out << vprint::DumpCommands(commands, &listedCard);
        if ((!writeCards && !writeSheets) || !problem.empty()) return;
        bool clipped = false;
        vprint::Image image = vprint::CardImage(card, options, &clipped);
        if (clipped)
            WriteWarning(ctx.err, jobName + ": card " + std::to_string(number) + ": ink outside the picture was left out");
        const std::string name = vprint::CardFileName(pattern, number, count);
        if (writeCards && !vprint::WritePng(image, name, &reason)) {
            problem = name + ": cannot write: " + reason;
            return;
        }
        if (writeSheets) sheet.Add(std::move(image), &problem);
    });
    if (args.dump) {
        ctx.out << vprint::DumpCommands(job.commands, &listedCard);
        if (job.error) ctx.out << vprint::DumpError(*job.error);
    }
    if (problem.empty() && writeSheets) sheet.Flush(&problem);
    int status = 0;
    if (job.error) {
        WriteError(ctx.err, jobName + ": " + job.error->message);
        status = kExitFailure;
    } else if (count == 0) {
        WriteError(ctx.err, jobName + ": the job holds no card");
        status = kExitFailure;
    }
    if (!problem.empty()) {
        WriteError(ctx.err, problem);
        status = kExitFailure;
    }
    return status;
}

}  // namespace

void AddViewCommand(CLI::App& app, CommandContext& ctx) {
    auto args = std::make_shared<ViewArguments>();
    // Without --page a picture is the printer's frame, the same size for every card: a
    // portrait page stands upright in it, a landscape page lies turned; --page turns it back.
    CLI::App* view = app.add_subcommand(
        "view", "Check a job file and render its cards as PNG files: the printer's frame, where a portrait page "
                "stands upright and a landscape page lies turned (--page shows the pages upright)");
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
    view->add_option("--sheet", args->sheet,
                     "Also write the cards on contact sheets, 20 to a sheet; with more, %d is the sheet's number");
    view->callback([args, &ctx] {
        const int status = RunView(*args, ctx);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
