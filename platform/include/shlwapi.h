// shlwapi.h — path helpers on UTF-16 paths in buffers of MAX_PATH units.
#pragma once

#include "windef.h"

// Removes the last element of a path ("/a/b/c.so" -> "/a/b"); TRUE when something was removed.
PLATFORM_API BOOL PathRemoveFileSpecW(LPWSTR path);
// Appends `more` to `path` with one separator; FALSE when the result would not fit MAX_PATH.
PLATFORM_API BOOL PathAppendW(LPWSTR path, LPCWSTR more);
