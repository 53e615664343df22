// Who may open a printer for what, changing printers through SetPrinterW, and the thread
// identity that RevertToPrinterSelf and ImpersonatePrinterClient switch.
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"
#include "winsplp.h"

namespace {

using spoolertest::Printer;
using spoolertest::SpoolerTest;

// Checks the spooler calls against one stored printer, "Card A", which starts with only the queued
// attribute. A test first settles who is asking, through the process permission or the thread's
// identity, then opens a handle, makes the call and compares its result and last error with the
// stored entry or the recorded events. The store, the event list, the process permission and the
// tokens are state outside the fixture, so tests clear the events before counting them and give
// tokens back on the thread that took them. The identity tests at the end leave printers aside and
// follow the tokens alone.
class AccessTest : public SpoolerTest {
protected:
    // The entry names no driver, yet the level 2 test below reads MV7 back, so that name is a
    // default and not something set here.
    void SetUp() override {
        SpoolerTest::SetUp();
        qtest::PrinterEntry card;
        card.name = u"Card A";
        card.port = u"/dev/usb/lp0";
        card.attributes = PRINTER_ATTRIBUTE_QUEUED;
        qtest::AddPrinter(card);
    }

    // Asks the store by name instead of going through a handle, so a wrong answer from GetPrinterW
    // cannot hide a wrong stored value.
    static DWORD StoredAttributes() {
        qtest::PrinterEntry wanted;
        EXPECT_TRUE(qtest::FindPrinter(u"Card A", &wanted));
        return wanted.attributes;
    }

