// main.cpp — the quorl program: print pictures on the card printer, manage the printers,
// and look at a job's bytes through the virtual printer.
#include <signal.h>

#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "splhost.h"
#include "winbase.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

// The first Ctrl-C or SIGTERM cancels the job the way the spooler cancels one: the card
// being sent finishes, the next is refused, and a wait for the port ends. The handler is
// reset as it runs, so a second one stops the program at once.
extern "C" void OnStopSignal(int signal) {
    g_stopSignal = signal;
    SplHostCancelAllJobs();
}

// Without SA_RESTART, so that a blocking call returns to look at the cancel.
void CatchStopSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

bool IsTerminal(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    CatchStopSignal(SIGINT);
    CatchStopSignal(SIGTERM);
    // A port or standard output whose reader went away is a failed write, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    CommandContext ctx{std::cout, std::cerr};
    ctx.errIsTerminal = IsTerminal(STD_ERROR_HANDLE);
    ctx.in = &std::cin;
    ctx.inIsTerminal = IsTerminal(STD_INPUT_HANDLE);
    ctx.stopSignal = [] { return static_cast<int>(g_stopSignal); };

    CLI::App app{"quorl — prints pictures on the card printer", "quorl"};
    const std::vector<std::string> args(argv, argv + argc);
    AddQuorlCommandsFor(app, ctx, args);
    return RunCommandLine(app, args, ctx);
}
