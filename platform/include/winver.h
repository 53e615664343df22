// winver.h — version records: reading a library file's version resource by path and
// looking up its values.
#pragma once

#include <cstddef>

#include "windef.h"
#include "winresrc.h"

// The fixed part of a version record, the value of its root ("\").
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8 && offsetof(VS_FIXEDFILEINFO, dwFileFlags) == 28);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileType) == 36 && offsetof(VS_FIXEDFILEINFO, dwFileDateLS) == 48);

// The size of the version record of the library file at `path` (a drive path or a path of
// this system; the file is read, never loaded). `handle` receives 0. 0 with the reason as
// the last error: the file's open error, ERROR_BAD_FORMAT (not a library),
// ERROR_RESOURCE_DATA_NOT_FOUND (no resources), ERROR_RESOURCE_TYPE_NOT_FOUND (no version
// record).
PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// Copies the version record into `data`. A buffer smaller than the record receives nothing
// (FALSE, ERROR_INSUFFICIENT_BUFFER): a cut record could not be walked safely.
PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
// Finds a value of a record read by GetFileVersionInfoW: "\" is the VS_FIXEDFILEINFO,
// "\VarFileInfo\Translation" the language and code page pairs, and
// "\StringFileInfo\040904B0\ProductName" a text (its length in characters, the terminator
// included). Keys compare without regard to ASCII case. FALSE when there is no such value.
PLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length);
