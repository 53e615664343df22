#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "winbase.h"

namespace {

constexpr char kSentinel = '\x5A';

// Hex of the first `count` bytes of a buffer.
std::string HexOf(const char* bytes, int count) {
    return qtest::Hex(std::vector<BYTE>(bytes, bytes + std::max(count, 0)));
}

// What WideCharToMultiByte gives the system code page (UTF-8 here) for a set of inputs.
TEST(WideCharToMultiByte, ConvertsToUtf8) {
    struct Case {
        const char* what;
        std::u16string input;
        int count;  // -1: up to the terminator
        DWORD flags;
        int result;
        DWORD error;  // checked when the result is 0
        const char* bytes;
    };
    const Case cases[] = {
        {"terminated, with its terminator", u"A\u00BA", -1, 0, 4, 0, "41 C2 BA 00"},
        {"counted, without one", u"ab", 2, 0, 2, 0, "61 62"},
        {"a count takes a NUL inside as a character", std::u16string(u"a\0b", 3), 3, 0, 3, 0, "61 00 62"},
        {"surrogate pair", u"\U0001F600", 2, 0, 4, 0, "F0 9F 98 80"},
        {"lone surrogate replaced", u"\xD800x", 2, 0, 4, 0, "EF BF BD 78"},
        {"lone surrogate refused", u"\xD800x", 2, WC_ERR_INVALID_CHARS, 0, ERROR_NO_UNICODE_TRANSLATION, ""},
        {"unknown flag", u"a", 1, 0x400, 0, ERROR_INVALID_FLAGS, ""},
        {"empty count", u"a", 0, 0, 0, ERROR_INVALID_PARAMETER, ""},
        {"negative count", u"a", -2, 0, 0, ERROR_INVALID_PARAMETER, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), kSentinel);
        SetLastError(0xdeadbeef);
        const int result =
            WideCharToMultiByte(CP_ACP, c.flags, c.input.c_str(), c.count, buffer, sizeof buffer, nullptr, nullptr);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(HexOf(buffer, result), c.bytes);
        EXPECT_EQ(buffer[std::max(result, 0)], kSentinel) << "nothing written past the result";
    }
}

// The preview loader's case: a path converted into a 128-byte buffer fits only when its
// UTF-8 form is at most 127 bytes; a longer one leaves the buffer alone.
TEST(WideCharToMultiByte, BufferSizeRules) {
    for (const std::size_t length : {std::size_t{126}, std::size_t{127}, std::size_t{128}}) {
        SCOPED_TRACE(length);
        const std::u16string path(length, u'a');
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr),
                  static_cast<int>(length + 1))
            << "the size needed";
        char buffer[128];
        std::fill(std::begin(buffer), std::end(buffer), kSentinel);
        SetLastError(0xdeadbeef);
        const int result = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
        if (length < sizeof buffer) {
            EXPECT_EQ(result, static_cast<int>(length + 1));
            EXPECT_EQ(std::string(buffer), std::string(length, 'a'));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](char b) { return b == kSentinel; }));
        }
    }
}

// Arguments neither conversion takes: other code pages, default characters, missing
// buffers.
TEST(CodePages, RefusedArguments) {
    char narrow[8];
    WCHAR wide[8];
    BOOL used = 0xdeadbeef;
    struct Case {
        const char* what;
        int result;
    };
    const Case cases[] = {
        {"wide to code page 1252", WideCharToMultiByte(1252, 0, u"a", -1, narrow, 8, nullptr, nullptr)},
        {"default character given", WideCharToMultiByte(CP_ACP, 0, u"a", -1, narrow, 8, "?", nullptr)},
        {"used-default flag asked for", WideCharToMultiByte(CP_ACP, 0, u"a", -1, narrow, 8, nullptr, &used)},
        {"no input", WideCharToMultiByte(CP_ACP, 0, nullptr, -1, narrow, 8, nullptr, nullptr)},
        {"no output with room", WideCharToMultiByte(CP_ACP, 0, u"a", -1, nullptr, 8, nullptr, nullptr)},
        {"narrow from code page 437", MultiByteToWideChar(437, 0, "a", -1, wide, 8)},
        {"no narrow input", MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8)},
        {"negative room", MultiByteToWideChar(CP_ACP, 0, "a", -1, wide, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, 0);
    }
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a", -1, narrow, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(used, static_cast<BOOL>(0xdeadbeef)) << "left alone";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0x100, "a", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(MultiByteToWideChar, ConvertsFromUtf8) {
    struct Case {
        const char* what;
        std::string input;
        int count;
        DWORD flags;
        std::u16string expected;  // empty: the call fails with ERROR_NO_UNICODE_TRANSLATION
    };
    const Case cases[] = {
        {"terminated", "A\xC2\xBA", -1, MB_PRECOMPOSED, std::u16string(u"A\u00BA\0", 3)},
        {"counted", "abc", 2, 0, u"ab"},
        {"four-byte form", "\xF0\x9F\x98\x80", 4, 0, u"\U0001F600"},
        {"cut sequence replaced", "\xC3(", 2, 0, u"\xFFFD("},
        {"overlong form replaced", "\xC0\xAF", 2, 0, u"\xFFFD"},
        {"malformed refused", "\xC3(", 2, MB_ERR_INVALID_CHARS, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'\xBEEF');
        SetLastError(0xdeadbeef);
        const int needed = MultiByteToWideChar(CP_UTF8, c.flags, c.input.c_str(), c.count, nullptr, 0);
        const int result = MultiByteToWideChar(CP_ACP, c.flags, c.input.c_str(), c.count, buffer, 8);
        if (c.expected.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(needed, 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
            continue;
        }
        EXPECT_EQ(needed, static_cast<int>(c.expected.size()));
        ASSERT_EQ(result, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(result)), c.expected);
        EXPECT_EQ(buffer[result], u'\xBEEF');
    }
}

}  // namespace
