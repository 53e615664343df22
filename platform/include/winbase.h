// winbase.h — kernel services: last error, debug output, heaps, modules,
// string resources, critical sections, files and path helpers.
#pragma once

#include "windef.h"
#include "winerror.h"

// ---- Last error (one per thread) ----
PLATFORM_API DWORD GetLastError(void);
PLATFORM_API void SetLastError(DWORD code);

// ---- Debug output ----
// Formats like printf (on this system "%lu" and "%lx" take an unsigned long: callers cast
// 32-bit values up). Every call is one entry for the test sink; the text goes to stderr
// only when the environment sets QUORL_DEBUG=1. Returns 0.
PLATFORM_API ULONG DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when a debugger (a tracer) is attached to this process.
PLATFORM_API BOOL IsDebuggerPresent(void);
// Breaks into the attached debugger (SIGTRAP); does nothing without one.
PLATFORM_API void DebugBreak(void);

// ---- Global, local and process heaps (all blocks fixed; MOVEABLE blocks are locked to use) ----
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define HEAP_ZERO_MEMORY 0x00000008

PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);  // none on success
// Resizes a block (a new handle; the old one stays valid when this fails). GMEM_ZEROINIT
// zero-fills the added bytes.
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
PLATFORM_API LPVOID GlobalLock(HGLOBAL block);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);
PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);
PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HLOCAL LocalFree(HLOCAL block);  // none on success
PLATFORM_API HANDLE GetProcessHeap(void);
PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

// ---- Modules ----
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

// A driver library's entry point, called by LoadLibraryW (attach) and FreeLibrary (detach).
using PFN_DllMain = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads exactly the file named by a full path (nothing is searched); calls its DllMain
// with DLL_PROCESS_ATTACH on the first load. A name that is not a full path is refused
// with ERROR_MOD_NOT_FOUND.
PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path);
PLATFORM_API HMODULE LoadLibraryA(LPCSTR path);
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The full path of a loaded module (none: the main program). Returns the characters
// written without the terminator; a path longer than the buffer is cut and terminated,
// returns the buffer size and sets ERROR_INSUFFICIENT_BUFFER.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// ---- Resources ----
// A library's resources are compiled from its resource script into the standard .res
// format and embedded in it (qresources.h). A null module names the main program. Types
// and names are numbers (MAKEINTRESOURCEW, winuser.h), strings (compared without regard to
// ASCII case) or "#123" for the number 123. LoadStringW and LoadStringA are in winuser.h.
DECLARE_HANDLE(HRSRC);

// The resource of the given name and type: in the neutral language, else in 1033, else the
// first there is. None with ERROR_INVALID_HANDLE (not a loaded module),
// ERROR_RESOURCE_DATA_NOT_FOUND (a module without resources), ERROR_RESOURCE_TYPE_NOT_FOUND
// or ERROR_RESOURCE_NAME_NOT_FOUND.
PLATFORM_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// As FindResourceW, in exactly the given language (else ERROR_RESOURCE_LANG_NOT_FOUND).
PLATFORM_API HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's data, which stays where it is (read-only, in the module) until the module
// is unloaded; nothing is to be freed. None with ERROR_INVALID_HANDLE for a resource that
// is not the module's.
PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The address of a loaded resource's first byte.
PLATFORM_API LPVOID LockResource(HGLOBAL loaded);
// The resource's size in bytes; 0 with ERROR_INVALID_HANDLE for one that is not the module's.
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);

// ---- Critical sections ----
struct CRITICAL_SECTION {
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- Files ----
// Drive paths ("c:\dibs\x.bmp") map to folders of this system: drive c: is the folder
// $QUORL_HOME/drives/c (QUORL_DRIVE_C overrides it); backslashes become slashes.
#define OFS_MAXPATHNAME 128
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#define HFILE_ERROR (-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Opens or (OF_CREATE) creates and empties a file. A created file is readable and writable
// by its owner only, and a symbolic link at its own name is never followed.
PLATFORM_API HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
PLATFORM_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
PLATFORM_API UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
PLATFORM_API LONG _llseek(HFILE file, LONG offset, int origin);
PLATFORM_API HFILE _lclose(HFILE file);

// The system folder of the platform (here $QUORL_HOME/windows).
PLATFORM_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);

// ---- Standard handles and consoles ----
#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004
#define ENABLE_PROCESSED_OUTPUT 0x0001
#define ENABLE_WRAP_AT_EOL_OUTPUT 0x0002

// The process's standard input, output or error; INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER for any other number.
PLATFORM_API HANDLE GetStdHandle(DWORD which);
// What a standard handle is connected to: a file (DISK), a character device such as a
// terminal or the null device (CHAR), a pipe or socket (PIPE). FILE_TYPE_UNKNOWN with the
// last error set when it is closed or not a standard handle.
PLATFORM_API DWORD GetFileType(HANDLE file);
// TRUE, with the mode through `mode`, only when the handle is a console (a terminal).
PLATFORM_API BOOL GetConsoleMode(HANDLE console, LPDWORD mode);

// ---- Processes ----
// A program is started without a shell: its argument vector comes from the command line by
// the rules of CommandLineToArgvW (shellapi.h). A program named without a folder is looked
// for only in the platform's own program folder (the folder of the platform library), never
// in the current folder or a search path; any other name must be a full path. Only the
// standard input, output and error reach the child; environment and current folder are the
// caller's.
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 259

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24 && offsetof(SECURITY_ATTRIBUTES, bInheritHandle) == 16);
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
static_assert(sizeof(STARTUPINFOW) == 104);
static_assert(offsetof(STARTUPINFOW, lpReserved) == 8 && offsetof(STARTUPINFOW, dwX) == 32 &&
              offsetof(STARTUPINFOW, dwFlags) == 60 && offsetof(STARTUPINFOW, wShowWindow) == 64 &&
              offsetof(STARTUPINFOW, lpReserved2) == 72 && offsetof(STARTUPINFOW, hStdInput) == 80 &&
              offsetof(STARTUPINFOW, hStdError) == 96);
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
static_assert(sizeof(PROCESS_INFORMATION) == 24 && offsetof(PROCESS_INFORMATION, hThread) == 8 &&
              offsetof(PROCESS_INFORMATION, dwProcessId) == 16 && offsetof(PROCESS_INFORMATION, dwThreadId) == 20);
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. `application` (may be none) names the program; without it the first
// argument of `commandLine` does. Creation flags other than 0, an environment block and a
// current folder of the caller's choosing are not offered (ERROR_NOT_SUPPORTED). Security
// attributes and `inheritHandles` are accepted and have no effect: no handle is inherited.
// A program that cannot be found or run gives FALSE with ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED or ERROR_BAD_EXE_FORMAT and leaves `processInfo` alone.
PLATFORM_API BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                 LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                 LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                                 LPPROCESS_INFORMATION processInfo);
// Waits for a process (or its thread) to end: WAIT_OBJECT_0 once it has, WAIT_TIMEOUT when
// `milliseconds` pass first (INFINITE waits for ever), WAIT_FAILED for a handle it does not know.
PLATFORM_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// STILL_ACTIVE while the process runs, then its exit status (128 + the signal's number
// when a signal ended it).
PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Closes a process or thread handle. Ended children are collected as they end, whether or
// not their handles are ever closed, so none stays behind as a zombie.
PLATFORM_API BOOL CloseHandle(HANDLE object);
