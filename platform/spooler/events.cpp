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

// The record and the faults, built on first use and kept to the end of the process.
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

// Keeps the event when recording is on.
void RecordEvent(qtest::Event event) {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    if (s.recording) s.events.push_back(std::move(event));
}

// Whether RecordEvent keeps anything.
bool Recording() {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    return s.recording;
}

// Counts every armed fault down by one call; a failure wins over a short write.
WriteFault NextWriteFault() {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    const bool fail = CountDown(s.failIn);
    const bool cut = CountDown(s.shortIn);
    if (fail) return WriteFault::Fail;
    if (cut) return WriteFault::Short;
    return WriteFault::None;
}

// Empty record, no faults armed, recording on.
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

// Arms (k > 0) or disarms the failed write; a new call replaces the armed one.
QTEST_API void FailWriteAt(int k) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.failIn = k > 0 ? k : 0;
}

// Arms (k > 0) or disarms the short write; a new call replaces the armed one.
QTEST_API void ShortWriteAt(int k) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.shortIn = k > 0 ? k : 0;
}

// The events in call order; read it while no other thread calls the spooler.
QTEST_API const std::vector<Event>& Events() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    return s.events;
}

// The bytes each WritePrinter asked to write.
QTEST_API std::vector<std::vector<BYTE>> Writes() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    std::vector<std::vector<BYTE>> writes;
    for (const Event& event : s.events) {
        if (event.kind == EventKind::Write) writes.push_back(event.bytes);
    }
    return writes;
}

// The bytes each successful WritePrinter reported as written, run together.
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

// Forgets the events; the armed faults stay.
QTEST_API void ClearEvents() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.events.clear();
}

}  // namespace qtest
