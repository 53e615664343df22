// job_gate.h — one job at a time on each printer, each job once.
//
// PAPPL 1.3 can start two of a printer's jobs at once, and even one job twice, when many
// clients submit together. A job holds its printer's gate for as long as it prints (the
// printer's port sink is the printer's own, so two jobs would mix their cards); a job that
// was already let through is not printed again. The job checks of job_starts.h keep the library
// from doing so; the gate is the guard behind them.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <pappl/pappl.h>

class JobGate {
public:
    // Waits until no other job of the printer prints, then tells whether this job is new.
    explicit JobGate(pappl_job_t* job);
    ~JobGate();
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // False when the job was let through before: it must not print again.
    bool First() const { return first_; }
    // What the job's first run ended with (a second run answers the same).
    bool FirstOutcome() const { return firstOutcome_; }
    // The job's run ended so.
    void Finish(bool ok);
    // Whether the printer's job of that id has been let through (it reached the application).
    static bool LetThrough(const std::string& printer, int id);

private:
    std::shared_ptr<std::mutex> printerLock_;
    std::string printer_;
    int id_ = 0;
    bool first_ = false;
    bool firstOutcome_ = false;
};
