// DrvPrinterEvent: a printer being initialised is made direct; other events do nothing.
#include <gtest/gtest.h>

#include "tests/winnt/ui/ui_library.h"
#include "winspool.h"

namespace {

// Sends events to the library's printer-event entry while the qtest spooler holds the printers and
// records the calls made to it. A test adds a printer, sends an event, then checks the answer, the
// printer's attributes and the number of recorded calls. SetUp clears that shared state and grants
// the right to administer, so a test about refusal has to withdraw the right itself.
class PrinterEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        ASSERT_NE(ui.printerEvent, nullptr);
    }

    // The printer's attributes after the event, and the events the spooler recorded.
    DWORD Attributes(const std::u16string& name) {
        qtest::PrinterEntry entry;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(qtest::FindPrinter(name, &entry));
        return entry.attributes;
    }
    int Count(qtest::EventKind kind) {
        int n = 0;
        for (const qtest::Event& e : qtest::Events()) n += e.kind == kind;
        return n;
    }

    uitest::UiLibrary ui;
};

TEST_F(PrinterEventTest, InitializeMakesThePrinterDirectAndNotQueued) {
    struct Case {
        const char* what;
        DWORD before;
        DWORD after;
        int writes;  // SetPrinterW calls
    };
    // Only the queued and direct bits may change: queued with shared becomes direct with shared. A
    // printer that already has the wanted bits is not written at all.
    const Case cases[] = {
        {"queued", PRINTER_ATTRIBUTE_QUEUED, PRINTER_ATTRIBUTE_DIRECT, 1},
        {"queued and direct", PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_DIRECT, 1},
        {"neither", 0, PRINTER_ATTRIBUTE_DIRECT, 1},
        {"queued, shared", PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_SHARED,
         PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_SHARED, 1},
        {"already direct", PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_DIRECT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the same printer name and counts recorded calls, so nothing of the
        // previous case may remain.
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        qtest::AddPrinter({.name = u"Card A", .attributes = c.before});
        EXPECT_TRUE(ui.printerEvent(const_cast<LPWSTR>(u"Card A"), PRINTER_EVENT_INITIALIZE, 0, 0));
        EXPECT_EQ(Attributes(u"Card A"), c.after);
        EXPECT_EQ(Count(qtest::EventKind::SetPrinter), c.writes);
        // An open without its close would leak a printer handle on each event.
        EXPECT_EQ(Count(qtest::EventKind::OpenPrinter), Count(qtest::EventKind::ClosePrinter));
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

TEST_F(PrinterEventTest, OtherEventsOpenNothing) {
    qtest::AddPrinter({.name = u"Card A", .attributes = PRINTER_ATTRIBUTE_QUEUED});
    for (INT event : {PRINTER_EVENT_CONFIGURATION_CHANGE, PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE,
                      PRINTER_EVENT_ATTRIBUTES_CHANGED, 99}) {
        EXPECT_TRUE(ui.printerEvent(const_cast<LPWSTR>(u"Card A"), event, 0xFFFFFFFF, 0x1234)) << event;
        // The null name shows that these events are answered without looking at the printer.
        EXPECT_TRUE(ui.printerEvent(nullptr, event, 0, 0)) << event;
    }
    EXPECT_EQ(Count(qtest::EventKind::OpenPrinter), 0);
    EXPECT_EQ(Attributes(u"Card A"), DWORD{PRINTER_ATTRIBUTE_QUEUED});
}

TEST_F(PrinterEventTest, FailsOnlyWhenThePrinterCannotBeOpened) {
    // No printer has been added yet, so the open finds nothing under this name.
    EXPECT_FALSE(ui.printerEvent(const_cast<LPWSTR>(u"No such printer"), PRINTER_EVENT_INITIALIZE, 0, 0));
    // Without the right to change the printer the open fails too.
    qtest::AddPrinter({.name = u"Card A", .attributes = PRINTER_ATTRIBUTE_QUEUED});
    // Withdrawn after the printer is added: it exists now, so the failure comes from the missing
    // right alone.
    qtest::SetProcessMayAdminister(false);
    EXPECT_FALSE(ui.printerEvent(const_cast<LPWSTR>(u"Card A"), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(Attributes(u"Card A"), DWORD{PRINTER_ATTRIBUTE_QUEUED});
}

TEST_F(PrinterEventTest, NoMemoryForTheRecordStillSucceedsAndWritesNothing) {
    qtest::AddPrinter({.name = u"Card A", .attributes = PRINTER_ATTRIBUTE_QUEUED});
    qtest::FailAllocationAt(1);
    // The open succeeded, and that alone decides the answer; running out of memory afterwards
    // merely leaves the attributes unwritten.
    EXPECT_TRUE(ui.printerEvent(const_cast<LPWSTR>(u"Card A"), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(Count(qtest::EventKind::SetPrinter), 0);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

}  // namespace
