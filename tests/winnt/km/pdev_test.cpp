// The PDEV's life: making it from an untrusted device mode, the printer attribute fix,
// identity, allocation failures, reset, destruction and the validity check of every
// entry point.
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "enghost.h"
#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

using kmtest::CardPrinter;
using kmtest::EngineSession;
using kmtest::GraphicsDriverTest;
using kmtest::LastDebugLines;
using kmtest::MakeDevmode;
using kmtest::OpenPrinterHandles;
using kmtest::kPrinterName;

// Tests how a PDEV is made, reset, destroyed and recognised as invalid. PdevTest calls the entry
// points directly with its own printer handle and output buffers; the tests on GraphicsDriverTest
// go through EngineSession, which adds the device and, after Open, a surface. Both cast the handle
// back to PDEV to look inside the record. Leaks are read from qtest's global counts of
// allocations, tokens and printer handles, which SetUp resets, so a PDEV must be disabled before
// those counts are compared.
PDEV* Of(DHPDEV handle) { return reinterpret_cast<PDEV*>(handle); }

// The engine's printer handle and DrvEnablePDEV called as the engine calls it.
class PdevTest : public GraphicsDriverTest {
protected:
    void SetUp() override {
        // The base goes first: it resets the platform and adds the printer "Card" that is opened
        // next.
        GraphicsDriverTest::SetUp();
        ASSERT_TRUE(OpenPrinterW(name_, &printer_, nullptr));
    }
    // This handle belongs to the test in the engine's role. DrvDisablePDEV must leave it open,
    // which is why the tests expect one open handle after it.
    void TearDown() override { ClosePrinter(printer_); }

    DHPDEV Enable(const DEVMODEW* devmode, const char16_t* logAddress = kPrinterName,
                  const char16_t* deviceName = kPrinterName) {
        // The driver takes writable strings, so both names are copied. The copies die when Enable
        // returns, which means a PDEV must not keep these pointers.
        std::u16string log = logAddress, device = deviceName;
        return DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), log.data(), 0, nullptr, sizeof gdi_,
                             reinterpret_cast<ULONG*>(&gdi_), sizeof dev_, &dev_, nullptr, device.data(), printer_);
    }

    // Four letters and the terminator, in a writable array because OpenPrinterW takes a non-const
    // string.
    WCHAR name_[5] = u"Card";
    HANDLE printer_ = nullptr;
    GDIINFO gdi_{};
    DEVINFO dev_{};
};

