// strings.cpp — UTF-16 / UTF-8 conversion and the string resources of modules.
#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/internal.h"
#include "winbase.h"
#include "winuser.h"

namespace {

// Both converters put this in place of input they cannot decode, so a conversion has no failure
// result for callers to test.
constexpr char32_t kReplacement = 0xFFFD;

// Does no checking of its own: the caller must already have replaced surrogates. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // Taking off 0x10000 leaves at most 20 bits, ten for each half: U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

namespace platform {

std::string Utf16ToUtf8(std::u16string_view text, bool* replaced) {
    bool any = false;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            AppendUtf8(out, kReplacement);
            any = true;
        } else {
            AppendUtf8(out, u);
        }
    }
    if (replaced != nullptr) *replaced = any;
    return out;
}

// Malformed sequences (stray continuation bytes, overlong forms, encoded surrogates,
// values above U+10FFFF, cut sequences) become one U+FFFD per offending lead byte.
std::u16string Utf8ToUtf16(std::string_view text, bool* replaced) {
    bool any = false;
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t c;
        char32_t minimum;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            any = true;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) break;
            c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        const bool complete = j == i + 1 + static_cast<std::size_t>(extra);
        if (!complete || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            any = true;
            i = j;  // past the lead byte and the continuation bytes it took
            continue;
        }
        AppendUtf16(out, c);
        i = j;
    }
    if (replaced != nullptr) *replaced = any;
    return out;
}

}  // namespace platform

namespace {

constexpr UINT kStringsPerBlock = 16;  // a string table resource holds 16 strings

// String `id` of the module, or none (with the last error set). The strings of a table
// live in blocks of 16, the block of `id` named id / 16 + 1, each string a length unit
// followed by that many units. The view stays valid while the module is loaded.
bool FindString(HINSTANCE instance, UINT id, std::u16string_view* text) {
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), RT_STRING);
    if (resource == nullptr) return false;
    const auto* units = static_cast<const WCHAR*>(LockResource(LoadResource(instance, resource)));
    const std::size_t total = SizeofResource(instance, resource) / sizeof(WCHAR);
    std::size_t at = 0;
    for (UINT index = 0; units != nullptr && at < total; ++index) {
        const std::size_t length = units[at];
        if (length > total - at - 1) break;  // a cut block
        if (index == id % kStringsPerBlock) {
            if (length == 0) break;  // an empty string counts as absent
            *text = std::u16string_view(units + at + 1, length);
            return true;
        }
        at += 1 + length;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

}  // namespace

PLATFORM_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view text;
    if (!FindString(instance, id, &text)) {
        if (bufferMax > 0) buffer[0] = u'\0';
        return 0;
    }
    // A zero-sized buffer receives a read-only pointer to the string itself.
    if (bufferMax == 0) {
        const WCHAR* start = text.data();
        std::memcpy(buffer, &start, sizeof start);
        return static_cast<int>(text.size());
    }
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::memcpy(buffer, text.data(), copied * sizeof(WCHAR));
    buffer[copied] = u'\0';
    return static_cast<int>(copied);
}

PLATFORM_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view text;
    if (!FindString(instance, id, &text)) {
        buffer[0] = '\0';
        return 0;
    }
    const std::string narrow = platform::Utf16ToUtf8(text);
    std::size_t copied = std::min(narrow.size(), static_cast<std::size_t>(bufferMax) - 1);
    // Never cut inside a character: back off over continuation bytes.
    while (copied > 0 && copied < narrow.size() && (static_cast<unsigned char>(narrow[copied]) & 0xC0) == 0x80) --copied;
    std::memcpy(buffer, narrow.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}
