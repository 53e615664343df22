// winsplp.h — spooler services for drivers: the thread's identity.
#pragma once

#include "windef.h"

// Switches the calling thread to the spooler's own identity; returns a token for the
// client identity it had (none on failure).
PLATFORM_API HANDLE RevertToPrinterSelf(void);
// Gives the thread back the client identity of the token and releases the token.
PLATFORM_API BOOL ImpersonatePrinterClient(HANDLE token);
