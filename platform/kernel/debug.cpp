// debug.cpp — the debug output: DbgPrint and its record for tests, and the debugger checks.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/parts.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

struct DebugState {
    std::mutex lock;
    std::vector<std::string> lines;
};

DebugState& State() {
    static DebugState* state = new DebugState;  // never destroyed: drivers may print during exit
    return *state;
}

// Whether the environment asks for the debug output on stderr.
bool EchoToStderr() {
    const char* value = std::getenv("QUORL_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Formats like vsnprintf into a string of whatever length the text needs.
std::string Format(const char* format, va_list args) {
    va_list probe;
    va_copy(probe, args);
    char small[256];
    const int needed = std::vsnprintf(small, sizeof small, format, probe);
    va_end(probe);
    if (needed < 0) return std::string();
    if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

}  // namespace

namespace platform::kernel {

void ResetDebugState() {
    DebugState& s = State();
    std::lock_guard guard(s.lock);
    s.lines.clear();
}

}  // namespace platform::kernel

PLATFORM_API ULONG DbgPrint(const char* format, ...) {
    if (format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    if (EchoToStderr()) std::fwrite(text.data(), 1, text.size(), stderr);
    DebugState& s = State();
    std::lock_guard guard(s.lock);
    s.lines.push_back(std::move(text));
    return 0;
}

// A tracer shows as a non-zero TracerPid in the process status.
PLATFORM_API BOOL IsDebuggerPresent(void) {
    std::ifstream status("/proc/self/status");
    std::string line;
    constexpr std::string_view kTracer = "TracerPid:";
    while (std::getline(status, line)) {
        if (line.compare(0, kTracer.size(), kTracer) != 0) continue;
        return std::strtol(line.c_str() + kTracer.size(), nullptr, 10) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

// Without a tracer a SIGTRAP would end the process, so the break is only raised under one.
PLATFORM_API void DebugBreak(void) {
    if (IsDebuggerPresent()) std::raise(SIGTRAP);
}

namespace qtest {

// The record is returned by reference; tests read it on the thread that printed.
QTEST_API const std::vector<std::string>& DebugLines() { return State().lines; }

QTEST_API void ClearDebugLines() { platform::kernel::ResetDebugState(); }

}  // namespace qtest
