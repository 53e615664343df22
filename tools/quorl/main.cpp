// main.cpp — the quorl program: print pictures on the card printer, manage the printers,
// and look at a job's bytes through the virtual printer.
#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "winbase.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

// The first Ctrl-C or SIGTERM lets the card being sent finish and ends the job; the
// handler then steps aside, so a second one stops the program at once.
extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
    std::signal(signal, SIG_DFL);
}

bool IsTerminal(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    CommandContext ctx{std::cout, std::cerr};
    ctx.errIsTerminal = IsTerminal(STD_ERROR_HANDLE);
    ctx.in = &std::cin;
    ctx.inIsTerminal = IsTerminal(STD_INPUT_HANDLE);
    ctx.stopSignal = [] { return static_cast<int>(g_stopSignal); };

    CLI::App app{"quorl — prints pictures on the card printer", "quorl"};
    AddQuorlCommands(app, ctx);
    return RunCommandLine(app, std::vector<std::string>(argv, argv + argc), ctx);
}
