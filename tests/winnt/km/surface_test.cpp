// The page surface: its depth and hooks by mode, drawing through the hook, its release and
// the failures of its creation.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "enghost.h"
#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"

namespace {

using kmtest::EngineSession;
using kmtest::GraphicsDriverTest;
using kmtest::JobSettings;
using kmtest::LastDebugLines;

// Drives the driver's surface entry points through a host engine and checks what they leave
// behind. A session either opens a whole job, surface included, or stops after EnablePdev so that
// a test can call DrvEnableSurface and DrvDisableSurface itself. The two calls share the hsurf
// kept in the PDEV, so the tests watch that handle along with the allocation count and the debug
// lines. The handle-to-PDEV cast here is unchecked and holds only for handles this driver
// returned.
PDEV* Of(DHPDEV handle) { return reinterpret_cast<PDEV*>(handle); }

// Builds an expected debug line around an error code known only at run time. The format must hold
// exactly one %lu; snprintf would cut the text at 95 characters, far more than the messages here
// need.
std::string Printed(const char* format, unsigned long value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST_F(GraphicsDriverTest, EnableSurface_DepthAndHooksFollowTheMode) {
    const struct {
        const char* name;
        JobSettings settings;
        ULONG format;
        // Hooks name the calls the engine hands to the driver: the one bit surface takes
        // StretchBlt, while 0 leaves a 24 bit surface to the engine.
        FLONG hooks;
        LONG width, height;
    } cases[] = {
        {"one bit, portrait", kmtest::kOneBit, BMF_1BPP, HOOK_STRETCHBLT, 560, 982},
        {"one bit, landscape", {.orientation = DMORIENT_LANDSCAPE, .halftoneMethod = StandardHalftoning}, BMF_1BPP,
         HOOK_STRETCHBLT, 982, 560},
        {"black and white stream", kmtest::kMono, BMF_24BPP, 0, 560, 982},
        {"grey stream, landscape", {.orientation = DMORIENT_LANDSCAPE, .colorMode = 2}, BMF_24BPP, 0, 982, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own session, which ends with the loop body, so no mode inherits the
        // surface of the case before it.
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open(c.settings));
        const SURFOBJ& surface = session.surfobj();
        EXPECT_EQ(Of(session.pdev())->hsurf, session.surface());
        EXPECT_EQ(surface.dhpdev, session.pdev());
        EXPECT_EQ(surface.iBitmapFormat, c.format);
        EXPECT_EQ(surface.sizlBitmap.cx, c.width);
        EXPECT_EQ(surface.sizlBitmap.cy, c.height);
        EXPECT_NE(surface.fjBitmap & BMF_TOPDOWN, 0);
        // In a top-down bitmap the first scan line sits at the start of the bits; bottom-up,
        // pvScan0 would point to the last row in memory.
        EXPECT_EQ(surface.pvScan0, surface.pvBits);
        // Rows are padded to whole 32 bit units. At one bit, 560 pixels need 17.5 units, so 18, or
        // 72 bytes; at 24 bits, 982 pixels take 2946 bytes, padded to 2948.
        const LONG rowBytes = ((c.width * (c.format == BMF_1BPP ? 1 : 24) + 31) / 32) * 4;
        EXPECT_EQ(surface.lDelta, rowBytes);
        EXPECT_EQ(EngHostSurfaceHooks(session.surface()), c.hooks);
    }
}

// Draws an 8 x 8 picture of one colour into the surface through the engine.
BOOL DrawSquare(EngineSession& session, BYTE value, const RECTL& where) {
    std::vector<BYTE> picture(8 * 24, value);  // 8 rows of 8 pixels, 24 bytes a row
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 8;
    // A negative height declares the rows top-down. At 24 bytes a row they already end on a four
    // byte boundary, so the vector needs no padding.
    header.biHeight = -8;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const RECTL source = {0, 0, 8, 8};
    return EngHostStretchBitmap(session.device(), session.surface(), &header, picture.data(), &where, &source);
}

TEST_F(GraphicsDriverTest, OneBitSurface_DrawsThroughTheDriversStretchBltWithWhiteAsIndexZero) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.Open(kmtest::kOneBit));
    // Drops the lines printed while the session opened, so that the count below covers the two
    // squares alone.
    qtest::ClearDebugLines();
    ASSERT_TRUE(DrawSquare(session, 0x00, {16, 2, 24, 4}));   // black
    ASSERT_TRUE(DrawSquare(session, 0xFF, {32, 2, 40, 4}));   // white
    EXPECT_EQ(kmtest::CountDebugLines("DrvStretchBlt entered...\n"), 2);

