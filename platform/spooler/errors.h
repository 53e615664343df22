// errors.h — the platform error code for a system error of the spooler's file and port work.
#pragma once

#include "windef.h"

namespace platform::spooler {

// The platform's code for `error` (an errno value); `fallback` for errors without a closer
// match (ERROR_OPEN_FAILED when opening, ERROR_WRITE_FAULT when writing...).
DWORD ErrorFromErrno(int error, DWORD fallback);

}  // namespace platform::spooler
