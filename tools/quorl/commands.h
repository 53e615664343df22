// commands.h — the quorl subcommands `print`, `printer` and `settings`, and running a command line.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// Exit statuses: 0 done, 1 a job or command failed, 2 the command line was wrong; a job
// cancelled by a signal exits with 128 + the signal's number (130 for Ctrl-C, 143 for
// SIGTERM), as shells report it.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitSignalBase = 128;
// The exit statuses as --help lists them.
inline constexpr char kExitStatusHelp[] =
    "Exit status: 0 done; 1 failed (a picture, printer, port or file); 2 wrong command line;\n"
    "130 (143) the job was cancelled by Ctrl-C (SIGTERM) after the last whole card.";
// A job of this many cards or more shows its progress when stderr is a terminal.
inline constexpr int kProgressFromCards = 5;

// What the commands need of the program around them.
struct CommandContext {
    std::ostream& out;  // listings; never a job's bytes
    std::ostream& err;  // messages and progress
    bool errIsTerminal = false;
    // The number of the signal that asked the program to stop, or 0.
    std::function<int()> stopSignal = [] { return 0; };
    // Where a person at a terminal answers the driver's sheets and dialogs (none: nobody).
    std::istream* in = nullptr;
    bool inIsTerminal = false;
};

// Registers --version, `print`, `printer` and `view` on the program's app, with the exit
// statuses as its help's footer.
void AddQuorlCommands(CLI::App& app, CommandContext& ctx);
// The same for one command line (the program's name first): when its first word names a
// command, only that command is registered, which reads and runs the line just as the whole
// set does (the others' options cost start-up time and are never looked at).
void AddQuorlCommandsFor(CLI::App& app, CommandContext& ctx, const std::vector<std::string>& args);
// Registers `print` and `printer` on the program's app. Each runs when parsed and ends
// with CLI::RuntimeError(status) when it fails, after writing its message to ctx.err.
void AddPrintCommand(CLI::App& app, CommandContext& ctx);
void AddPrinterCommand(CLI::App& app, CommandContext& ctx);
// `settings`, and `printer properties` on the printer command.
void AddSettingsCommand(CLI::App& app, CommandContext& ctx);
void AddPrinterPropertiesCommand(CLI::App& printer, CommandContext& ctx);

// Parses the arguments (the program's name first) and runs the command; the exit status.
// Help goes to ctx.out; a command-line error to ctx.err as one line.
int RunCommandLine(CLI::App& app, const std::vector<std::string>& args, CommandContext& ctx);
