// Driver enabling, its function table, the driver information query and the module handle.
#include <cstring>
#include <string>
#include <vector>

#include "common/module.h"
#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/entry.h"

namespace {

using kmtest::GraphicsDriverTest;
using kmtest::LastDebugLines;

// Calls the driver's entry points directly, without an engine session, and checks enabling,
// disabling, the information query and the library's module handle. The cases compare the result
// with its side effects: the last error, the output memory and the debug lines. Output memory and
// the last error are set to known values before a call, so a stray write shows up. AsPfn brings
// functions of different signatures to the table's one pointer type, so that entries can be
// compared by address; the result is for comparing, not for calling.
template <class F>
PFN AsPfn(F function) {
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

using EnableDriverTest = GraphicsDriverTest;

TEST_F(EnableDriverTest, FillsFourteenEntriesInTheirFixedOrder) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(DrvEnableDriver(0x00030100, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, 0x00030100u);
    // Must stop the test on a mismatch: the loop below runs to data.c and indexes `expected`,
    // which has fourteen rows.
    ASSERT_EQ(data.c, 14u);

    // The rows follow table positions, not index values: index 7 stands second and 62 last.
    // Reordering the driver's table fails here even if every index still has its function.
    const struct {
        ULONG index;
        PFN entry;
    } expected[] = {
        {0, AsPfn(&DrvEnablePDEV)},      {7, AsPfn(&DrvResetPDEV)},      {1, AsPfn(&DrvCompletePDEV)},
        {2, AsPfn(&DrvDisablePDEV)},     {3, AsPfn(&DrvEnableSurface)},  {4, AsPfn(&DrvDisableSurface)},
        {13, AsPfn(&DrvDitherColor)},    {20, AsPfn(&DrvStretchBlt)},    {32, AsPfn(&DrvSendPage)},
        {33, AsPfn(&DrvStartPage)},      {35, AsPfn(&DrvStartDoc)},      {34, AsPfn(&DrvEndDoc)},
        {24, AsPfn(&DrvEscape)},         {62, AsPfn(&DrvQuerySpoolType)},
    };
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, expected[i].index) << "position " << i + 1;
        EXPECT_EQ(data.pdrvfn[i].pfn, expected[i].entry) << "position " << i + 1;
    }
    EXPECT_EQ(LastDebugLines(2), (std::vector<std::string>{"DrvEnableDriver entered...\n",
                                                            "TK MV7 Printer Driver (KM) successfully enabled.\n"}));
}

// The first row is one below the minimum version, and 12 bytes fall short of the 16 the record
// needs. Each row breaks one condition only, so its error code shows which check refused.
TEST_F(EnableDriverTest, RefusesOldEngineAndShortRecordLeavingTheRecordAlone) {
    const struct {
        ULONG version;
        ULONG size;
        DWORD error;
        const char* message;
    } cases[] = {
        {0x000300FF, 16, ERROR_BAD_DRIVER_LEVEL, "\tinvalid engine version: 0x000300ff, minimum is 0x00030100.\n"},
        {0x00020000, 16, ERROR_BAD_DRIVER_LEVEL, "\tinvalid engine version: 0x00020000, minimum is 0x00030100.\n"},
        {0x00030100, 12, ERROR_INVALID_PARAMETER, "\tbad driver data length: 0x0000000c, minimum is 0x00000010.\n"},
        {0x00030100, 0, ERROR_INVALID_PARAMETER, "\tbad driver data length: 0x00000000, minimum is 0x00000010.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        DRVENABLEDATA data;
        // A non-zero pattern also reveals a driver that merely clears the record before refusing.
        // The copy is taken before the call and compared byte by byte afterwards.
        std::memset(&data, 0xAB, sizeof data);
        DRVENABLEDATA untouched = data;
        SetLastError(0);
        EXPECT_FALSE(DrvEnableDriver(c.version, c.size, &data));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(std::memcmp(&data, &untouched, sizeof data), 0);
        EXPECT_EQ(LastDebugLines(2), (std::vector<std::string>{"DrvEnableDriver entered...\n", c.message}));
    }
}

TEST_F(EnableDriverTest, DisableDriverOnlyReportsItsEntry) {
    DrvDisableDriver();
    // Compares the whole list, not just its end, so a second line from disabling would fail.
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"DrvDisableDriver entered...\n"});
}

TEST_F(GraphicsDriverTest, QueryDriverInfo_AnswersUserModeOnlyWithRoomForIt) {
    const struct {
        const char* name;
        DWORD mode;
        DWORD size;
        bool askNeeded;
        BOOL result;
        DWORD error;       // checked when the query fails
        DWORD needed;      // 0xdeadbeef: left alone
        BYTE firstByte;    // of the buffer; 0xCC: left alone
    } cases[] = {
        {"four-byte buffer", DRVQUERY_USERMODE, 4, true, TRUE, 0, 4, 0x01},
        {"two-byte buffer", DRVQUERY_USERMODE, 2, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 4, 0xCC},
        {"other mode", 2, 4, true, FALSE, ERROR_INVALID_PARAMETER, 0xdeadbeef, 0xCC},
        {"no place for the size", DRVQUERY_USERMODE, 4, false, FALSE, ERROR_INVALID_PARAMETER, 0xdeadbeef, 0xCC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The else branch below compares the complete list, so lines of the previous case must be
        // gone.
        qtest::ClearDebugLines();
        BYTE buffer[8];
        std::memset(buffer, 0xCC, sizeof buffer);
        DWORD needed = 0xdeadbeef;
        SetLastError(0);
        // With askNeeded false the driver gets a null pointer, and `needed` keeps 0xdeadbeef
        // because nothing can reach it.
        EXPECT_EQ(DrvQueryDriverInfo(c.mode, buffer, c.size, c.askNeeded ? &needed : nullptr), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(buffer[0], c.firstByte);
        if (c.result) {
            // The answer is the 32-bit value 1, low byte first; the four bytes after it keep their
            // filling.
            EXPECT_EQ(qtest::Hex({buffer, buffer + 8}), "01 00 00 00 CC CC CC CC");
        }
        // A successful row has error 0 and takes the else branch, as does the short buffer:
        // neither logs more than the entry line.
        if (c.error == ERROR_INVALID_PARAMETER) {
            EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{"\tinvalid arguments."});
        } else {
            EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"DrvQueryDriverInfo entered...\n"});
        }
    }
}

// The checks are EXPECTs, so a failing one still reaches the last line, which puts the earlier
// handle back for later tests.
TEST_F(GraphicsDriverTest, DllMain_KeepsTheModuleHandleAtProcessAttachOnly) {
    const HINSTANCE before = DriverModule();
    const auto attached = reinterpret_cast<HINSTANCE>(0x1234);
    EXPECT_TRUE(DllMain(attached, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(DriverModule(), attached);
    // Detaching passes a different handle, 0x5678, so that storing it by mistake would be noticed.
    EXPECT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(0x5678), DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(DriverModule(), attached);
    SetDriverModule(before);
}

}  // namespace
