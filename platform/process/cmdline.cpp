// cmdline.cpp — the command-line rules: how one line of text becomes a program's argument
// vector, shared by CreateProcessW and CommandLineToArgvW.
//
// Blanks are the space and the tab; every other character (a newline too) is part of an
// argument. The first argument (the program) runs to the next blank, or, when it begins
// with a double quote, to the next double quote; backslashes in it are plain characters.
// In the arguments after it:
//   - a double quote starts or ends a quoted part, in which blanks are plain characters;
//   - inside a quoted part, two double quotes give one double quote, and the part goes on;
//   - 2n backslashes followed by a double quote give n backslashes, and the quote acts as
//     above; 2n + 1 backslashes followed by a double quote give n backslashes and a plain
//     double quote;
//   - backslashes not followed by a double quote are plain characters;
//   - "" on its own is an empty argument.
// Blanks before the first argument and after the last give no argument.
#include <cstring>

#include "kernel/internal.h"
#include "process/process.h"
#include "shellapi.h"
#include "winbase.h"

namespace platform::process {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The program's word from `at`; moves `at` past it.
std::u16string ProgramWord(std::u16string_view line, std::size_t& at) {
    std::u16string word;
    if (line[at] == u'"') {
        const std::size_t end = line.find(u'"', at + 1);
        const std::size_t stop = end == std::u16string_view::npos ? line.size() : end;
        word.assign(line.substr(at + 1, stop - at - 1));
        at = end == std::u16string_view::npos ? line.size() : end + 1;
        return word;
    }
    while (at < line.size() && !IsBlank(line[at])) word.push_back(line[at++]);
    return word;
}

// One argument after the program's word from `at`; moves `at` past it.
std::u16string NextArgument(std::u16string_view line, std::size_t& at) {
    std::u16string argument;
    bool quoted = false;
    while (at < line.size()) {
        const char16_t c = line[at];
        if (!quoted && IsBlank(c)) break;
        if (c == u'\\') {
            std::size_t count = 0;
            while (at < line.size() && line[at] == u'\\') {
                ++count;
                ++at;
            }
            if (at < line.size() && line[at] == u'"') {
                argument.append(count / 2, u'\\');
                if (count % 2 == 1) {
                    argument.push_back(u'"');
                    ++at;
                }
            } else {
                argument.append(count, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                argument.push_back(u'"');
                at += 2;
            } else {
                quoted = !quoted;
                ++at;
            }
            continue;
        }
        argument.push_back(c);
        ++at;
    }
    return argument;
}

}  // namespace

// The program's word, then every argument after it.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return arguments;
    arguments.push_back(ProgramWord(line, at));
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) break;
        arguments.push_back(NextArgument(line, at));
    }
    return arguments;
}

}  // namespace platform::process

// Splits a command line by the rules above into one LocalAlloc block.
PLATFORM_API LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    if (commandLine == nullptr || count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> arguments = platform::process::SplitCommandLine(commandLine);
    if (arguments.empty()) {
        WCHAR self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return nullptr;
        arguments.emplace_back(self, length);
    }
    std::size_t units = 0;
    for (const auto& argument : arguments) units += argument.size() + 1;
    const std::size_t table = (arguments.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, table + units * sizeof(WCHAR)));
    if (block == nullptr) return nullptr;
    auto* pointers = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<LPWSTR>(block + table);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        pointers[i] = text;
        std::memcpy(text, arguments[i].data(), arguments[i].size() * sizeof(WCHAR));
        text += arguments[i].size() + 1;  // the block is zero-filled: the terminator is there
    }
    *count = static_cast<int>(arguments.size());
    return pointers;
}
