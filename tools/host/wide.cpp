// wide.cpp — UTF-8 <-> UTF-16 for names and paths that cross into the platform.
#include "wide.h"

namespace {

// Converts text one code point at a time, strictly in one direction and leniently in the other.
// Utf8ToWide gives up at the first malformed sequence, while WideToUtf8 cannot fail and puts this
// replacement character where a surrogate has no partner.
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendUtf8(char32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC, for example, splits into 2, 0x02 and 0x2C and becomes the bytes E2 82 AC.
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

bool Utf8ToWide(std::string_view text, std::u16string* out) {
    // Built aside and moved to out only once the whole text has passed, so a refusal leaves the
    // caller's string unchanged.
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t code;
        char32_t smallest;
        if (lead < 0x80) {
            length = 1, code = lead, smallest = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            // smallest is the lowest code that needs this length: C1 81 decodes to 0x41, below
            // 0x80, and is refused as overlong.
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else {
            // A continuation byte in lead position, or a lead of F8 and above.
            return false;
        }
        // Checked before the loop reads ahead, so a sequence cut off by the end of the text is
        // refused.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(byte)) return false;
            code = (code << 6) | (byte & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
            // D83D DE00.
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    *out = std::move(result);
    return true;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already part of code, so the loop must not see it again.
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Only the lone unit is replaced; the one after it is still read normally, so D83D
            // 0041 gives U+FFFD and then "A".
            code = kReplacement;
        }
        AppendUtf8(code, &result);
    }
    return result;
}
