// children.h — the started programs and the handles that stand for them (process-internal).
#pragma once

#include <sys/types.h>

#include "windef.h"

namespace platform::process {

// Makes the process and thread handles of a child that has just been started and starts
// collecting its end in the background.
void AdoptChild(pid_t pid, HANDLE* process, HANDLE* thread);

}  // namespace platform::process