TEST_F(PdevTest, EnablePDEV_TakesTheCallersSettingsOverTheDefaults) {
    // Portrait is the telling value here: without a caller's device mode the driver chooses
    // landscape, so a lost setting would show in the orientation and in the swapped surface size.
    DriverDevmode caller = MakeDevmode({.orientation = DMORIENT_PORTRAIT, .copies = 3, .flip180 = 1});
    caller.priv.printheadId = 103;  // the driver always uses its own printhead
    const DHPDEV handle = Enable(&caller.dm);
    ASSERT_NE(handle, nullptr);
    const PDEV& pdev = *Of(handle);
    EXPECT_TRUE(IsValidPdev(&pdev));
    // Compared as bytes in memory, which also fixes the order in which the signature is stored.
    EXPECT_EQ(std::memcmp(&pdev.headSignature, "UeVX", 4), 0);
    EXPECT_EQ(pdev.hPrinter, printer_);
    EXPECT_EQ(pdev.pageCount, 0u);
    EXPECT_EQ(pdev.hsurf, nullptr);
    EXPECT_EQ(pdev.devmode->dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(pdev.devmode->dm.dmCopies, 3);
    EXPECT_EQ(pdev.devmode->priv.flip180, 1);
    EXPECT_EQ(pdev.devmode->priv.printheadId, 101);
    EXPECT_EQ(pdev.surfaceWidth, 560);
    EXPECT_EQ(pdev.surfaceHeight, 982);
    ASSERT_NE(pdev.printerInfo2, nullptr);
    EXPECT_EQ(std::u16string(pdev.printerInfo2->pPrinterName), u"Card");
    EXPECT_EQ(pdev.hDitherModule, nullptr);  // no plug-in beside the test program
    EXPECT_EQ(pdev.pfnPrepareGraphic, nullptr);
    EXPECT_EQ(qtest::DebugLines().front(), "DrvEnablePDEV entered...\n");
    DrvDisablePDEV(handle);
}

TEST_F(PdevTest, EnablePDEV_WithoutCallerDevmodeUsesTheLandscapeDefaults) {
    const DHPDEV handle = Enable(nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Of(handle)->devmode->dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Of(handle)->surfaceWidth, 982);
    EXPECT_EQ(Of(handle)->surfaceHeight, 560);
    DrvDisablePDEV(handle);
}

TEST_F(PdevTest, EnablePDEV_ClearsEveryFillPatternAndGivesTheIdentityBack) {
    // The driver is told of five patterns but the array has six. The sixth keeps its 0xAB bytes
    // and shows that clearing stops at the given count.
    HSURF patterns[6];
    std::memset(patterns, 0xAB, sizeof patterns);
    std::u16string name = kPrinterName;
    const DHPDEV handle = DrvEnablePDEV(nullptr, name.data(), 5, patterns, 0, nullptr, 0, nullptr, nullptr,
                                        name.data(), printer_);
    ASSERT_NE(handle, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(patterns[i], nullptr) << i;
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(patterns[5]), static_cast<ULONG_PTR>(0xABABABABABABABABull));
    // Without engine buffers there is no device description and no palette.
    EXPECT_EQ(Of(handle)->hpalDefault, nullptr);
    // On return the thread must have its own identity back and no token may be left open.
    EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
    EXPECT_EQ(qtest::OutstandingTokens(), 0);
    DrvDisablePDEV(handle);
}

// The queued bit must go, the direct bit must be set and the other bits must survive: queued and
// local, 0x41, becomes direct and local, 0x42. A printer that is already direct and not queued
// must not be written at all.
TEST_F(GraphicsDriverTest, EnablePDEV_MakesAQueuedPrinterPrintDirectly) {
    const struct {
        DWORD before;
        DWORD after;
        int writes;
    } cases[] = {
        {PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_LOCAL, 1},
        {PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_DIRECT, 1},
        {0, PRINTER_ATTRIBUTE_DIRECT, 1},
        {PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_SHARED, PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_SHARED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << c.before);
        // Each case starts afresh, so the printer and the events of the previous case can't enter
        // its counts.
        qtest::Reset();
        qtest::PrinterEntry printer = CardPrinter();
        printer.attributes = c.before;
        qtest::AddPrinter(printer);
        {
            // The session ends with this block, before the handles are counted. The count must
            // then be zero, as the session's own printer handle is closed too.
            EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
            ASSERT_TRUE(session.EnablePdev(nullptr));
            qtest::PrinterEntry stored;
            ASSERT_TRUE(qtest::FindPrinter(kPrinterName, &stored));
            EXPECT_EQ(stored.attributes, c.after);
            int writes = 0;
            for (const qtest::Event& event : qtest::Events()) {
                if (event.kind != qtest::EventKind::SetPrinter) continue;
                ++writes;
                // Level 5 is the small printer record that carries the attributes, so the change
                // doesn't rewrite the rest of the printer's settings.
                EXPECT_EQ(event.level, 5u);
                EXPECT_TRUE(event.ok);
            }
            EXPECT_EQ(writes, c.writes);
            EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
            EXPECT_EQ(qtest::OutstandingTokens(), 0);
        }
        EXPECT_EQ(OpenPrinterHandles(), 0);
    }
}

TEST_F(PdevTest, EnablePDEV_OpensTheSecondHandleByDeviceNameWhenTheLogAddressFails) {
    const DHPDEV handle = Enable(nullptr, u"NoSuchPrinter", kPrinterName);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(Of(handle)->hAdminPrinter, nullptr);
    std::vector<std::pair<std::u16string, BOOL>> fullAccess;
    for (const qtest::Event& event : qtest::Events()) {
        // The access filter leaves out the fixture's own open, which asked for no particular
        // access. What remains is the driver's two attempts in order: the log address, then the
        // device name.
        if (event.kind == qtest::EventKind::OpenPrinter && event.level == PRINTER_ALL_ACCESS) {
            fullAccess.emplace_back(event.printer, event.ok);
        }
    }
    EXPECT_EQ(fullAccess, (std::vector<std::pair<std::u16string, BOOL>>{{u"NoSuchPrinter", FALSE}, {u"Card", TRUE}}));
    DrvDisablePDEV(handle);
    EXPECT_EQ(OpenPrinterHandles(), 1);  // only the engine's own handle is left
}

TEST_F(PdevTest, EnablePDEV_LeavesAPrinterItCannotOpenAsItIs) {
    // A queued printer that neither name refers to. It must stay queued, and the PDEV must still
    // be made, just without an administrative handle.
    qtest::PrinterEntry queued = CardPrinter(u"Queued");
    queued.attributes = PRINTER_ATTRIBUTE_QUEUED;
    qtest::AddPrinter(queued);
    const DHPDEV handle = Enable(nullptr, u"Nobody", u"Nobody either");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Of(handle)->hAdminPrinter, nullptr);
    qtest::PrinterEntry stored;
    ASSERT_TRUE(qtest::FindPrinter(u"Queued", &stored));
    EXPECT_EQ(stored.attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED));
    DrvDisablePDEV(handle);
}

