/*
 * Runs tables of UTF-16 paths through PathRemoveFileSpecW and PathAppendW, which edit a MAX_PATH
 * buffer in place. Each row holds the input, the expected result and the text left in the buffer,
 * so refused calls are checked for side effects too.
 */
#include <string>

#include <gtest/gtest.h>

#include "shlwapi.h"

namespace {

struct RemoveCase {
    std::u16string path;
    BOOL removed;
    std::u16string after;
};

TEST(PathRemoveFileSpec, RemovesTheLastElement) {
    const RemoveCase cases[] = {
        {u"/a/b/quorldrv.so", TRUE, u"/a/b"},
        {u"/a//b", TRUE, u"/a"},
        {u"/a/b/", TRUE, u"/a/b"},
        {u"/quorldrv.so", TRUE, u"/"},
        {u"/", FALSE, u"/"},
        {u"quorldrv.so", TRUE, u""},
        {u"", FALSE, u""},
        {u"dir/file", TRUE, u"dir"},
        {u"c:\\dibs\\pg_bw_1.bmp", TRUE, u"c:\\dibs"},
        {u"c:\\dibs", TRUE, u"c:\\"},
        {u"c:\\", FALSE, u"c:\\"},
        {u"c:file", TRUE, u"c:"},
        {u"/a\\b/c", TRUE, u"/a\\b"},
        {u"/a/b\\c", TRUE, u"/a/b"},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        WCHAR buffer[MAX_PATH] = {};
        // u16string::copy writes no terminator; the zeroed buffer supplies it.
        c.path.copy(buffer, c.path.size());
        EXPECT_EQ(PathRemoveFileSpecW(buffer), c.removed);
        EXPECT_EQ(std::u16string(buffer), c.after);
    }
}

struct AppendCase {
    std::u16string path;
    std::u16string more;
    BOOL ok;
    std::u16string after;
};

TEST(PathAppend, JoinsWithOneSeparator) {
    // With a separator and one letter this reaches MAX_PATH - 1 units, which leaves one for the
    // terminator. Two letters would need MAX_PATH + 1 units in all.
    const std::u16string nearlyFull(MAX_PATH - 3, u'a');
    const AppendCase cases[] = {
        {u"/a/b", u"QUORLDITH.DLL", TRUE, u"/a/b/QUORLDITH.DLL"},
        {u"/a/b/", u"x", TRUE, u"/a/b/x"},
        {u"/a/b", u"/x", TRUE, u"/a/b/x"},
        {u"/a/b/", u"\\\\x", TRUE, u"/a/b/x"},
        {u"c:\\dibs\\", u"x", TRUE, u"c:\\dibs\\x"},
        {u"/", u"x", TRUE, u"/x"},
        {u"", u"x", TRUE, u"x"},
        {u"/a", u"", TRUE, u"/a"},
        {nearlyFull, u"b", TRUE, nearlyFull + u"/b"},  // MAX_PATH - 1 units: fits
        {nearlyFull, u"bc", FALSE, nearlyFull},        // one too many: left alone
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + " + " + std::string(c.more.begin(), c.more.end()));
        WCHAR buffer[MAX_PATH] = {};
        c.path.copy(buffer, c.path.size());
        EXPECT_EQ(PathAppendW(buffer, c.more.c_str()), c.ok);
        EXPECT_EQ(std::u16string(buffer), c.after);
    }
}

// A path that fills the buffer without a terminator is not read past MAX_PATH.
TEST(PathHelpers, UnterminatedBufferIsRefused) {
    WCHAR buffer[MAX_PATH + 1];
    std::fill(buffer, buffer + MAX_PATH, u'a');
    // The terminator sits one unit past the limit, so code that reads too far finds an end there.
    buffer[MAX_PATH] = u'\0';
    EXPECT_FALSE(PathAppendW(buffer, u"x"));
    EXPECT_FALSE(PathRemoveFileSpecW(buffer));
    EXPECT_EQ(buffer[MAX_PATH - 1], u'a');
}

}  // namespace
