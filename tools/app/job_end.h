// job_end.h — how a card job ends, told to PAPPL: the job's message and reasons, and the
// printer's state when the device failed.
#pragma once

#include <string>

#include <pappl/pappl.h>

#include "card_port.h"
#include "job_gate.h"

enum class CardJobEnd {
    Done,
    BadDocument,  // the document could not be read or is too large
    Failed,       // the driver, the printer store or the device failed
};

// Clears the printer's device reasons, and the job's wait for its device, when a job starts.
void StartCardJob(pappl_job_t* job);
// Reports the end; true when the job printed every card (or was cancelled between cards).
bool EndCardJob(pappl_job_t* job, const CardPort& port, CardJobEnd end, const std::string& message);
// A second run of a job that PAPPL started twice: nothing is sent again; it answers as the
// first run ended.
bool RepeatedJob(pappl_job_t* job, const JobGate& gate);