// The first two blocks DrvEnablePDEV takes are the PDEV and its device mode; every later
// one is optional and its failure still makes a PDEV.
TEST_F(PdevTest, EnablePDEV_EveryAllocationFailingInTurnLeaksNothing) {
    const DriverDevmode caller = MakeDevmode({.orientation = DMORIENT_LANDSCAPE});
    const int before = qtest::AllocationCount();
    // A trial run without failures counts the allocations. At least three are needed so that the
    // loop reaches one of the optional blocks after the first two.
    DrvDisablePDEV(Enable(&caller.dm));
    const int taken = qtest::AllocationCount() - before;
    ASSERT_GE(taken, 3);

    // The last round asks for a failure beyond the counted allocations, so it should behave like
    // an ordinary call. With 5 counted, rounds 1 and 2 give no PDEV, 3 to 5 give one despite the
    // failure, and 6 runs undisturbed.
    for (int k = 1; k <= taken + 1; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << taken);
        qtest::ClearDebugLines();
        qtest::FailAllocationAt(k);
        const DHPDEV handle = Enable(&caller.dm);
        EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
        EXPECT_EQ(qtest::OutstandingTokens(), 0);
        if (k <= 2) {
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{"\tEngAllocMem failed\n"});
        } else {
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(IsValidPdev(Of(handle)));
        }
        if (handle != nullptr) DrvDisablePDEV(handle);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
        // One handle is the fixture's own, so a second would be one the driver left open in this
        // round.
        EXPECT_EQ(OpenPrinterHandles(), 1);
    }
}

