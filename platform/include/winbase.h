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

// ---- Processor ----
// The instruction sets asked about here; every other feature is not present.
#define PF_XMMI64_INSTRUCTIONS_AVAILABLE 10
#define PF_SSE3_INSTRUCTIONS_AVAILABLE 13
#define PF_SSSE3_INSTRUCTIONS_AVAILABLE 36
#define PF_SSE4_1_INSTRUCTIONS_AVAILABLE 37
#define PF_SSE4_2_INSTRUCTIONS_AVAILABLE 38
#define PF_AVX_INSTRUCTIONS_AVAILABLE 39
#define PF_AVX2_INSTRUCTIONS_AVAILABLE 40
#define PF_AVX512F_INSTRUCTIONS_AVAILABLE 41
// Whether the processor offers the feature and the system lets programs use it. Cheap:
// nothing asks the processor itself (that is a trap to the hypervisor in a virtual machine).
PLATFORM_API BOOL IsProcessorFeaturePresent(DWORD feature);

// ---- Global, local and process heaps ----
// A fixed block's handle is its address. A movable block (GMEM_MOVEABLE, LMEM_MOVEABLE)
// has a handle of its own that is not an address (reading or writing through it faults):
// GlobalLock/LocalLock give its address and count a lock, and the address stays valid
// while the block is locked. The global and local functions accept each other's blocks.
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

// None with ERROR_NOT_ENOUGH_MEMORY when there is no memory.
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// None on success; the block itself, with ERROR_INVALID_HANDLE, for one that is not a
// live block. A locked movable block is freed as well.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);
// Resizes a block; GMEM_ZEROINIT zero-fills the added bytes. A movable block keeps its
// handle and may move while it is unlocked; a fixed or locked block may move only when
// `flags` holds GMEM_MOVEABLE (a fixed block's new address is the result), else it can
// only shrink where it lies. None when it cannot resize; the block is then as it was.
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The block's address (none with ERROR_INVALID_HANDLE); a movable block counts a lock.
PLATFORM_API LPVOID GlobalLock(HGLOBAL block);
// TRUE while a movable block stays locked; FALSE with ERROR_SUCCESS once its last lock
// is gone (and for a fixed block, which has none), FALSE with ERROR_NOT_LOCKED for a
// movable block that was not locked.
PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes as asked for; 0 with ERROR_INVALID_HANDLE.
PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);
// The local heap's forms of the same.
PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HLOCAL LocalFree(HLOCAL block);
PLATFORM_API HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
PLATFORM_API LPVOID LocalLock(HLOCAL block);
PLATFORM_API BOOL LocalUnlock(HLOCAL block);
PLATFORM_API SIZE_T LocalSize(HLOCAL block);
PLATFORM_API HANDLE GetProcessHeap(void);
PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

// ---- Modules ----
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

// A driver library's entry point, called by LoadLibraryW (attach) and FreeLibrary (detach).
using PFN_DllMain = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads exactly the file named by a full path (nothing is searched): a path from the root
// or a drive path (see Files); calls its DllMain with DLL_PROCESS_ATTACH on the first
// load. A name without a folder loads one of the platform's own modules from the
// platform's folder ("compstui.dll", the property sheet library, in any case); any other
// name that is not a full path is refused with ERROR_MOD_NOT_FOUND.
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
// Windows paths become paths of this system in one place, for every function that takes
// one (OpenFile, LoadLibraryW, the version readers, CreateProcessW...): a drive path
// ("c:\dibs\x.bmp") names a file of the drive's folder, which for drive X is
// $QUORL_DRIVE_X, else $QUORL_HOME/drives/x; backslashes become slashes, "." and ".." are
// resolved and never climb above the drive's folder, names keep their case. A path without
// a drive is taken as a path of this system.
#define OFS_MAXPATHNAME 128
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136 && offsetof(OFSTRUCT, fFixedDisk) == 1 && offsetof(OFSTRUCT, nErrCode) == 2 &&
              offsetof(OFSTRUCT, Reserved1) == 4 && offsetof(OFSTRUCT, Reserved2) == 6 &&
              offsetof(OFSTRUCT, szPathName) == 8);
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#define HFILE_ERROR (-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Opens or (OF_CREATE) creates and empties a file. A created file is readable and writable
// by its owner only, and a symbolic link at its own name is never followed. `info`
// receives the path of this system that was opened and, on failure, the error code. A
// name of OFS_MAXPATHNAME bytes or more is refused with ERROR_FILENAME_EXCED_RANGE.
PLATFORM_API HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
// Reads until `bytes` arrived or the file ended: the count read, HFILE_ERROR on failure.
PLATFORM_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
// Writes all `bytes`: the count, HFILE_ERROR when the file takes fewer.
PLATFORM_API UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
// The new position from the origin (FILE_BEGIN, FILE_CURRENT, FILE_END), or HFILE_ERROR.
PLATFORM_API LONG _llseek(HFILE file, LONG offset, int origin);
// 0, or HFILE_ERROR for a handle that OpenFile did not give.
PLATFORM_API HFILE _lclose(HFILE file);

// The Windows folder, "C:\WINDOWS": by the drive mapping above the folder WINDOWS of drive
// c's folder. Each call makes sure that its printer-driver folder
// C:\WINDOWS\system32\spool\drivers\w32x86\2 exists and holds the driver's files as
// symbolic links to the files of this build beside the platform library: quorldrv.so,
// quorlui.so, QUORLDITH.DLL, QLGREY.BMP, QUORL.HLP and VANTORIX.HLP, each that the build has
// (a link of one it has not is removed; a file that is not a link is never touched).
// Returns the length without the terminator; for a buffer too small, the size needed
// with the terminator, nothing written.
PLATFORM_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);

// ---- Code pages ----
// The system's code page (CP_ACP, and CP_OEMCP and CP_THREAD_ACP with it) is UTF-8 here,
// the same as CP_UTF8; any other code page is refused with ERROR_INVALID_PARAMETER. As for
// UTF-8 on the platform, the default-character arguments must be none.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// Converts `wideCount` units (-1: up to and with the terminator) into `multi`. Returns the
// bytes written; with `multiBytes` 0 the bytes needed, nothing written. 0 with
// ERROR_INSUFFICIENT_BUFFER when they do not fit (the buffer is left alone),
// ERROR_INVALID_PARAMETER or ERROR_INVALID_FLAGS for arguments it does not take. A lone
// surrogate becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under
// WC_ERR_INVALID_CHARS.
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multi,
                                     int multiBytes, LPCSTR defaultChar, BOOL* usedDefaultChar);
// The other way, on the same terms: malformed bytes become U+FFFD, or fail with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS; MB_PRECOMPOSED changes nothing.
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiBytes, LPWSTR wide,
                                     int wideCount);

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
