// dump.cpp — the listing of a job, one command a line.
#include <cstdio>
#include <string>

#include "vprint.h"

namespace vprint {
namespace {

// The line data of a line command: "length 14, lead 13, data 1".
std::string LineSizes(const Command& command) {
    // The length includes the lead, so the data is the difference: 14 - 13 = 1.
    return "length " + std::to_string(command.length) + ", lead " + std::to_string(command.lead) + ", data " +
           std::to_string(command.length - command.lead);
}

// What the command means, with its arguments.
std::string Meaning(const Command& command) {
    const std::string at = std::to_string(command.position);
    switch (command.kind) {
        case CommandKind::JobWord: return "job word";
        case CommandKind::CardTray: return "card tray";
        case CommandKind::OtherSource: return "other card source";
        case CommandKind::Printhead: return "printhead " + std::to_string(command.value);
        case CommandKind::Fixed: return "fixed command";
        case CommandKind::PaperTicket: return "paper ticket";
        case CommandKind::PrintingArea:
            return "printing area " + std::to_string(command.value) + " " + std::to_string(command.value2);
        case CommandKind::ErasingArea:
            return "erasing area " + std::to_string(command.value) + " " + std::to_string(command.value2);
        case CommandKind::VerticalAdjust: return "vertical adjust " + std::to_string(command.value);
        case CommandKind::HorizontalAdjust: return "horizontal adjust " + std::to_string(command.value);
        case CommandKind::Feed:
            return "feed " + std::to_string(command.value) + " from line " + at + " to " +
                   std::to_string(command.position + static_cast<std::uint64_t>(command.value));
        case CommandKind::MonoLine: return "line " + at + ": " + LineSizes(command);
        case CommandKind::HighPlane: return "high plane of line " + at + ": " + LineSizes(command);
        case CommandKind::LowPlane: return "low plane of line " + at + ": " + LineSizes(command);
        case CommandKind::EndOfCard: return "end of card " + std::to_string(command.card);
    }
    // Reached only by a kind without a case above; a new CommandKind needs its own case or its
    // meaning stays blank.
    return "";
}

void AppendRow(std::string& out, std::size_t offset, const char* name, const std::string& meaning) {
    char head[48];
    // Offset right-aligned in 8 columns, name left-aligned in 9, so meanings line up from column
    // 21. The meaning is appended apart from this buffer and may have any length.
    std::snprintf(head, sizeof head, "%8zu  %-9s ", offset, name);
    out += head;
    out += meaning;
    out += '\n';
}

}  // namespace

// The caller keeps the current card number between calls, so commands that arrive in several
// pieces get one heading per card. RunView passes the same counter for every card and for the
// commands left at the end.
std::string DumpCommands(std::span<const Command> commands, int* card) {
    std::string out;
    for (const Command& command : commands) {
        if (command.card != *card) {
            *card = command.card;
            out += "# card " + std::to_string(*card) + "\n";
        }
        AppendRow(out, command.offset, CommandName(command.kind), Meaning(command));
    }
    return out;
}

std::string DumpError(const ParseError& error) {
    // The offset has a column of its own; the message need not say it again.
    const std::string prefix = "offset " + std::to_string(error.offset) + ": ";
    // Only an exact match at the start is cut: at offset 26, "offset 26: bad length" becomes "bad
    // length", while a message without that prefix is printed whole.
    const std::string& message = error.message;
    std::string out;
    AppendRow(out, error.offset, "error:",
              message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message);
    return out;
}

// Lists a job held whole, with its error, if there is one, as the last row; RunView gives the same
// order piece by piece.
std::string DumpJob(const Job& job) {
    int card = 0;
    std::string out = DumpCommands(job.commands, &card);
    if (job.error) out += DumpError(*job.error);
    return out;
}

}  // namespace vprint