// Device modes reach the driver only after the engine's own check; within what that check
// lets through, no size or content may make the driver read or write outside the caller's
// bytes (the sanitizer build proves it) or leave the PDEV with a device mode it cannot use.
TEST_F(PdevTest, EnablePDEV_TakesEveryCheckedDevmodeSizeWithRandomContents) {
    // The fixed seed repeats the same bytes on each run, so a failing size can be reproduced.
    std::mt19937 random(0x5EED);
    int count = 0;
    // The sizes run from well below to well above the 220 bytes of a full DEVMODEW, and the extra
    // bytes on both sides of the driver's own 20. That makes 225 times 65, or 14625, device modes.
    for (WORD size = 76; size <= 300; ++size) {
        for (WORD extra = 0; extra <= 64; ++extra) {
            const size_t total = size + extra;
            // Allocated at exactly the declared length, so that reading even one byte past the end
            // leaves the block and the sanitizer can see it.
            std::unique_ptr<BYTE[]> bytes(new BYTE[total]);
            for (size_t i = 0; i < total; ++i) bytes[i] = static_cast<BYTE>(random());
            // The two length fields are put back over the random bytes, since they must match the
            // block for the engine's check to accept it. Even the smallest size has room for both.
            std::memcpy(bytes.get() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
            std::memcpy(bytes.get() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
            const auto* devmode = reinterpret_cast<const DEVMODEW*>(bytes.get());
            ASSERT_TRUE(EngHostCheckDevmode(devmode, total)) << "dmSize " << size << " dmDriverExtra " << extra;

            const DHPDEV handle = Enable(devmode);
            ASSERT_NE(handle, nullptr) << "dmSize " << size << " dmDriverExtra " << extra;
            const PDEV& pdev = *Of(handle);
            // The random bytes may hold any orientation. The PDEV must end up with one of the two
            // valid ones and a surface size that agrees with it.
            const SHORT orientation = pdev.devmode->dm.dmOrientation;
            ASSERT_TRUE(orientation == DMORIENT_PORTRAIT || orientation == DMORIENT_LANDSCAPE)
                << "dmSize " << size << " dmDriverExtra " << extra << " orientation " << orientation;
            const bool portrait = orientation == DMORIENT_PORTRAIT;
            ASSERT_EQ(pdev.surfaceWidth, portrait ? 560 : 982) << "dmSize " << size << " dmDriverExtra " << extra;
            ASSERT_EQ(pdev.surfaceHeight, portrait ? 982 : 560) << "dmSize " << size << " dmDriverExtra " << extra;
            ASSERT_EQ(pdev.devmode->priv.printheadId, 101);
            // Random copies may be zero or negative; the driver must have replaced such a count.
            ASSERT_GE(pdev.devmode->dm.dmCopies, 1);
            DrvDisablePDEV(handle);
            // The records would otherwise grow through all the rounds. Clearing the events also
            // spoils the balance of OpenPrinterHandles, so this test ends by checking allocations
            // alone.
            if (++count % 512 == 0) {
                qtest::ClearDebugLines();
                qtest::ClearEvents();
            }
        }
    }
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(GraphicsDriverTest, ResetPDEV_CarriesOnlyThePageCounter) {
    EngineSession before(&DrvEnableDriver, &DrvDisableDriver);
    EngineSession after(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(before.EnablePdev(nullptr));
    ASSERT_TRUE(after.EnablePdev(nullptr));
    Of(before.pdev())->pageCount = 7;
    PDEV expected;
    // The expected record is the new PDEV byte for byte with just the counter changed. Copying
    // with memcpy takes any padding along, so the memcmp below can cover the whole structure.
    std::memcpy(&expected, Of(after.pdev()), sizeof expected);
    expected.pageCount = 7;

    EXPECT_TRUE(DrvResetPDEV(before.pdev(), after.pdev()));
    EXPECT_EQ(Of(after.pdev())->pageCount, 7u);
    EXPECT_EQ(std::memcmp(Of(after.pdev()), &expected, sizeof expected), 0);
    // The old PDEV must remain intact after the reset, as its session still has to disable it.
    EXPECT_EQ(Of(before.pdev())->pageCount, 7u);
}

TEST_F(GraphicsDriverTest, DisablePDEV_GivesBackAllItOwnsButNotTheEnginesPrinter) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.Open(kmtest::kMono));
    ASSERT_NE(Of(session.pdev())->hAdminPrinter, nullptr);
    // Shows that the count does rise while the PDEV exists, so the zero after Close means
    // something.
    EXPECT_GT(qtest::OutstandingAllocations(), 0);
    // The engine's handle and the one the PDEV opened for itself.
    EXPECT_EQ(OpenPrinterHandles(), 2);

    session.Close();
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    EXPECT_EQ(OpenPrinterHandles(), 1);
    DWORD written = 0;
    BYTE byte = 0;
    DOC_INFO_1W doc = {nullptr, nullptr, nullptr};
    // A document and a write prove that the engine's handle still works, not just that no close
    // was recorded. The job is started past the session, which doesn't know of it, so it has to be
    // ended here.
    ASSERT_NE(StartDocPrinterW(session.printer(), 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_TRUE(WritePrinter(session.printer(), &byte, 1, &written));
    EndDocPrinter(session.printer());
}

// A record that DrvDisablePDEV has cleared, or that lost one of its signatures: every
// entry point that checks the PDEV must refuse it without touching what it points to.
TEST_F(GraphicsDriverTest, EveryEntryPointRefusesAnInvalidPdev) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.Open(kmtest::kMono));
    PDEV& live = *Of(session.pdev());

    const struct {
        const char* name;
        DWORD head;
        DWORD tail;
    } records[] = {
        {"both signatures cleared", 0, 0},
        {"head signature cleared", 0, kPdevSignature},
        {"tail signature cleared", kPdevSignature, 0},
    };
    for (const auto& record : records) {
        // A copy keeps the live record's pointers, so an entry point that missed the bad signature
        // would act on real resources, while the session's own record stays usable.
        PDEV dead = live;
        dead.headSignature = record.head;
        dead.tailSignature = record.tail;
        dead.pageCount = 9;
        // Each record is tried by its address and then as a null handle, which must be refused in
        // the same way.
        for (const bool none : {false, true}) {
            const DHPDEV handle = none ? nullptr : reinterpret_cast<DHPDEV>(&dead);
            // The drawing entry points find the PDEV through the surface, so they get a copy that
            // points to the bad one. The session's own surface is left as it is.
            SURFOBJ surface = session.surfobj();
            surface.dhpdev = handle;
            WCHAR spoolType[8];
            std::memset(spoolType, 0xCC, sizeof spoolType);
            // The counters differ, 5 in the live record and 9 in the dead one, so a DrvResetPDEV
            // that copied in either direction, or a DrvStartPage that counted, would show.
            live.pageCount = 5;

            // Each function returns true when the call was refused. Entry points that return
            // nothing are judged by a field that must keep its value. The captures are references
            // to this round's variables, so the calls must run before it ends.
            const struct {
                const char* entry;
                std::function<bool()> refused;
            } calls[] = {
                {"DrvCompletePDEV", [&] { DrvCompletePDEV(handle, reinterpret_cast<HDEV>(0x99));
                                          return dead.hdev == live.hdev; }},
                {"DrvResetPDEV", [&] { return !DrvResetPDEV(handle, session.pdev()) && live.pageCount == 5; }},
                {"DrvResetPDEV", [&] { return !DrvResetPDEV(session.pdev(), handle) && dead.pageCount == 9; }},
                {"DrvDisablePDEV", [&] { DrvDisablePDEV(handle);
                                         return dead.headSignature == record.head && dead.tailSignature == record.tail; }},
                {"DrvEnableSurface", [&] { return DrvEnableSurface(handle) == nullptr && dead.hsurf == live.hsurf; }},
                {"DrvDisableSurface", [&] { DrvDisableSurface(handle); return dead.hsurf == live.hsurf; }},
                {"DrvQuerySpoolType", [&] { return !DrvQuerySpoolType(handle, spoolType) && spoolType[0] == 0xCCCC; }},
                {"DrvStartDoc", [&] { return !DrvStartDoc(&surface, nullptr, 1); }},
                {"DrvStartPage", [&] { return !DrvStartPage(&surface) && dead.pageCount == 9; }},
                {"DrvSendPage", [&] { return !DrvSendPage(&surface); }},
                {"DrvEndDoc", [&] { return !DrvEndDoc(&surface, 0); }},
            };
            for (const auto& call : calls) {
                SCOPED_TRACE(testing::Message() << call.entry << ", " << (none ? "no PDEV" : record.name));
                qtest::ClearEvents();
                // Cleared first, so that the error found afterwards must come from this call.
                SetLastError(0);
                EXPECT_TRUE(call.refused());
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
                EXPECT_EQ(LastDebugLines(2),
                          (std::vector<std::string>{std::string(call.entry) + " entered...\n", "\tinvalid PDEV"}));
                EXPECT_TRUE(qtest::Writes().empty());
            }
        }
    }
    // The session's destructor still has to disable this PDEV, so both of its signatures must have
    // survived all the refused calls.
    EXPECT_TRUE(IsValidPdev(&live));
}

}  // namespace
