// device_wait.h — a job that waits for a device that cannot be opened says why.
//
// libpappl opens a printer's device before the job reaches the application. While the
// device cannot be opened it stops the printer ("paused") and tries again every second, and
// the job only reads "printing". A timer of the application finds such a job and tells a
// person what is going on: "offline" in the printer's reasons, "printer-stopped" in the
// job's, and a message naming the device. The job's own start clears them again.
#pragma once

#include <pappl/pappl.h>

// Starts the system's timer that looks for jobs waiting for their device.
void WatchWaitingDevices(pappl_system_t* system);
