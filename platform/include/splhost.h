// splhost.h — the spooler's own side, for the programs of this system that run jobs or
// serve a printer (the command-line printer, the printer application): watching jobs wait
// and progress, cancelling them, checking port names, and the exclusive lock of a port.
//
// Every job that reaches a port holds the port's lock from the moment the port is opened
// until the job ends (a direct printer: StartDocPrinterW to EndDocPrinter; a queued one:
// while EndDocPrinter sends). The lock is an flock: a device or FIFO port is locked itself
// (so jobs of every user of the device wait for each other); a file or socket port through
// a lock file in the platform's data folder ("locks"). The system releases it when the
// holder ends in any way, so a crashed job never blocks the next one.
#pragma once

#include "windef.h"

// Why a job waits: another job holds the port, or a FIFO port has no reader yet.
#define SPLHOST_WAIT_PORT_BUSY 1
#define SPLHOST_WAIT_NO_READER 2

// Told once per wait, before the job starts waiting, with the port's path.
typedef void (*SPLHOST_WAIT_FN)(void* context, LPCWSTR port, DWORD reason);
// Told after every page of a job that ended whole: on its port for a device, FIFO or
// socket; in the job's file for a file port, whose file replaces the target only when the
// job ends (EndDocPrinter). `pages` counts the job's whole pages so far.
typedef void (*SPLHOST_PAGE_FN)(void* context, DWORD jobId, DWORD pages);

struct SPLHOST_WATCH {
    SPLHOST_WAIT_FN waiting;  // may be none
    SPLHOST_PAGE_FN pageDone; // may be none
    void* context;
};

// The process's watcher (none: stop watching). Callbacks run on the thread of the job.
PLATFORM_API void SplHostWatchJobs(const SPLHOST_WATCH* watch);

// Cancels every job of this process, those running and those started later, the way a
// cancel on a job does (SplHostCancelJob). Safe to call from a signal handler.
PLATFORM_API void SplHostCancelAllJobs(void);
// Cancels one job by its id, from any thread: its next StartPagePrinter is refused with
// ERROR_PRINT_CANCELLED and so is every write after it, so the port ends with the last
// whole page; a job waiting for its port stops waiting (StartDocPrinterW fails with
// ERROR_PRINT_CANCELLED). EndDocPrinter then ends it as usual. FALSE with
// ERROR_INVALID_PARAMETER when no such job runs.
PLATFORM_API BOOL SplHostCancelJob(DWORD jobId);

// Checks a port name before it is stored or used: ERROR_SUCCESS; ERROR_INVALID_NAME
// (empty or malformed); ERROR_UNKNOWN_PORT (a Windows port name such as "LPT1:", "COM2",
// "USB001" or "\\server\printer", which this system has no port of); ERROR_BAD_PATHNAME
// (a path inside the platform's data folder, where the printer store lives; drive folders
// excepted); ERROR_NOT_READY (a device path under /dev that is not there or not a
// device, FIFO or socket: the printer is not connected).
PLATFORM_API DWORD SplHostCheckPort(LPCWSTR port);
// The path a port name stands for ("FILE:" dropped, drive paths mapped), into `path` of
// `size` units; its length, or 0 when the name has no path (ERROR_INVALID_NAME) or
// the buffer is too small (ERROR_INSUFFICIENT_BUFFER).
PLATFORM_API DWORD SplHostPortPath(LPCWSTR port, LPWSTR path, DWORD size);

// Takes a port's lock for work outside the spooler's jobs, waiting (and telling the
// watcher) while another job holds it. None with the last error: ERROR_PRINT_CANCELLED
// when SplHostCancelAllJobs came meanwhile, the port's own reason otherwise.
PLATFORM_API HANDLE SplHostLockPort(LPCWSTR port);
PLATFORM_API BOOL SplHostUnlockPort(HANDLE lock);
