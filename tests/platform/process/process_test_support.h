// process_test_support.h — starting the probe program and reading back what it received.
#pragma once

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "shellapi.h"
#include "tests/support/scoped.h"
#include "winbase.h"

namespace processtest {

// UTF-8 of a UTF-16 text (the form the probe writes its arguments in).
inline std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::vector<std::string> Utf8(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    for (const auto& text : texts) out.push_back(Utf8(text));
    return out;
}

// What the probe reported.
struct ProbeReport {
    bool ran = false;
    std::string cwd;
    std::string descriptors;
    std::vector<std::string> arguments;  // argv[0] first
};

inline ProbeReport ReadReport(const std::string& file) {
    ProbeReport report;
    std::ifstream in(file, std::ios::binary);
    if (!in) return report;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\0', at);
        entries.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    if (entries.size() < 2) return report;
    report.ran = true;
    report.cwd = entries[0];
    report.descriptors = entries[1];
    report.arguments.assign(entries.begin() + 2, entries.end());
    return report;
}

// Handles of a started process, closed at the end.
struct Started {
    PROCESS_INFORMATION info{};
    BOOL ok = FALSE;
    DWORD error = 0;
    ~Started() {
        if (ok) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }
};

// Starts `line` as a caller would: no application name, default everything else.
inline BOOL Start(std::u16string line, PROCESS_INFORMATION* info) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info);
}

// Starts `line` (the probe's output going to `out`) and waits for its end.
inline void StartAndWait(const std::u16string& line, const std::string& out, Started* started) {
    testsupport::ScopedEnv target("QUORL_PROBE_OUT", out);
    started->ok = Start(line, &started->info);
    started->error = started->ok ? 0 : GetLastError();
    if (started->ok) {
        EXPECT_EQ(WaitForSingleObject(started->info.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

// The current folder, changed for the life of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& folder) {
        char old[4096];
        old_ = getcwd(old, sizeof old) != nullptr ? old : "/";
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string old_;
};

}  // namespace processtest
