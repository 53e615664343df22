// codepage.cpp — conversions between UTF-16 and the system's code page, which is UTF-8.
#include <climits>
#include <cstring>
#include <string>

#include "kernel/internal.h"
#include "winbase.h"

namespace {

// Whether a code page stands for this system's one (UTF-8).
bool IsSystemCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

int Refuse(DWORD error) {
    SetLastError(error);
    return 0;
}

// The length of a counted or (-1) terminated input, terminator included; -1 for a count
// that is neither.
template <typename Unit>
long InputLength(const Unit* text, int count) {
    if (count >= 0) return count;
    if (count != -1) return -1;
    long length = 0;
    while (text[length] != 0) ++length;
    return length + 1;
}

// Copies a converted text out by the rules of both conversions: the size needed when
// `room` is 0, else the units written, or 0 with ERROR_INSUFFICIENT_BUFFER.
template <typename Text, typename Unit>
int CopyOut(const Text& converted, Unit* out, int room) {
    if (converted.size() > static_cast<std::size_t>(INT_MAX)) return Refuse(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(converted.size());
    if (room == 0) return needed;
    if (needed > room) return Refuse(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

}  // namespace

PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multi,
                                     int multiBytes, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (!IsSystemCodePage(codePage) || defaultChar != nullptr || usedDefaultChar != nullptr) {
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) return Refuse(ERROR_INVALID_FLAGS);
    if (wide == nullptr || wideCount == 0 || multiBytes < 0 || (multi == nullptr && multiBytes > 0)) {
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    const long length = InputLength(wide, wideCount);
    if (length < 0) return Refuse(ERROR_INVALID_PARAMETER);
    bool replaced = false;
    const std::string converted =
        platform::Utf16ToUtf8(std::u16string_view(wide, static_cast<std::size_t>(length)), &replaced);
    if (replaced && (flags & WC_ERR_INVALID_CHARS) != 0) return Refuse(ERROR_NO_UNICODE_TRANSLATION);
    return CopyOut(converted, multi, multiBytes);
}

PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiBytes, LPWSTR wide,
                                     int wideCount) {
    if (!IsSystemCodePage(codePage)) return Refuse(ERROR_INVALID_PARAMETER);
    if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) != 0) return Refuse(ERROR_INVALID_FLAGS);
    if (multi == nullptr || multiBytes == 0 || wideCount < 0 || (wide == nullptr && wideCount > 0)) {
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    const long length = InputLength(multi, multiBytes);
    if (length < 0) return Refuse(ERROR_INVALID_PARAMETER);
    bool replaced = false;
    const std::u16string converted =
        platform::Utf8ToUtf16(std::string_view(multi, static_cast<std::size_t>(length)), &replaced);
    if (replaced && (flags & MB_ERR_INVALID_CHARS) != 0) return Refuse(ERROR_NO_UNICODE_TRANSLATION);
    return CopyOut(converted, wide, wideCount);
}
