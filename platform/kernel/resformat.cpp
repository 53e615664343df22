// resformat.cpp — reading the standard compiled resource format (.res): a run of entries,
// each a header (data size, header size, type, name, language...) followed by its data,
// every entry starting on a 4-byte boundary.
#include "kernel/resformat.h"

#include <cstring>

#include "winerror.h"

namespace platform::kernel {

namespace {

constexpr WORD kNumberMark = 0xFFFF;  // a type or name that is a number follows this unit
constexpr std::size_t kSizeFields = 8;  // DataSize and HeaderSize
// After the name, aligned: DataVersion (4), MemoryFlags (2), LanguageId (2), Version (4),
// Characteristics (4).
constexpr std::size_t kTailFields = 16;
constexpr std::size_t kLanguageOffsetInTail = 6;
constexpr WORD kNeutralLanguage = 0;
constexpr WORD kDefaultLanguage = 1033;

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

template <class T>
T ReadAt(const BYTE* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::u16string UpperText(const WCHAR* text) {
    std::u16string out;
    for (; *text != u'\0'; ++text) out.push_back(UpperAscii(*text));
    return out;
}

// Reads a type or name at `at` (within `end`); advances `at` past it.
bool ReadName(const BYTE* image, std::size_t end, std::size_t* at, ResourceName* name) {
    if (*at + 2 > end) return false;
    if (ReadAt<WORD>(image + *at) == kNumberMark) {
        if (*at + 4 > end) return false;
        name->id = ReadAt<WORD>(image + *at + 2);
        *at += 4;
        return true;
    }
    name->id = 0;
    name->text.clear();
    for (;;) {
        if (*at + 2 > end) return false;
        const auto unit = ReadAt<WORD>(image + *at);
        *at += 2;
        if (unit == 0) return true;
        name->text.push_back(UpperAscii(static_cast<WCHAR>(unit)));
    }
}

// A decimal number after '#', or 0 when the text is not one.
WORD HashNumber(const WCHAR* text) {
    if (text[0] != u'#' || text[1] == u'\0') return 0;
    unsigned value = 0;
    for (const WCHAR* c = text + 1; *c != u'\0'; ++c) {
        if (*c < u'0' || *c > u'9') return 0;
        value = value * 10 + static_cast<unsigned>(*c - u'0');
        if (value > 0xFFFF) return 0;
    }
    return static_cast<WORD>(value);
}

}  // namespace

bool ParseResources(const BYTE* image, std::size_t size, std::vector<ResourceEntry>* entries) {
    entries->clear();
    std::size_t at = 0;
    while (at + kSizeFields <= size) {
        const auto dataSize = ReadAt<DWORD>(image + at);
        const auto headerSize = ReadAt<DWORD>(image + at + 4);
        if (dataSize == 0 && headerSize == 0) {
            // Padding: nothing but zeros may follow.
            for (std::size_t rest = at; rest < size; ++rest) {
                if (image[rest] != 0) return false;
            }
            return true;
        }
        const std::size_t headerEnd = at + headerSize;
        // A header of whole 4-byte units, so that the data is aligned for the records it holds.
        if (headerSize < kSizeFields + kTailFields || headerSize % 4 != 0 || headerEnd > size ||
            dataSize > size - headerEnd) {
            return false;
        }
        ResourceEntry entry;
        std::size_t field = at + kSizeFields;
        if (!ReadName(image, headerEnd, &field, &entry.type) || !ReadName(image, headerEnd, &field, &entry.name)) {
            return false;
        }
        field = Align4(field);
        if (field + kTailFields > headerEnd) return false;
        entry.language = ReadAt<WORD>(image + field + kLanguageOffsetInTail);
        entry.data = image + headerEnd;
        entry.size = dataSize;
        // The leading empty entry (type 0, no data) marks the format and is not a resource.
        const bool marker = dataSize == 0 && entry.type.id == 0 && entry.type.text.empty();
        if (!marker) entries->push_back(std::move(entry));
        at = Align4(headerEnd + dataSize);
    }
    return at >= size;
}

bool NameMatches(const ResourceName& name, const WCHAR* wanted) {
    if (wanted == nullptr) return false;
    const auto value = reinterpret_cast<ULONG_PTR>(wanted);
    if ((value >> 16) == 0) return name.id != 0 && name.id == static_cast<WORD>(value);
    if (const WORD number = HashNumber(wanted); number != 0) return name.id == number;
    return name.id == 0 && name.text == UpperText(wanted);
}

const ResourceEntry* ChooseResource(const std::vector<const ResourceEntry*>& entries, const WCHAR* type,
                                    const WCHAR* name, const WORD* exactLanguage, DWORD* error) {
    bool typeSeen = false;
    bool nameSeen = false;
    const ResourceEntry* first = nullptr;
    const ResourceEntry* neutral = nullptr;
    const ResourceEntry* preferred = nullptr;
    for (const ResourceEntry* entry : entries) {
        if (!NameMatches(entry->type, type)) continue;
        typeSeen = true;
        if (!NameMatches(entry->name, name)) continue;
        nameSeen = true;
        if (exactLanguage != nullptr) {
            if (entry->language == *exactLanguage) return entry;
            continue;
        }
        if (first == nullptr) first = entry;
        if (neutral == nullptr && entry->language == kNeutralLanguage) neutral = entry;
        if (preferred == nullptr && entry->language == kDefaultLanguage) preferred = entry;
    }
    const ResourceEntry* chosen = neutral != nullptr ? neutral : preferred != nullptr ? preferred : first;
    if (chosen == nullptr) {
        *error = !typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                             : ERROR_RESOURCE_LANG_NOT_FOUND;
    }
    return chosen;
}

}  // namespace platform::kernel