    // Reads the level-5 record the way the drivers do: size first, then the record.
    static std::vector<BYTE> ReadInfo5(HANDLE printer) {
        DWORD needed = 0;
        // Expected to fail, so its result is not checked; it is called only to fill in needed.
        GetPrinterW(printer, 5, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetPrinterW(printer, 5, buffer.data(), needed, &needed)) << GetLastError();
        // The strings of the record lie inside this buffer. Returning the vector keeps its
        // allocation, so pointers such as pPortName hold for as long as the caller keeps the
        // vector.
        return buffer;
    }
};

struct AccessCase {
    const char* name;
    ACCESS_MASK access;  // 0: no defaults
    // Brackets the open with RevertToPrinterSelf and ImpersonatePrinterClient.
    bool asSpooler;
    bool processMayAdminister;
    DWORD error;  // ERROR_SUCCESS: opened
};

class OpenAccessTest : public AccessTest, public ::testing::WithParamInterface<AccessCase> {};

// Sets up the caller's rights, opens once, then compares the wrapper's result with the first
// recorded event, which must tell the same story for granted and refused opens.
TEST_P(OpenAccessTest, GrantsAdministerOnlyToTheSpoolerOrAnAdministeringProcess) {
    const AccessCase& c = GetParam();
    qtest::SetProcessMayAdminister(c.processMayAdminister);
    // Must come before the open, since access is decided there. A null token means there is no
    // identity to give back.
    HANDLE token = c.asSpooler ? RevertToPrinterSelf() : nullptr;

    Printer printer(u"Card A", c.access);
    EXPECT_EQ(printer.error(), c.error);
    EXPECT_EQ(printer.ok(), c.error == ERROR_SUCCESS);
    // Given back before the ASSERT below, which would leave the test early and keep the thread
    // running as the spooler.
    if (token != nullptr) {
        EXPECT_TRUE(ImpersonatePrinterClient(token));
    }

    // Calling front() on an empty list is undefined, so an empty list has to end the test here.
    ASSERT_FALSE(qtest::Events().empty());
    const qtest::Event& open = qtest::Events().front();
    EXPECT_EQ(open.kind, qtest::EventKind::OpenPrinter);
    EXPECT_EQ(open.printer, u"Card A");
    // A refused open records the mask too: AllAccessDenied expects PRINTER_ALL_ACCESS as the level
    // together with a false ok.
    EXPECT_EQ(open.level, c.access) << "the access asked for is recorded";
    EXPECT_EQ(open.ok, c.error == ERROR_SUCCESS ? TRUE : FALSE);
}

// PRINTER_ALL_ACCESS is asked for three times: with neither right it is refused, and either the
// spooler's identity or the process permission alone is enough to grant it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAccessTest,
    ::testing::Values(AccessCase{"NoDefaultsUses", 0, false, false, ERROR_SUCCESS},
                      AccessCase{"UseForAnyone", PRINTER_ACCESS_USE, false, false, ERROR_SUCCESS},
                      AccessCase{"AllAccessDenied", PRINTER_ALL_ACCESS, false, false, ERROR_ACCESS_DENIED},
                      AccessCase{"AdministerDenied", PRINTER_ACCESS_ADMINISTER, false, false, ERROR_ACCESS_DENIED},
                      AccessCase{"AllAccessAsSpooler", PRINTER_ALL_ACCESS, true, false, ERROR_SUCCESS},
                      AccessCase{"AllAccessToAdministeringProcess", PRINTER_ALL_ACCESS, false, true, ERROR_SUCCESS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessTest, OpenUnknownPrinter_FailsAndClearsTheHandle) {
    // Starts as a non-null value so that the null afterwards can only come from the failed call.
    HANDLE handle = reinterpret_cast<HANDLE>(0xdeadbeef);
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(std::u16string(u"Card B").data(), &handle, nullptr));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
    EXPECT_EQ(handle, nullptr);
}

// The drivers' attribute fix: read level 5, set DIRECT, clear QUEUED, write it back.
TEST_F(AccessTest, SetPrinterLevel5_PersistsAttributesAndIsRecorded) {
    // Has to precede the open; without it PRINTER_ALL_ACCESS is refused.
    qtest::SetProcessMayAdminister(true);
    Printer printer(u"Card A", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(printer.ok()) << printer.error();
    std::vector<BYTE> buffer = ReadInfo5(printer.get());
    PRINTER_INFO_5W info;
    // Copies the record but not its strings, which still lie in buffer; buffer must therefore
    // outlive the SetPrinterW call.
    std::memcpy(&info, buffer.data(), sizeof info);
    // Only QUEUED was stored, so clearing it and adding DIRECT leaves exactly DIRECT, which the
    // checks below compare for equality.
    info.Attributes = (info.Attributes & ~DWORD{PRINTER_ATTRIBUTE_QUEUED}) | PRINTER_ATTRIBUTE_DIRECT;
    // Drops what the open and the reads recorded, so the single event expected below is the change
    // itself.
    qtest::ClearEvents();

    ASSERT_TRUE(SetPrinterW(printer.get(), 5, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();

    EXPECT_EQ(StoredAttributes(), DWORD{PRINTER_ATTRIBUTE_DIRECT});
    std::vector<BYTE> reread = ReadInfo5(printer.get());
    PRINTER_INFO_5W after;
    std::memcpy(&after, reread.data(), sizeof after);
    EXPECT_EQ(after.Attributes, DWORD{PRINTER_ATTRIBUTE_DIRECT});
    EXPECT_EQ(std::u16string(after.pPortName), u"/dev/usb/lp0") << "the port stays";

    ASSERT_EQ(qtest::Events().size(), 1u);
    const qtest::Event& set = qtest::Events()[0];
    EXPECT_EQ(set.kind, qtest::EventKind::SetPrinter);
    EXPECT_EQ(set.level, 5u);
    EXPECT_TRUE(set.ok);
    // The event holds the bare record without its strings. The size is asserted first because the
    // copy below reads that many bytes.
    ASSERT_EQ(set.bytes.size(), sizeof(PRINTER_INFO_5W));
    PRINTER_INFO_5W recorded;
    std::memcpy(&recorded, set.bytes.data(), sizeof recorded);
    EXPECT_EQ(recorded.Attributes, DWORD{PRINTER_ATTRIBUTE_DIRECT});
}

TEST_F(AccessTest, SetPrinterLevel2_StoresDevmodeAndPort) {
    qtest::SetProcessMayAdminister(true);
    Printer printer(u"Card A", PRINTER_ALL_ACCESS);
    // The length must agree with the two fields written below: 220 for dmSize plus 10 for
    // dmDriverExtra makes 230. The non-zero filler makes a lost or cleared byte show in the final
    // comparison.
    std::vector<BYTE> devmode(230, 0x5A);
    const WORD size = 220;
    const WORD extra = 10;
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
    std::u16string port = u"FILE:/tmp/out.prn";
    // Members left null, such as the driver name, ask for no change, which the driver check below
    // relies on.
    PRINTER_INFO_2W info{};
    info.pPortName = port.data();
    info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    info.Attributes = PRINTER_ATTRIBUTE_DIRECT;

    ASSERT_TRUE(SetPrinterW(printer.get(), 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();

    qtest::PrinterEntry wanted;
    ASSERT_TRUE(qtest::FindPrinter(u"Card A", &wanted));
    EXPECT_EQ(wanted.port, port);
    EXPECT_EQ(wanted.driverName, u"MV7") << "no driver given: the driver stays";
    EXPECT_EQ(qtest::Hex(wanted.devmode), qtest::Hex(devmode));
}

// Refusals leave the stored printer as it was and are recorded as failed.
TEST_F(AccessTest, SetPrinter_RefusedCallsChangeNothing) {
    qtest::SetProcessMayAdminister(true);
    // The rows below other than the first use this handle, so they are refused for their own
    // reason and not for lack of access.
    Printer admin(u"Card A", PRINTER_ALL_ACCESS);
    Printer user(u"Card A", PRINTER_ACCESS_USE);
    PRINTER_INFO_5W info{};
    info.Attributes = PRINTER_ATTRIBUTE_DIRECT;
    std::vector<BYTE> shortDevmode(100, 0);
    // The buffer really has 100 bytes, so it is the declared size of 40 that gets the record
    // refused.
    const WORD tooSmall = 40;
    std::memcpy(shortDevmode.data() + offsetof(DEVMODEW, dmSize), &tooSmall, sizeof tooSmall);
    PRINTER_INFO_2W info2{};
    info2.pDevMode = reinterpret_cast<DEVMODEW*>(shortDevmode.data());
    std::u16string otherName = u"Card B";
    PRINTER_INFO_5W renamed{};
    renamed.pPrinterName = otherName.data();

    struct Case {
        const char* what;
        HANDLE handle;
        DWORD level;
        // Untyped because the rows mix level 5 and level 2 records.
        void* info;
        DWORD command;
        DWORD error;
    };
    const Case cases[] = {
        {"a handle opened for use", user.get(), 5, &info, 0, ERROR_ACCESS_DENIED},
        {"level 1", admin.get(), 1, &info, 0, ERROR_INVALID_LEVEL},
        {"no record", admin.get(), 5, nullptr, 0, ERROR_INVALID_PARAMETER},
        {"a command", admin.get(), 5, &info, 1, ERROR_NOT_SUPPORTED},
        {"a device mode smaller than its fields", admin.get(), 2, &info2, 0, ERROR_INVALID_PARAMETER},
        {"another printer's name", admin.get(), 5, &renamed, 0, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that the one event counted below belongs to this call; the last
        // error is reset for the same reason.
        qtest::ClearEvents();
        SetLastError(0);
        EXPECT_FALSE(SetPrinterW(c.handle, c.level, static_cast<LPBYTE>(c.info), c.command)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        // The three records carry either DIRECT or no attributes, so applying one of them even in
        // part would replace QUEUED and show here.
        EXPECT_EQ(StoredAttributes(), DWORD{PRINTER_ATTRIBUTE_QUEUED}) << c.what;
        ASSERT_EQ(qtest::Events().size(), 1u) << c.what;
        EXPECT_FALSE(qtest::Events()[0].ok) << c.what;
    }
}

// Access is settled when the printer is opened: a handle opened as the spooler keeps its
// rights after the thread is the client again.
TEST_F(AccessTest, AdministerHandleOpenedAsSpoolerOutlivesTheRevert) {
    // The process permission is not granted in this test, which leaves the thread's identity as
    // the only source of full access.
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    Printer printer(u"Card A", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(ImpersonatePrinterClient(token));
    ASSERT_TRUE(printer.ok()) << printer.error();
    PRINTER_INFO_5W info{};
    info.Attributes = PRINTER_ATTRIBUTE_DIRECT;
    EXPECT_TRUE(SetPrinterW(printer.get(), 5, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    EXPECT_EQ(StoredAttributes(), DWORD{PRINTER_ATTRIBUTE_DIRECT});

    // The same request is now refused, which shows that the identity was really given back and
    // that the first handle works on the rights it got when opened.
    Printer later(u"Card A", PRINTER_ALL_ACCESS);
    EXPECT_EQ(later.error(), DWORD{ERROR_ACCESS_DENIED}) << "the client alone is not granted full access";
}

TEST_F(AccessTest, AddAndDeletePrinter_NeedAdministerRights) {
    // The record takes writable pointers, so the names are kept in strings that outlive the
    // AddPrinterW calls.
    std::u16string name = u"Card B";
    std::u16string driver = u"MV7";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();

    SetLastError(0);
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_FALSE(qtest::FindPrinter(name, nullptr));

    qtest::SetProcessMayAdminister(true);
    {
        Printer added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
        ASSERT_TRUE(added.ok()) << GetLastError();
        EXPECT_TRUE(qtest::FindPrinter(name, nullptr));
        SetLastError(0);
        // The permission is granted by now, so the refusal comes from the name being taken.
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_PRINTER_ALREADY_EXISTS});
    }

    // The process may administer at this point, yet DeletePrinter is refused: what counts is the
    // access this handle asked for.
    Printer user(name, PRINTER_ACCESS_USE);
    SetLastError(0);
    EXPECT_FALSE(DeletePrinter(user.get()));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    Printer admin(name, PRINTER_ALL_ACCESS);
    EXPECT_TRUE(DeletePrinter(admin.get())) << GetLastError();
    EXPECT_FALSE(qtest::FindPrinter(name, nullptr));
    DWORD needed = 0;
    SetLastError(0);
    // The handle is still recognised, so the error speaks of a missing printer name and not of an
    // invalid handle.
    EXPECT_FALSE(GetPrinterW(admin.get(), 5, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME}) << "the handle outlives its printer";
}

// ---- Identity ----

TEST_F(AccessTest, RevertNestsAndEachImpersonateGivesBackItsOwnIdentity) {
    EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
    HANDLE outer = RevertToPrinterSelf();
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(qtest::ThreadRunsAsSpooler());
    HANDLE inner = RevertToPrinterSelf();
    ASSERT_NE(inner, nullptr);
    // Two reverts on one thread need separate tokens, because each one stands for the identity
    // held just before it was taken.
    EXPECT_NE(inner, outer);
    EXPECT_EQ(qtest::OutstandingTokens(), 2);

    // Tokens go back in reverse order. The inner one restores the spooler, the outer one the
    // client, and the outstanding count falls from 2 to 1 to 0.
    EXPECT_TRUE(ImpersonatePrinterClient(inner));
    EXPECT_TRUE(qtest::ThreadRunsAsSpooler()) << "the inner token was taken while already the spooler";
    EXPECT_EQ(qtest::OutstandingTokens(), 1);
    EXPECT_TRUE(ImpersonatePrinterClient(outer));
    EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
    EXPECT_EQ(qtest::OutstandingTokens(), 0);

    SetLastError(0);
    EXPECT_FALSE(ImpersonatePrinterClient(outer)) << "a token is given back once";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_FALSE(ImpersonatePrinterClient(nullptr));
}

TEST_F(AccessTest, IdentityBelongsToTheThread) {
    HANDLE token = RevertToPrinterSelf();
    // Starts as true so that the check passes only if the other thread ran and stored false. The
    // join makes that write visible here.
    bool otherThreadIsSpooler = true;
    std::thread([&] { otherThreadIsSpooler = qtest::ThreadRunsAsSpooler(); }).join();
    EXPECT_FALSE(otherThreadIsSpooler);
    EXPECT_TRUE(qtest::ThreadRunsAsSpooler());
    EXPECT_TRUE(ImpersonatePrinterClient(token));
}

TEST_F(AccessTest, ResetReturnsEveryThreadToTheClientAndDropsTokens) {
    std::promise<void> reverted;
    std::promise<void> resetDone;
    // Must start at once: a deferred task would not run before get(), and the wait for reverted
    // below would block forever.
    std::future<bool> otherIsSpooler = std::async(std::launch::async, [&] {
        // The token is dropped on purpose; it stays outstanding until the reset clears it.
        RevertToPrinterSelf();
        reverted.set_value();
        resetDone.get_future().wait();
        return qtest::ThreadRunsAsSpooler();
    });
    HANDLE token = RevertToPrinterSelf();
    ASSERT_NE(token, nullptr);
    // Without this wait the other thread might not have reverted yet, and the count of one token
    // per thread would be unreliable.
    reverted.get_future().wait();
    EXPECT_EQ(qtest::OutstandingTokens(), 2);

    qtest::Reset();
    // Released only after the reset, so the other thread looks at its identity when the reset is
    // complete.
    resetDone.set_value();

    EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
    EXPECT_FALSE(otherIsSpooler.get()) << "the other thread still runs as the spooler";
    EXPECT_EQ(qtest::OutstandingTokens(), 0);
    EXPECT_FALSE(ImpersonatePrinterClient(token));
}

}  // namespace
