// events.cpp — the record of spooler calls and the armed write faults.
#include "spooler/events.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform::spooler {
namespace {

struct EventState {
    std::mutex lock;  // guards the events and the two switches
    bool recording = false;
    bool keep = true;
    // recording && keep, read by every call without the lock.
    std::atomic<bool> keeping{false};
    std::vector<qtest::Event> events;
    // Calls of WritePrinter still to come before the fault; 0 when none is armed. Counted
    // down without the lock, so that a write pays no lock for faults nobody armed.
    std::atomic<int> failIn{0};
    std::atomic<int> shortIn{0};
};

// The record and the faults, built on first use and kept to the end of the process.
EventState& State() {
    static auto* state = new EventState;
    return *state;
}

// Counts a call down towards its fault; true for the call the fault was armed for.
bool CountDown(std::atomic<int>& remaining) {
    int value = remaining.load(std::memory_order_relaxed);
    while (value > 0) {
        if (remaining.compare_exchange_weak(value, value - 1, std::memory_order_relaxed)) return value == 1;
    }
    return false;
}

// Sets the switches together with the flag that mirrors them. Caller holds the lock.
void SetSwitchesLocked(EventState& s, bool recording, bool keep) {
    s.recording = recording;
    s.keep = keep;
    s.keeping.store(recording && keep, std::memory_order_relaxed);
}

}  // namespace

// Keeps the event when recording is on and events are kept.
void RecordEvent(qtest::Event event) {
    EventState& s = State();
    if (!s.keeping.load(std::memory_order_relaxed)) return;  // spares the lock
    std::lock_guard guard(s.lock);
    if (s.recording && s.keep) s.events.push_back(std::move(event));
}

// Whether RecordEvent keeps anything.
bool Recording() { return State().keeping.load(std::memory_order_relaxed); }

// Counts every armed fault down by one call; a failure wins over a short write.
WriteFault NextWriteFault() {
    EventState& s = State();
    const bool fail = CountDown(s.failIn);
    const bool cut = CountDown(s.shortIn);
    if (fail) return WriteFault::Fail;
    if (cut) return WriteFault::Short;
    return WriteFault::None;
}

// Empty record, no faults armed, recording on, events kept.
void ResetEvents() {
    EventState& s = State();
    std::lock_guard guard(s.lock);
    SetSwitchesLocked(s, true, true);
    s.events.clear();
    s.failIn = 0;
    s.shortIn = 0;
}

}  // namespace platform::spooler

namespace qtest {

using platform::spooler::State;

// Arms (k > 0) or disarms the failed write; a new call replaces the armed one.
QTEST_API void FailWriteAt(int k) { State().failIn = k > 0 ? k : 0; }

// Arms (k > 0) or disarms the short write; a new call replaces the armed one.
QTEST_API void ShortWriteAt(int k) { State().shortIn = k > 0 ? k : 0; }

// Turns keeping events on or off; the events kept so far stay.
QTEST_API void KeepEvents(bool keep) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    platform::spooler::SetSwitchesLocked(s, s.recording, keep);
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
