// The help-file and program paths beside the module, and the configuration program's
// command line for ordinary and hostile names.
#include <gtest/gtest.h>

#include <vector>

#include "shellapi.h"
#include "winbase.h"
#include "winnt/ui/config_command.h"
#include "winnt/ui/sheet_context.h"

namespace {

// Checks two string builders: ReplaceFileName, which swaps the last part of a path inside the
// caller's buffer, and ConfigurationCommandLine, whose result Arguments splits again to prove that
// port and printer name survive the quoting. Narrow turns UTF-16 into printable text for messages
// and for the plain-name comparisons. It writes '?' for each unit from 0x80 up, so the tests with
// unusual names compare the UTF-16 strings themselves.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(ReplaceFileNameTest, NameAfterTheLastSeparatorIsReplaced) {
    struct Case {
        std::u16string path;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"C:\\x\\y.dll", u"C:\\x\\QUORL.HLP"},
        {u"y.dll", u"QUORL.HLP"},
        {u"", u"QUORL.HLP"},
        {u"/opt/quorl/bin/quorlui.so", u"/opt/quorl/bin/QUORL.HLP"},
        {u"C:\\x/y\\z.dll", u"C:\\x/y\\QUORL.HLP"},
        {u"C:\\x\\", u"C:\\x\\QUORL.HLP"},
    };
    for (const Case& c : cases) {
        // The zero fill supplies the terminator, since copy() writes none.
        WCHAR buffer[kHelpPathChars] = {};
        c.path.copy(buffer, c.path.size());
        ASSERT_TRUE(ReplaceFileName(buffer, kHelpPathChars, u"QUORL.HLP")) << Narrow(c.path);
        EXPECT_EQ(std::u16string(buffer), c.expected) << Narrow(c.path);
    }
}

TEST(ReplaceFileNameTest, ResultThatDoesNotFitIsRefused) {
    WCHAR buffer[16] = u"C:\\ab\\d.dll";
    EXPECT_TRUE(ReplaceFileName(buffer, 16, u"QUORL.HLP"));  // 15 units and the terminator
    // The first call left the 6 units of "C:\ab\" in front; with these 10 and the terminator that
    // makes 17, one more than the buffer holds.
    EXPECT_FALSE(ReplaceFileName(buffer, 16, u"QUORLX.HLP"));
}

// The arguments the program receives from the command line.
std::vector<std::u16string> Arguments(const std::u16string& line) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::u16string> args;
    if (argv == nullptr) return args;
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    // The strings share one block with the pointer array, so they are copied out before this
    // single free.
    LocalFree(argv);
    return args;
}

TEST(ConfigurationCommandLineTest, PlainNamesGiveTheDescribedText) {
    EXPECT_EQ(Narrow(ConfigurationCommandLine(u"USB001", u"Card A")), "quorlcfg USB001 \"Card A\"");
    EXPECT_EQ(Narrow(ConfigurationCommandLine(u"LPT1:", u"QUORL")), "quorlcfg LPT1: \"QUORL\"");
}

TEST(ConfigurationCommandLineTest, EveryNameArrivesAsExactlyOneArgument) {
    // A backslash run before a quote has to be doubled: the name ending in two needs four before
    // its closing quote, or that quote is taken as text.
    const std::u16string names[] = {
        u"Card A",
        u"Card \"A\"",
        u"a\\\"b",
        u"ends in a backslash\\",
        u"two\\\\",
        u"\"",
        u"x\" --delete \"y",
        u"new\nline",
        u"tab\there",
        u"semi;colon $(id) `id`",
        u"",
        u"Kärtchen €",
        u"c:\\dibs\\",
    };
    for (const std::u16string& port : {std::u16string(u"USB001"), std::u16string(u"my port")}) {
        for (const std::u16string& name : names) {
            const std::u16string line = ConfigurationCommandLine(port.c_str(), name.c_str());
            const std::vector<std::u16string> args = Arguments(line);
            ASSERT_EQ(args.size(), 3u) << Narrow(line);
            EXPECT_EQ(args[0], u"quorlcfg");
            EXPECT_EQ(args[1], port) << Narrow(line);
            EXPECT_EQ(args[2], name) << Narrow(line);
        }
    }
    // A port name with quotes or an empty one stays one argument too.
    for (const std::u16string& port : {std::u16string(u"a\"b"), std::u16string(u""), std::u16string(u"p\\\"")}) {
        // An empty port must be written as a pair of quotes; otherwise it vanishes and only two
        // arguments arrive.
        const std::vector<std::u16string> args = Arguments(ConfigurationCommandLine(port.c_str(), u"Card A"));
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[1], port);
    }
}

}  // namespace
