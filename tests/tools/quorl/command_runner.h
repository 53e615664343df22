// command_runner.h — running quorl's command lines in the test's own process.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "commands.h"

namespace quorltest {

struct CommandOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Which of quorl's commands a run registers.
enum class Registered {
    ForTheLine,  // as the program does: only the command the line names, when it names one
    All,
};

// Runs `quorl ARGS...` with quorl's commands registered as the program registers them (or
// all of them); `stopSignal` plays a signal that came (0: none); `input`, when given, is
// what a person types at a terminal.
inline CommandOutcome RunQuorl(const std::vector<std::string>& args, int stopSignal = 0, bool terminal = false,
                               const std::string* input = nullptr, Registered registered = Registered::ForTheLine) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input != nullptr ? *input : "");
    CommandContext ctx{out, err};
    ctx.errIsTerminal = terminal;
    if (input != nullptr) {
        ctx.in = &in;
        ctx.inIsTerminal = true;
    }
    ctx.stopSignal = [stopSignal] { return stopSignal; };
    CLI::App app{"quorl", "quorl"};
    std::vector<std::string> line{"quorl"};
    line.insert(line.end(), args.begin(), args.end());
    if (registered == Registered::All) {
        AddQuorlCommands(app, ctx);
    } else {
        AddQuorlCommandsFor(app, ctx, line);
    }
    const int status = RunCommandLine(app, line, ctx);
    return {status, out.str(), err.str()};
}

// The messages without the lines that say a job waited for `port`: a device such as
// /dev/full is shared by every test process on the machine, and their jobs on it rightly
// wait for one another.
inline std::string WithoutWaitsFor(const std::string& err, const std::string& port) {
    const std::string wait = "quorl: waiting for " + port + ": ";
    std::string kept;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(wait)) kept += line + "\n";
    }
    return kept;
}

}  // namespace quorltest
