// job_gate.cpp — the printers' gates and the jobs they let through.
#include "job_gate.h"

#include "job_starts.h"

#include <map>
#include <string>

namespace {

// Job ids remembered per printer; ids far below the newest belong to jobs long done.
constexpr int kRememberedJobs = 4096;

struct PrinterGate {
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::map<int, bool> started;  // job id: whether its first run ended well
};

struct Gates {
    std::mutex lock;
    std::map<std::string, PrinterGate> printers;
};

Gates& AllGates() {
    static Gates gates;
    return gates;
}

}  // namespace

JobGate::JobGate(pappl_job_t* job) : printer_(papplPrinterGetName(papplJobGetPrinter(job))), id_(papplJobGetID(job)) {
    NoteJobThread(job);
    Gates& gates = AllGates();
    {
        std::lock_guard guard(gates.lock);
        printerLock_ = gates.printers[printer_].lock;
    }
    printerLock_->lock();
    std::lock_guard guard(gates.lock);
    std::map<int, bool>& started = gates.printers[printer_].started;
    const auto [entry, added] = started.emplace(id_, false);
    first_ = added;
    firstOutcome_ = entry->second;
    const int newest = started.rbegin()->first;
    started.erase(started.begin(), started.lower_bound(newest - kRememberedJobs));
}

void JobGate::Finish(bool ok) {
    if (!first_) return;
    Gates& gates = AllGates();
    std::lock_guard guard(gates.lock);
    gates.printers[printer_].started[id_] = ok;
}

bool JobGate::LetThrough(const std::string& printer, int id) {
    Gates& gates = AllGates();
    std::lock_guard guard(gates.lock);
    const auto found = gates.printers.find(printer);
    return found != gates.printers.end() && found->second.started.count(id) != 0;
}

JobGate::~JobGate() { printerLock_->unlock(); }
