// job_starts.cpp — the application's job check in front of the library's.
#include "job_starts.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

// The library's job check, defined here too and exported, so that the library's own calls
// reach this one.
extern "C" __attribute__((visibility("default"))) void CheckPrinterJobs(pappl_printer_t* printer) __asm__(
    "_papplPrinterCheckJobs");

namespace {

using Clock = std::chrono::steady_clock;
using CheckJobsFunction = void (*)(pappl_printer_t*);

constexpr char kCheckJobsSymbol[] = "_papplPrinterCheckJobs";
// A job thread that has not said so within this time never will (its job ended before it was
// printed, or it waits for its device); by then it is the printer's processing job, which the
// library's check sees itself. Long, as a loaded machine can be slow to run a new thread.
constexpr auto kUnclaimedStart = std::chrono::seconds(10);
// How often the checks that were held back are tried again, for job threads that end without
// a check of their own (they never reached the application).
constexpr int kDueCheckSeconds = 1;

// What the checks know of one printer's job thread.
struct PrinterStarts {
    bool running = false;   // a job thread runs, from the check that started it to its end check
    bool claimed = false;   // the job thread has said so
    bool checkDue = false;  // a check was held back while it ran
    Clock::time_point since;
};

struct Starts {
    std::mutex lock;
    std::map<int, PrinterStarts> printers;  // by printer id (one system per process)
};

Starts& AllStarts() {
    static Starts starts;
    return starts;
}

// The library's own check, found once after this program in the lookup order.
CheckJobsFunction LibraryCheckJobs() {
    static const auto function = reinterpret_cast<CheckJobsFunction>(dlsym(RTLD_NEXT, kCheckJobsSymbol));
    if (function == nullptr) {
        std::fprintf(stderr, "quorl-app: libpappl has no %s; no job could start\n", kCheckJobsSymbol);
        std::abort();
    }
    return function;
}

// Whether the check just made started a job thread: the printer is not stopped and has a job
// that waits for its thread or prints.
bool JobThreadStarted(pappl_printer_t* printer) {
    if (papplPrinterGetState(printer) == IPP_PSTATE_STOPPED) return false;
    bool started = false;
    papplPrinterIterateActiveJobs(
        printer,
        [](pappl_job_t* job, void* data) {
            const ipp_jstate_t state = papplJobGetState(job);
            if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING || state == IPP_JSTATE_STOPPED)
                *static_cast<bool*>(data) = true;
        },
        &started, 1, 0);
    return started;
}

// This thread's printer while it is a job thread that has not reached its end check.
struct JobThread {
    pappl_system_t* system = nullptr;
    int printer = 0;
    ~JobThread();
};

thread_local JobThread tJobThread;

// A job thread that ends without the library's end check (it checks only when jobs remain)
// does the check that was held back for it.
JobThread::~JobThread() {
    if (printer == 0) return;
    bool checkDue = false;
    {
        Starts& starts = AllStarts();
        std::lock_guard guard(starts.lock);
        PrinterStarts& state = starts.printers[printer];
        checkDue = state.checkDue;
        state = PrinterStarts{};
    }
    if (!checkDue) return;
    if (pappl_printer_t* found = papplSystemFindPrinter(system, nullptr, printer, nullptr)) CheckPrinterJobs(found);
}

}  // namespace

// A check passes to the library's while no job thread of the printer runs; the one at a job
// thread's end always does.
void CheckPrinterJobs(pappl_printer_t* printer) {
    Starts& starts = AllStarts();
    std::lock_guard guard(starts.lock);
    const int id = papplPrinterGetID(printer);
    PrinterStarts& state = starts.printers[id];
    if (tJobThread.printer == id) {
        tJobThread.printer = 0;
        state.running = false;
    }
    if (state.running && (state.claimed || Clock::now() - state.since < kUnclaimedStart)) {
        state.checkDue = true;
        return;
    }
    LibraryCheckJobs()(printer);
    state = PrinterStarts{};
    if (JobThreadStarted(printer)) {
        state.running = true;
        state.since = Clock::now();
    }
}

namespace {

// Tries the held-back checks again (pappl_timer_cb_t).
bool CheckDueJobs(pappl_system_t* system, void*) {
    std::vector<int> due;
    {
        Starts& starts = AllStarts();
        std::lock_guard guard(starts.lock);
        for (const auto& [id, state] : starts.printers)
            if (state.checkDue) due.push_back(id);
    }
    for (const int id : due)
        if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, id, nullptr)) CheckPrinterJobs(printer);
    return true;
}

}  // namespace

void StartDueJobChecks(pappl_system_t* system) {
    papplSystemAddTimerCallback(system, 0, kDueCheckSeconds, CheckDueJobs, nullptr);
}

void NoteJobThread(pappl_job_t* job) {
    pappl_printer_t* printer = papplJobGetPrinter(job);
    Starts& starts = AllStarts();
    std::lock_guard guard(starts.lock);
    tJobThread.system = papplPrinterGetSystem(printer);
    tJobThread.printer = papplPrinterGetID(printer);
    PrinterStarts& state = starts.printers[tJobThread.printer];
    state.running = true;
    state.claimed = true;
}
