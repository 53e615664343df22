// jobcontrol.h — what reaches a running job from outside it: cancels (of one job, or of
// every job from a signal handler) and the watcher that hears of waits and finished pages.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "windef.h"

namespace platform::spooler {

// The part of a job that other threads may touch without the handle's lock.
struct JobControl {
    DWORD id = 0;
    std::atomic<bool> cancelRequested{false};
};

// A job's control record, findable by its id until the record goes.
std::shared_ptr<JobControl> RegisterJob(DWORD id);
// Whether the job, or every job, was asked to cancel.
bool CancelRequested(const JobControl* control);
// Whether SplHostCancelAllJobs came.
bool AllJobsCancelled();

void NotifyWaiting(const std::string& port, DWORD reason);
void NotifyPageDone(DWORD jobId, DWORD pages);

// Forgets the cancel of every job and the watcher (part of qtest::Reset()).
void ResetJobControl();

}  // namespace platform::spooler