    SURFOBJ& surface = session.surfobj();
    for (LONG y = 0; y < 6; ++y) {
        const BYTE* row = kmtest::Row(surface, y);
        const bool inked = y >= 2 && y < 4;
        // Eight pixels share a byte, so the black square at x 16 to 23 fills byte 2 with ones. The
        // white one at x 32 to 39 leaves byte 4 at 00, the same as blank page, which is why the
        // line count above is needed to show that it was drawn through the driver.
        EXPECT_EQ(qtest::Hex({row, row + 6}), inked ? "00 00 FF 00 00 00" : "00 00 00 00 00 00") << "row " << y;
    }
}

TEST_F(GraphicsDriverTest, TwentyFourBitSurface_IsDrawnWithoutTheDriver) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.Open(kmtest::kGrey));
    qtest::ClearDebugLines();
    ASSERT_TRUE(DrawSquare(session, 0x40, {0, 0, 8, 8}));
    EXPECT_EQ(kmtest::CountDebugLines("DrvStretchBlt entered...\n"), 0);
    // Byte 21 is 7 * 3, the first byte of pixel 7; in row 7 that is the far corner of the square,
    // so the drawing reached its last pixel.
    EXPECT_EQ(kmtest::Row(session.surfobj(), 7)[21], 0x40);
}

TEST_F(GraphicsDriverTest, DisableSurface_ReleasesOnceAndThenReportsNoSurface) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.EnablePdev(nullptr));
    // Counted after EnablePdev, so the PDEV's own memory is part of the baseline and only the
    // surface can move the number.
    const int before = qtest::OutstandingAllocations();
    const HSURF surface = DrvEnableSurface(session.pdev());
    ASSERT_NE(surface, nullptr);
    EXPECT_GT(qtest::OutstandingAllocations(), before);

    DrvDisableSurface(session.pdev());
    EXPECT_EQ(Of(session.pdev())->hsurf, nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), before);
    EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{"DrvDisableSurface entered...\n"});

    // The first call cleared hsurf, so this one finds nothing to delete: it reports that and
    // returns without touching the engine's surface again.
    DrvDisableSurface(session.pdev());
    EXPECT_EQ(LastDebugLines(2), (std::vector<std::string>{"DrvDisableSurface entered...\n", "\tinvalid surface"}));
}

// EngDeleteSurface failing (here: the engine no longer knows the handle, which the test
// deleted behind the driver's back): the message, and the handle stays in the PDEV.
TEST_F(GraphicsDriverTest, DisableSurface_KeepsTheHandleWhenEngDeleteSurfaceFails) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.EnablePdev(nullptr));
    const HSURF surface = DrvEnableSurface(session.pdev());
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(EngDeleteSurface(surface));

    DrvDisableSurface(session.pdev());
    EXPECT_EQ(Of(session.pdev())->hsurf, surface);
    EXPECT_EQ(LastDebugLines(2),
              (std::vector<std::string>{"DrvDisableSurface entered...\n", "\tEngDeleteSurface failed.\n"}));
    Of(session.pdev())->hsurf = nullptr;  // already gone; the session's end must not delete it again
}

TEST_F(GraphicsDriverTest, EnableSurface_ReportsABitmapItCannotHave) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.EnablePdev(nullptr));
    // Armed only after EnablePdev has succeeded, so that the failure lands inside
    // DrvEnableSurface.
    qtest::FailAllocationAt(1);
    // Cleared first, so a nonzero code afterwards must come from the failed call.
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(session.pdev()), nullptr);
    // Read at once, before another call can replace it; the message must carry this same code.
    const DWORD error = GetLastError();
    EXPECT_NE(error, 0u);
    EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{Printed("\tEngCreateBitmap failed! (%lu)\n", error)});
    EXPECT_EQ(Of(session.pdev())->hsurf, nullptr);
}

TEST_F(GraphicsDriverTest, EnableSurface_KeepsASurfaceItCannotAssociateForDisableSurface) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.EnablePdev(nullptr));
    const int before = qtest::OutstandingAllocations();
    Of(session.pdev())->hdev = nullptr;  // as if DrvCompletePDEV had not come
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(session.pdev()), nullptr);
    const DWORD error = GetLastError();
    EXPECT_NE(error, 0u);
    EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{Printed("EngAssociateSurface failed! (%lu)\n", error)});
    // The call returned null, yet the bitmap exists already. Its handle must stay in the PDEV, or
    // nothing could free it later.
    EXPECT_NE(Of(session.pdev())->hsurf, nullptr);

    // The ordinary release also cleans up the half-made surface, and the allocation count falls
    // back to its baseline.
    DrvDisableSurface(session.pdev());
    EXPECT_EQ(Of(session.pdev())->hsurf, nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), before);
}

TEST_F(GraphicsDriverTest, DitherColor_LeavesEveryColourToTheEngine) {
    ULONG dither[8] = {};
    // The null device handle shows that the answer does not depend on a PDEV.
    EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x00808080, dither), static_cast<ULONG>(DCR_HALFTONE));
    EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{"DrvDitherColor entered...\n"});
}

}  // namespace
