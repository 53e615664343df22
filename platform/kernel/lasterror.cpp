// lasterror.cpp — the last-error code, one per thread.
#include "winbase.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

PLATFORM_API DWORD GetLastError(void) { return t_lastError; }

PLATFORM_API void SetLastError(DWORD code) { t_lastError = code; }
