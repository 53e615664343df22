// events.h — the spooler's record of what its callers did (for the test hooks) and the
// write faults the tests arm.
#pragma once

#include "qtesthooks.h"

namespace platform::spooler {

// Adds an event to the record. Recording starts with the first qtest::Reset(): a program
// that never resets keeps no record, so a long print run does not pile up its bytes here.
// qtest::KeepEvents(false) stops it too.
void RecordEvent(qtest::Event event);
// True while events are kept, so that a caller can skip building one.
bool Recording();

enum class WriteFault { None, Fail, Short };
// Counts one WritePrinter call and tells which fault, if any, is due for it.
WriteFault NextWriteFault();

// Clears the record and the faults and turns recording on, events kept (part of qtest::Reset()).
void ResetEvents();

}  // namespace platform::spooler
