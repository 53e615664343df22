// unicode.cpp — the engine's text conversions between UTF-16 and the multibyte code page,
// which is UTF-8 on this system. Both stop before a character that would not fit whole.
#include "winddi.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;  // stands for a lone surrogate or malformed bytes

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsContinuation(BYTE byte) { return (byte & 0xC0) == 0x80; }

// The UTF-8 length of a code point.
ULONG Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

void PutUtf8(char32_t code, ULONG length, LPSTR out) {
    static constexpr BYTE kLead[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (ULONG i = length - 1; i > 0; --i) {
        out[i] = static_cast<CHAR>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    out[0] = static_cast<CHAR>(kLead[length] | code);
}

// Decodes one character at text[0..available), which is not empty. Malformed input yields
// the replacement character and consumes the longest prefix that could have begun a
// character (at least one byte), so the next character is read from where it may start.
char32_t DecodeUtf8(const BYTE* text, ULONG available, ULONG* consumed) {
    const BYTE lead = text[0];
    *consumed = 1;
    if (lead < 0x80) return lead;
    ULONG length;
    char32_t code;
    BYTE low = 0x80;
    BYTE high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (ULONG i = 1; i < length; ++i) {
        if (i >= available) return kReplacement;
        const BYTE next = text[i];
        const bool inRange = i == 1 ? (next >= low && next <= high) : IsContinuation(next);
        if (!inRange) return kReplacement;
        code = (code << 6) | (next & 0x3F);
        *consumed = i + 1;
    }
    return code;
}

}  // namespace

// `textBytes` counts bytes of UTF-16; an odd last byte is not part of any unit.
PLATFORM_API void EngUnicodeToMultiByteN(LPSTR out, ULONG capacity, ULONG* written, PWSTR text, ULONG textBytes) {
    const ULONG units = text != nullptr ? textBytes / 2 : 0;
    if (out == nullptr) capacity = 0;
    ULONG used = 0;
    for (ULONG i = 0; i < units;) {
        char32_t code = text[i];
        ULONG taken = 1;
        if (IsHighSurrogate(code) && i + 1 < units && IsLowSurrogate(text[i + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            taken = 2;
        } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
            code = kReplacement;
        }
        const ULONG length = Utf8Length(code);
        if (length > capacity - used) break;
        PutUtf8(code, length, out + used);
        used += length;
        i += taken;
    }
    if (written != nullptr) *written = used;
}

// `capacityBytes` counts bytes of UTF-16; an odd last byte is never written.
PLATFORM_API void EngMultiByteToUnicodeN(LPWSTR out, ULONG capacityBytes, ULONG* written, LPSTR text, ULONG textBytes) {
    const ULONG capacity = out != nullptr ? capacityBytes / 2 : 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(text);
    const ULONG available = text != nullptr ? textBytes : 0;
    ULONG used = 0;
    for (ULONG i = 0; i < available;) {
        ULONG consumed;
        const char32_t code = DecodeUtf8(bytes + i, available - i, &consumed);
        const ULONG units = code >= 0x10000 ? 2 : 1;
        if (units > capacity - used) break;
        if (units == 2) {
            out[used] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
            out[used + 1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out[used] = static_cast<WCHAR>(code);
        }
        used += units;
        i += consumed;
    }
    if (written != nullptr) *written = used * 2;
}
