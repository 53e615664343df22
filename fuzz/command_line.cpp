// Fuzz target: CommandLineToArgvW on any line of UTF-16 text (the command lines a driver
// builds hold printer and port names). It splits every line into one block that ends with a
// null pointer, and the arguments after the program's word, quoted again by the rules,
// split back into themselves.
//
// Input: UTF-16 units, little-endian; a zero unit ends the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "shellapi.h"
#include "winbase.h"

namespace {

// The arguments of a line; none when the split failed.
std::vector<std::u16string> Split(const std::u16string& line, bool* ok) {
    int count = -1;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    *ok = arguments != nullptr && count >= 1;
    std::vector<std::u16string> out;
    if (arguments == nullptr) return out;
    for (int i = 0; i < count; ++i) out.emplace_back(arguments[i]);
    fuzz::Require(arguments[count] == nullptr, "the pointer list ends with a null pointer");
    LocalFree(arguments);
    return out;
}

// One argument quoted so that the rules give it back unchanged: in double quotes, with the
// backslashes before a quote (or before the closing one) doubled and each quote escaped.
std::u16string Quote(const std::u16string& argument) {
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qtest::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::u16string line;
    while (!input.Empty()) {
        const char16_t unit = input.Word();
        if (unit == 0) break;
        line.push_back(unit);
    }
    bool ok = false;
    const std::vector<std::u16string> arguments = Split(line, &ok);
    fuzz::Require(ok, "every line splits into at least the program's word");

    std::u16string again = u"p";
    for (std::size_t i = 1; i < arguments.size(); ++i) again += u" " + Quote(arguments[i]);
    const std::vector<std::u16string> back = Split(again, &ok);
    fuzz::Require(ok && back.size() == arguments.size(), "quoted arguments split into as many");
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        fuzz::Require(back[i] == arguments[i], "a quoted argument splits back into itself");
    }
    fuzz::Require(qtest::OutstandingAllocations() == 0, "the block is freed");
    return 0;
}
