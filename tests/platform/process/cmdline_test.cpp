// cmdline_test.cpp — CommandLineToArgvW: the splitting rules, its one block, its failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_test_support.h"
#include "qtesthooks.h"
#include "shellapi.h"
#include "winbase.h"

namespace {

using processtest::Utf8;

// Checks how CommandLineToArgvW cuts a line into words, what it answers for an empty line, and how
// it fails. A SplitCase pairs a line with its words; Split makes the call, copies the words out
// and frees the block, so a comparison needs no cleanup. The fixture resets the test hooks before
// each test and expects no allocation to be outstanding after it, so a forgotten LocalFree or a
// leak on a failure path shows up.
struct SplitCase {
    const char* label;
    std::u16string line;
    std::vector<std::u16string> expected;
};

std::vector<std::u16string> Split(const std::u16string& line) {
    int count = -1;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::u16string> out;
    if (arguments == nullptr) return out;
    // Copied before LocalFree, because the strings belong to the returned block. count leaves out
    // the closing null pointer: three words give a count of 3 and the null at arguments[3].
    for (int i = 0; i < count; ++i) out.emplace_back(arguments[i]);
    EXPECT_EQ(arguments[count], nullptr) << "the pointer list ends with a null pointer";
    LocalFree(arguments);
    return out;
}

class CommandLineSplit : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
    void TearDown() override { EXPECT_EQ(qtest::OutstandingAllocations(), 0); }
};

// The program's own word keeps its backslashes; quotes around it only group it.
TEST_F(CommandLineSplit, FollowsTheRulesForTheProgramWordAndTheArguments) {
    // Read without the C++ escapes, two backslashes and a quote become one backslash and switch
    // quoting, while three become one backslash and a plain quote. Inside quotes a doubled quote
    // gives one quote and quoting goes on.
    const std::vector<SplitCase> cases = {
        {"blanks and tabs separate", u"prog  a\tb   c ", {u"prog", u"a", u"b", u"c"}},
        {"leading blanks skipped", u"   prog x", {u"prog", u"x"}},
        {"quoted program with blank and trailing backslash", u"\"C:\\Program Files\\q\\\" next",
         {u"C:\\Program Files\\q\\", u"next"}},
        {"program word keeps backslash-quote", u"pr\\\"og a", {u"pr\\\"og", u"a"}},
        {"quotes group", u"p \"a b\" c", {u"p", u"a b", u"c"}},
        {"quotes inside a word", u"p a\"b c\"d", {u"p", u"ab cd"}},
        {"odd backslashes before quote give a quote", u"p a\\\"b", {u"p", u"a\"b"}},
        {"even backslashes before quote halve and toggle", u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        {"three backslashes before quote", u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        {"backslashes elsewhere literal", u"p a\\\\b c\\d", {u"p", u"a\\\\b", u"c\\d"}},
        {"backslash at the end", u"p tail\\", {u"p", u"tail\\"}},
        {"quoted backslash at the end", u"p \"end\\\\\"", {u"p", u"end\\"}},
        {"doubled quote inside quotes", u"p \"in\"\"side\" x", {u"p", u"in\"side", u"x"}},
        {"empty argument", u"p \"\" x", {u"p", u"", u"x"}},
        {"unterminated quote runs to the end", u"p \"a b", {u"p", u"a b"}},
        {"newline is not a blank", u"p a\nb \"c\nd\"", {u"p", u"a\nb", u"c\nd"}},
        {"shell characters are plain", u"p ;|&><$(x)`y`'z'", {u"p", u";|&><$(x)`y`'z'"}},
        {"non-ASCII", u"p \"Card Ä\" \u65e5\u672c \U0001F600", {u"p", u"Card Ä", u"\u65e5\u672c", u"\U0001F600"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(Split(c.line)), Utf8(c.expected)) << c.label;
    }
}

TEST_F(CommandLineSplit, EmptyLineGivesTheRunningProgram) {
    WCHAR self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(length, 0u);
    // length leaves out the terminator, so it bounds the string built from self.
    EXPECT_EQ(Utf8(Split(u"")), Utf8(std::vector<std::u16string>{std::u16string(self, length)}));
    EXPECT_EQ(Utf8(Split(u"  \t")), Utf8(std::vector<std::u16string>{std::u16string(self, length)}));
}

TEST_F(CommandLineSplit, FailuresReturnNoneAndLeaveTheCount) {
    int count = 0x5eed;
    EXPECT_EQ(CommandLineToArgvW(nullptr, &count), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CommandLineToArgvW(u"p a", nullptr), nullptr);
    // Makes the next allocation fail. The last error is then cleared, because an earlier call in
    // this test set it.
    qtest::FailAllocationAt(1);
    SetLastError(0);
    EXPECT_EQ(CommandLineToArgvW(u"p a", &count), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // Still the start value after both failing calls that were given its address.
    EXPECT_EQ(count, 0x5eed);
}

}  // namespace
