// path.cpp — path helpers on UTF-16 paths in MAX_PATH buffers.
#include "shlwapi.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

// The length of a path, or MAX_PATH when no terminator comes within MAX_PATH units.
std::size_t BoundedLength(LPCWSTR path) {
    std::size_t length = 0;
    while (length < MAX_PATH && path[length] != u'\0') ++length;
    return length;
}

// Units at the start of the path that are its root and are never removed: "/", "c:\", "c:".
std::size_t RootLength(LPCWSTR path, std::size_t length) {
    const bool drive = length >= 2 && path[1] == u':' &&
                       ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z'));
    if (drive) return length >= 3 && IsSeparator(path[2]) ? 3 : 2;
    return length >= 1 && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

// Either separator ends an element. A trailing separator is removed first, like an
// element of its own ("/a/b/" -> "/a/b"); the root ("/", "c:\") is never removed.
PLATFORM_API BOOL PathRemoveFileSpecW(LPWSTR path) {
    if (path == nullptr) return FALSE;
    const std::size_t length = BoundedLength(path);
    if (length == MAX_PATH) return FALSE;
    const std::size_t root = RootLength(path, length);
    if (length <= root) return FALSE;
    std::size_t cut = length - 1;
    if (IsSeparator(path[cut])) {
        // Only the trailing separator goes.
        path[cut] = u'\0';
        return TRUE;
    }
    while (cut > root && !IsSeparator(path[cut])) --cut;
    if (cut == root && !IsSeparator(path[cut]) ) {
        path[root] = u'\0';  // "name" -> "", "c:name" -> "c:", "/name" -> "/"
        return TRUE;
    }
    // cut is a separator past the root: drop it and what follows. A run of separators goes too.
    while (cut > root && IsSeparator(path[cut - 1])) --cut;
    path[cut] = u'\0';
    return TRUE;
}

// Leading separators of `more` are dropped; one '/' joins the two unless `path` is empty
// or already ends in a separator. On failure `path` is left as it was.
PLATFORM_API BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
    if (path == nullptr || more == nullptr) return FALSE;
    const std::size_t length = BoundedLength(path);
    if (length == MAX_PATH) return FALSE;
    while (IsSeparator(*more)) ++more;
    const std::size_t extra = BoundedLength(more);
    if (extra == 0) return TRUE;
    const bool joiner = length > 0 && !IsSeparator(path[length - 1]);
    const std::size_t total = length + (joiner ? 1 : 0) + extra;
    if (total >= MAX_PATH) return FALSE;
    std::size_t at = length;
    if (joiner) path[at++] = u'/';
    for (std::size_t i = 0; i < extra; ++i) path[at++] = more[i];
    path[at] = u'\0';
    return TRUE;
}
