// events.cpp — the record of spooler calls and the armed write faults.
#include "spooler/events.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::spooler {
namespace {

struct EventState {
    std::mutex lock;
    bool recording = false;
    std::vector<qtest::Event> events;
    // Calls of WritePrinter still to come before the fault; 0 when none is armed.
    int failIn = 0;
    int shortIn = 0;
};

EventState& State() {
    static auto* state = new EventState;
    return *state;
}

// Counts a call down towards its fault; true for the call the fault was armed for.
bool CountDown(int& remaining) {
    if (remaining <= 0) return false;
    return --remaining == 0;
}

}  // namespace

void RecordEvent(qtest::Event event) {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    if (s.recording) s.events.push_back(std::move(event));
}

WriteFault NextWriteFault() {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    const bool fail = CountDown(s.failIn);
    const bool cut = CountDown(s.shortIn);
    if (fail) return WriteFault::Fail;
    if (cut) return WriteFault::Short;
    return WriteFault::None;
}

void ResetEvents() {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    s.recording = true;
    s.events.clear();
    s.failIn = 0;
    s.shortIn = 0;
}

}  // namespace platform::spooler

namespace qtest {

using platform::spooler::State;

QTEST_API void FailWriteAt(int k) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.failIn = k > 0 ? k : 0;
}

QTEST_API void ShortWriteAt(int k) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.shortIn = k > 0 ? k : 0;
}

QTEST_API const std::vector<Event>& Events() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    return s.events;
}

QTEST_API std::vector<std::vector<BYTE>> Writes() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    std::vector<std::vector<BYTE>> writes;
    for (const Event& event : s.events) {
        if (event.kind == EventKind::Write) writes.push_back(event.bytes);
    }
    return writes;
}

QTEST_API std::vector<BYTE> WrittenBytes() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    std::vector<BYTE> bytes;
    for (const Event& event : s.events) {
        if (event.kind != EventKind::Write || !event.ok) continue;
        const std::size_t count = std::min<std::size_t>(event.written, event.bytes.size());
        bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return bytes;
}

QTEST_API void ClearEvents() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.events.clear();
}

}  // namespace qtest
