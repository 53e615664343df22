// winuser.h — the user interface: resource names and string resources.
#pragma once

#include "windef.h"
#include "winresrc.h"

// ---- Resource names ----
// A resource's type or name is either a string or a number below 0x10000 carried in the
// pointer itself.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// ---- String resources ----
// String `id` of the module's string table (language 1033 preferred, then any). An empty
// string counts as absent.
//
// LoadStringW copies the string into the buffer, cut to bufferMax − 1 units and terminated,
// and returns the units copied. With bufferMax 0 the buffer receives instead a read-only
// pointer to the string in the module (not terminated) and the result is its length.
// A missing string: 0, the buffer emptied (when bufferMax > 0), and the last error of
// FindResourceW (ERROR_RESOURCE_TYPE_NOT_FOUND when the module has no string table) or
// ERROR_RESOURCE_NAME_NOT_FOUND.
PLATFORM_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
// As LoadStringW, converted to the ANSI code page (UTF-8 here). The text is cut to at most
// bufferMax − 1 bytes, never inside a character, and terminated; the result is the bytes
// copied. bufferMax must be at least 1.
PLATFORM_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
