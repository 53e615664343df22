// hostport.h — the spooler's host ports, for the programs of this system that carry a
// printer's bytes themselves (the printer application hands them to its own device).
//
// A port named "HOST:name" has no file behind it: a job on it gives every byte of every
// WritePrinter straight to the sink the program set for that name, unbuffered, and tells it
// where each page starts and ends. A sink that refuses a page start cancels the job there:
// the page start fails with ERROR_PRINT_CANCELLED and so does every write after it, so the
// job stops at a page boundary and no card is cut off by the cancel. A job started while the
// name has no sink fails with ERROR_OPEN_FAILED.
#pragma once

#include "windef.h"

struct HOST_PORT_SINK {
    void* context;
    // Takes all `size` bytes or fails (FALSE).
    BOOL (*pfnWrite)(void* context, const BYTE* data, DWORD size);
    // A page starts; FALSE cancels the job from here on.
    BOOL (*pfnStartPage)(void* context);
    // A page ended; FALSE when its bytes did not all reach the device.
    BOOL (*pfnEndPage)(void* context);
};

// Sets the sink of the port "HOST:name" (`portName` is the whole port name); a null sink
// takes it away. A job that is open on the port keeps the sink it started with. FALSE with
// ERROR_INVALID_NAME when the name is not a host port's.
PLATFORM_API BOOL SplHostSetPortSink(LPCWSTR portName, const HOST_PORT_SINK* sink);
