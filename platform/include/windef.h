// windef.h — the platform's basic types, handles and small geometric records.
//
// Widths are the platform's: LONG and DWORD are 32 bits on this 64-bit system,
// WCHAR is one UTF-16 code unit. Records that cross a module boundary are laid
// out exactly as on the platform and carry static_asserts on size and offsets.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "stored records are read and written in their in-memory form, which must be little-endian");

// Exported functions of the platform layer; everything else in it is hidden.
#define PLATFORM_API extern "C" __attribute__((visibility("default")))
// Exported entry points of a driver library (C linkage, visible).
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#define WINAPI
#define APIENTRY
#define CALLBACK

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using INT = int;
using UINT = unsigned int;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using FLONG = ULONG;
using ACCESS_MASK = DWORD;
using WCHAR = char16_t;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using PULONG = ULONG*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using PWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;

#define TRUE 1
#define FALSE 0

static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(SHORT) == 2);

// Distinct pointer types for handles, so that one kind cannot be passed for another.
#define DECLARE_HANDLE(name) \
    struct name##__;         \
    using name = name##__*

using HANDLE = void*;
DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HICON);
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HFILE = int;

using FARPROC = LONG_PTR (*)();

struct POINTL {
    LONG x;
    LONG y;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};
static_assert(sizeof(POINTL) == 8 && sizeof(RECTL) == 16 && sizeof(SIZEL) == 8);

#define MAX_PATH 260

// ---- Message parameters and pointer-sized results ----
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using PLONG = LONG*;
using LPLONG = LONG*;
using LPINT = INT*;
using DWORD_PTR = std::uintptr_t;
using ATOM = WORD;

// ---- Window geometry ----
struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
static_assert(sizeof(POINT) == 8 && sizeof(RECT) == 16 && offsetof(RECT, right) == 8);

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKELONG(a, b) (static_cast<LONG>(static_cast<WORD>(a) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
