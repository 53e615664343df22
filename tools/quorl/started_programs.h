// started_programs.h — waiting, on a terminal, for the programs a driver's sheet started.
#pragma once

// Returns once every program this process has started has ended (at once when there is
// none), so that a program a sheet's button started on the shared terminal has it to itself
// until it ends. Leaves the programs' exit statuses for the platform to collect.
void WaitForStartedPrograms();
