// job_starts.h — a printer's job threads start one after the other.
//
// libpappl 1.3 starts a printer's next job from every job check (a job that arrives, the end
// of a job, a release, a resume) as soon as the printer has no processing job. It reads that
// without its lock, and the job it starts marks itself processing only once its own thread
// runs; two checks in between start two job threads, which then share one device, and the
// end of a job closes a file: device only after it has stopped being the processing job. So
// the application takes the library's job check over (the executable's definition comes
// before the library's own): a check passes while no job thread of the printer is between
// its start and the check at its end, and the others are done again by that check.
#pragma once

#include <pappl/pappl.h>

// Starts the system's timer that tries the held-back checks again, so that a job thread that
// ends without a check of its own leaves no job waiting.
void StartDueJobChecks(pappl_system_t* system);
// Tells the job checks that this thread is the job thread of the job's printer; the printer's
// next job starts from the check at this job's end (or, without one, when the thread ends).
void NoteJobThread(pappl_job_t* job);
