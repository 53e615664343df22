// console.cpp — the standard handles and what they are connected to.
//
// A standard handle stands for one of the descriptors 0, 1 and 2; it is looked at afresh
// on every call, so a redirection made after GetStdHandle is seen.
#include <sys/stat.h>
#include <unistd.h>

#include "winbase.h"

namespace {

// Standard handles are these values plus the descriptor; no other handle of the platform
// lies in this range.
constexpr LONG_PTR kStdHandleBase = 0x5d100;
constexpr int kStdDescriptors = 3;

// The descriptor behind a standard handle, or -1.
int DescriptorOf(HANDLE handle) {
    const auto value = reinterpret_cast<LONG_PTR>(handle);
    if (value < kStdHandleBase || value >= kStdHandleBase + kStdDescriptors) return -1;
    return static_cast<int>(value - kStdHandleBase);
}

}  // namespace

PLATFORM_API HANDLE GetStdHandle(DWORD which) {
    int descriptor;
    switch (which) {
        case STD_INPUT_HANDLE: descriptor = 0; break;
        case STD_OUTPUT_HANDLE: descriptor = 1; break;
        case STD_ERROR_HANDLE: descriptor = 2; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(kStdHandleBase + descriptor);
}

PLATFORM_API DWORD GetFileType(HANDLE file) {
    const int descriptor = DescriptorOf(file);
    struct stat st {};
    if (descriptor < 0 || fstat(descriptor, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

PLATFORM_API BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    const int descriptor = DescriptorOf(console);
    if (descriptor < 0 || mode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (isatty(descriptor) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *mode = descriptor == 0 ? ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT
                            : ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    return TRUE;
}
