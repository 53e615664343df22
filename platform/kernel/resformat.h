// resformat.h — the standard compiled resource format (.res) as the kernel reads it, and
// the resource section of library files (kernel-only).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "windef.h"

namespace platform::kernel {

// A resource type or name: a number (id != 0) or a string, kept upper case for comparing.
struct ResourceName {
    WORD id = 0;
    std::u16string text;
};

// One resource of a .res image; `data` points into the image.
struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    WORD language = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// The character with ASCII letters made upper case, as resource names and keys compare.
inline WCHAR UpperAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// The resources of a .res image (the leading empty entry left out). Zero bytes after the
// last entry are padding. False when an entry is cut short or malformed, or its header is
// not of whole 4-byte units (its data would not be aligned for the records it holds).
bool ParseResources(const BYTE* image, std::size_t size, std::vector<ResourceEntry>* entries);

// Whether a caller's type or name (a number carried in the pointer, a string, or "#123"
// for the number 123) names `name`; strings compare without regard to ASCII case.
bool NameMatches(const ResourceName& name, const WCHAR* wanted);

// The resource of the given type and name. With `exactLanguage` only that language;
// otherwise the neutral language, then 1033, then the first in the image. None with the
// reason in `error` (ERROR_RESOURCE_TYPE_NOT_FOUND, _NAME_NOT_FOUND, _LANG_NOT_FOUND).
const ResourceEntry* ChooseResource(const std::vector<const ResourceEntry*>& entries, const WCHAR* type,
                                    const WCHAR* name, const WORD* exactLanguage, DWORD* error);

// The bytes of the resource section of the library file at `path` (a path of this system),
// read without loading or running the library. False with the reason in `error`:
// ERROR_FILE_NOT_FOUND and the other open errors, ERROR_BAD_FORMAT for a file that is not
// a library, ERROR_RESOURCE_DATA_NOT_FOUND for a library without resources.
bool ReadResourceSection(const std::string& path, std::vector<BYTE>* bytes, DWORD* error);

}  // namespace platform::kernel
