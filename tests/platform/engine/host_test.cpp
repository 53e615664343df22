// The engine's host side: devices, drawing a bitmap through the driver's hook, the device-mode check.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using enginetest::Device;
using enginetest::EngineTest;
using enginetest::Surface;

// What the fake driver's DrvStretchBlt saw.
struct HookRecord {
    // Counts calls since the last reset, while the other fields are overwritten by each call, so
    // they describe the latest one.
    int calls = 0;
    // Kept as a pointer because the tests compare identity: the driver has to be given the
    // surface's own SURFOBJ.
    SURFOBJ* dest = nullptr;
    // Copied by value, so the assertions made after the draw don't depend on the engine's source
    // object still existing.
    SURFOBJ source{};
    bool hadClip = false;
    RECTL destRect{};
    RECTL sourceRect{};
    ULONG mode = 0;
};
// A driver function is a plain function pointer with no context argument, so what it saw has to go
// through a global. Tests that read it must reset it first: HostStretch does so in SetUp, other
// fixtures by hand.
HookRecord g_hook;

// The fake driver's DrvStretchBlt: records its arguments and draws as a driver does,
// through EngStretchBlt.
BOOL FakeDrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* adjustment, POINTL* origin, RECTL* destRect, RECTL* sourceRect,
                       POINTL* maskOrigin, ULONG mode) {
    ++g_hook.calls;
    g_hook.dest = dest;
    // The source and both rectangles are dereferenced unchecked, so this fake can only serve calls
    // that pass all three.
    g_hook.source = *source;
    g_hook.hadClip = clip != nullptr;
    g_hook.destRect = *destRect;
    g_hook.sourceRect = *sourceRect;
    g_hook.mode = mode;
    // Passing all arguments on unchanged lets a test check the pixels as well as the record, and
    // hands the engine's result back as the driver's own.
    return EngStretchBlt(dest, source, mask, clip, xlate, adjustment, origin, destRect, sourceRect, maskOrigin, mode);
}

// PFN doesn't carry the DrvStretchBlt signature, so whoever calls through it must cast it back.
// The step through void* avoids compiler warnings about casting between unlike function types.
PFN FakeTableEntry() { return reinterpret_cast<PFN>(reinterpret_cast<void*>(&FakeDrvStretchBlt)); }

// A 24-bit bitmap of 2 x 2 pixels whose top row is black and bottom row white, stored in
// the row order the sign of biHeight says.
struct TwoRowBitmap {
    // Zeroed first, so biCompression is 0 (uncompressed) unless a test changes it.
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;

    explicit TwoRowBitmap(bool topDown) {
        header.biSize = sizeof header;
        header.biWidth = 2;
        // A negative height marks a top-down bitmap, a positive one a bottom-up bitmap.
        header.biHeight = topDown ? -2 : 2;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // Rows are padded to a multiple of four bytes: 2 pixels x 3 bytes = 6, rounded up to 8.
        // The last two bytes of the white row are that padding, not colour.
        const std::vector<BYTE> black(8, 0x00);
        const std::vector<BYTE> white = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
        // A bottom-up bitmap stores its bottom row first, so white leads there and black leads in
        // a top-down one. Either way the picture looks the same.
        const auto& first = topDown ? black : white;
        const auto& second = topDown ? white : black;
        bits.insert(bits.end(), first.begin(), first.end());
        bits.insert(bits.end(), second.begin(), second.end());
    }
};

// Fixture for draws that go from EngHostStretchBitmap either through the fake driver's hook or
// straight to the engine. The hook record starts empty in each test, so a call count of 0 or 1
// belongs to that test alone.
class HostStretch : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_hook = HookRecord{};
    }
};

// The 2 x 2 picture is enlarged to 8 x 4, so each source pixel covers 4 x 2 dots: rows 0 and 1
// come from the black row, rows 2 and 3 from the white one.
TEST_F(HostStretch, HookedSurfaceIsDrawnThroughTheDriversStretchBlt) {
    Device device(FakeTableEntry());
    Surface dest(BMF_1BPP, 8, 4);
    // The hook is reached only if the surface carries HOOK_STRETCHBLT and the driver supplied the
    // function. The next two tests each take away one of these conditions.
    ASSERT_TRUE(EngAssociateSurface(dest.handle(), device.handle(), HOOK_STRETCHBLT));
    TwoRowBitmap picture(false);
    const RECTL destRect{0, 0, 8, 4};
    const RECTL sourceRect{0, 0, 2, 2};

    ASSERT_TRUE(EngHostStretchBitmap(device.handle(), dest.handle(), &picture.header, picture.bits.data(), &destRect,
                                     &sourceRect));
    // Fatal on failure, since the record means nothing if the hook didn't run exactly once.
    ASSERT_EQ(g_hook.calls, 1);
    EXPECT_EQ(g_hook.dest, dest.so());
    EXPECT_EQ(g_hook.mode, static_cast<ULONG>(HALFTONE));
    // The test passes no clip of its own, so the one seen here was supplied on the way to the
    // driver.
    EXPECT_TRUE(g_hook.hadClip);
    EXPECT_EQ(g_hook.destRect.right, 8);
    EXPECT_EQ(g_hook.destRect.bottom, 4);
    EXPECT_EQ(g_hook.sourceRect.right, 2);
    EXPECT_EQ(g_hook.sourceRect.bottom, 2);
    EXPECT_EQ(g_hook.source.sizlBitmap.cx, 2);
    // The height is positive whatever the row order, which shows only in the sign of lDelta.
    EXPECT_EQ(g_hook.source.sizlBitmap.cy, 2);
    EXPECT_EQ(g_hook.source.iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(g_hook.source.lDelta, -8) << "bottom-up source";
    // The driver reads the caller's own buffer, not a copy, and pvBits names its start even though
    // the rows run upwards.
    EXPECT_EQ(g_hook.source.pvBits, picture.bits.data());
    EXPECT_EQ(qtest::Hex(dest.RowBytes(0, 1)), "FF") << "black top row: every dot";
    EXPECT_EQ(qtest::Hex(dest.RowBytes(3, 1)), "00") << "white bottom row: no dot";
}

// The device does have a stretch function, but the surface is associated with no hook flags, so
// the engine draws without calling it.
TEST_F(HostStretch, UnhookedSurfaceIsDrawnByTheEngineAlone) {
    Device device(FakeTableEntry());
    Surface dest(BMF_24BPP, 2, 2);
    ASSERT_TRUE(EngAssociateSurface(dest.handle(), device.handle(), 0));
    TwoRowBitmap picture(true);
    const RECTL rect{0, 0, 2, 2};
    ASSERT_TRUE(
        EngHostStretchBitmap(device.handle(), dest.handle(), &picture.header, picture.bits.data(), &rect, &rect));
    EXPECT_EQ(g_hook.calls, 0);
    EXPECT_EQ(dest.Pixel(1, 0), "00 00 00");
    EXPECT_EQ(dest.Pixel(1, 1), "FF FF FF");
}

// Here the flag is set but the driver's table has no function to call. The draw must still succeed
// and put the black row on top.
TEST_F(HostStretch, HookedSurfaceOfADriverWithoutStretchBltUsesTheEngine) {
    Device device(nullptr);
    Surface dest(BMF_24BPP, 2, 2);
    ASSERT_TRUE(EngAssociateSurface(dest.handle(), device.handle(), HOOK_STRETCHBLT));
    TwoRowBitmap picture(false);
    const RECTL rect{0, 0, 2, 2};
    ASSERT_TRUE(
        EngHostStretchBitmap(device.handle(), dest.handle(), &picture.header, picture.bits.data(), &rect, &rect));
    EXPECT_EQ(dest.Pixel(0, 0), "00 00 00");
    EXPECT_EQ(dest.Pixel(0, 1), "FF FF FF");
}

TEST_F(HostStretch, EitherRowOrderPutsThePicturesTopRowOnTop) {
    for (bool topDown : {false, true}) {
        // Device and surface are new for each row order, so pixels from the first pass can't
        // satisfy the second. The surface isn't associated with the device, and the draw works all
        // the same.
        Device device;
        Surface dest(BMF_24BPP, 2, 2);
        TwoRowBitmap picture(topDown);
        const RECTL rect{0, 0, 2, 2};
        ASSERT_TRUE(
            EngHostStretchBitmap(device.handle(), dest.handle(), &picture.header, picture.bits.data(), &rect, &rect));
        EXPECT_EQ(dest.Pixel(0, 0), "00 00 00") << (topDown ? "top-down" : "bottom-up");
        EXPECT_EQ(dest.Pixel(0, 1), "FF FF FF") << (topDown ? "top-down" : "bottom-up");
    }
}

TEST_F(HostStretch, RefusesUnknownHandlesAndUnreadableBitmaps) {
    Device device(FakeTableEntry());
    Surface dest(BMF_24BPP, 2, 2);
    ASSERT_TRUE(EngAssociateSurface(dest.handle(), device.handle(), HOOK_STRETCHBLT));
    const RECTL rect{0, 0, 2, 2};

    TwoRowBitmap good(false);
    // A marker value that the call has to replace, which proves the error code was set by this
    // call and not left from an earlier one.
    SetLastError(0xdeadbeef);
    // Only one handle is missing at a time and everything else is valid, so the error can have no
    // other cause.
    EXPECT_FALSE(EngHostStretchBitmap(nullptr, dest.handle(), &good.header, good.bits.data(), &rect, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EngHostStretchBitmap(device.handle(), nullptr, &good.header, good.bits.data(), &rect, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Each entry breaks one field of a good header. The lambdas capture nothing, so they convert
    // to plain function pointers. In the last entry a row takes 65536 x 3 = 196608 bytes, and
    // 65536 such rows come to 12884901888 bytes, more than 32 bits can hold.
    const struct {
        const char* name;
        void (*spoil)(BITMAPINFOHEADER&);
    } headers[] = {
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -2; }},
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"bits too large", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 0x10000; }},
    };
    for (const auto& c : headers) {
        // Built anew for each case, so the damage doesn't add up from one entry to the next.
        TwoRowBitmap bad(false);
        c.spoil(bad.header);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(EngHostStretchBitmap(device.handle(), dest.handle(), &bad.header, bad.bits.data(), &rect, &rect))
            << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
    }
    // Refusals happen before the driver is involved, although this surface is hooked.
    EXPECT_EQ(g_hook.calls, 0);
}

TEST_F(EngineTest, CreateDevice_KeepsTheTableAndRefusesMissingData) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngHostCreateDevice(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Claims three functions but supplies no array, which has to be refused rather than read.
    DRVENABLEDATA noTable{DDI_DRIVER_VERSION_NT5, 3, nullptr};
    EXPECT_EQ(EngHostCreateDevice(&noTable), nullptr);

    // The table is copied: the driver's array may go away after enabling.
    DRVFN* functions = new DRVFN[2]{{INDEX_DrvStretchBlt, FakeTableEntry()}, {INDEX_LAST + 5, FakeTableEntry()}};
    DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 2, functions};
    HDEV device = EngHostCreateDevice(&data);
    // Freed before the first draw, so a device that kept the pointer would read released memory.
    delete[] functions;
    ASSERT_NE(device, nullptr);
    Surface dest(BMF_24BPP, 2, 2);
    ASSERT_TRUE(EngAssociateSurface(dest.handle(), device, HOOK_STRETCHBLT));
    // This test runs on EngineTest, whose setup knows nothing of the hook record.
    g_hook = HookRecord{};
    TwoRowBitmap picture(false);
    const RECTL rect{0, 0, 2, 2};
    EXPECT_TRUE(EngHostStretchBitmap(device, dest.handle(), &picture.header, picture.bits.data(), &rect, &rect));
    EXPECT_EQ(g_hook.calls, 1);

    EngHostDeleteDevice(device);
    SetLastError(0xdeadbeef);
    // The handle is no longer null but dead, and it must be recognised as such even though dest is
    // still associated with it.
    EXPECT_FALSE(EngHostStretchBitmap(device, dest.handle(), &picture.header, picture.bits.data(), &rect, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Counted while dest is still alive, so the number isn't zero.
    EXPECT_EQ(qtest::OutstandingAllocations(), 2) << "devices are the host's, not the drivers' memory";
}

// One set of sizes for the check. bufferSize is what the caller claims to have, independent of the
// object the test really passes.
struct DevmodeCase {
    const char* name;
    WORD dmSize;
    WORD dmDriverExtra;
    SIZE_T bufferSize;
    bool accepted;
};
// GoogleTest calls this to print a parameter; without it, failures would show the struct as raw
// bytes.
void PrintTo(const DevmodeCase& c, std::ostream* os) { *os << c.name; }

// The cases pin three conditions: the buffer holds at least 72 bytes, dmSize is at least 76, and
// dmSize + dmDriverExtra doesn't exceed the buffer. So 220 + 20 = 240 passes with 240 and fails
// with 239. 0xFFFF + 0xFFFF is 0x1FFFE, but cut to 16 bits it would be 0xFFFE and wrongly fit a
// buffer of that size.
const DevmodeCase kDevmodes[] = {
    {"OneBelowTheFields", 75, 0, 220, false},
    {"JustTheFields", 76, 0, 76, true},
    {"ZeroSize", 0, 0, 220, false},
    {"PublicAndPrivateFitExactly", 220, 20, 240, true},
    {"PrivatePartOneBytePastTheBuffer", 220, 20, 239, false},
    {"PublicPartPastTheBuffer", 220, 0, 219, false},
    {"LargestFieldsInALargeEnoughBuffer", 0xFFFF, 0xFFFF, 0x1FFFE, true},
    {"LargestFieldsOneByteShort", 0xFFFF, 0xFFFF, 0x1FFFD, false},
    {"SumThatWouldWrapIn16Bits", 0xFFFF, 0xFFFF, 0xFFFE, false},
    {"LargestBuffer", 220, 20, SIZE_MAX, true},
    {"BufferTooSmallToHoldTheSizeFields", 220, 0, 71, false},
};

class DevmodeCheck : public EngineTest, public ::testing::WithParamInterface<DevmodeCase> {};

TEST_P(DevmodeCheck, AcceptsOnlyWhatFitsTheBuffer) {
    const DevmodeCase& c = GetParam();
    // The real object stays the same size even where a case claims a far larger buffer, so the
    // check may look at the size fields but not at the memory they describe.
    DEVMODEW devmode{};
    devmode.dmSize = c.dmSize;
    devmode.dmDriverExtra = c.dmDriverExtra;
    SetLastError(0xdeadbeef);
    const BOOL accepted = EngHostCheckDevmode(&devmode, c.bufferSize);
    EXPECT_EQ(accepted != FALSE, c.accepted);
    const auto& lines = qtest::DebugLines();
    // Acceptance is silent: the last error keeps its marker and no debug line is written.
    if (c.accepted) {
        EXPECT_EQ(GetLastError(), 0xdeadbeefu);
        EXPECT_TRUE(lines.empty());
        return;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(lines.size(), 1u);
    // The message names the sizes it compared.
    const std::string& line = lines[0];
    // dmSize and dmDriverExtra end at byte 72 of a DEVMODEW. In a shorter buffer they can't be
    // read, so the message names the buffer size, such as 71; otherwise it names dmSize.
    EXPECT_NE(line.find(std::to_string(c.bufferSize < 72 ? c.bufferSize : c.dmSize)), std::string::npos) << line;
    // Only when dmSize itself is acceptable does the buffer size decide, so for 220 + 20 against
    // 239 both 220 and 239 must appear.
    if (c.dmSize >= 76 && c.bufferSize >= 72) {
        EXPECT_NE(line.find(std::to_string(c.bufferSize)), std::string::npos) << line;
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, DevmodeCheck, ::testing::ValuesIn(kDevmodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CheckDevmode_NoDevmodeIsRefused) {
    SetLastError(0xdeadbeef);
    // The size is a plausible one, so the null pointer is the only ground for refusal.
    EXPECT_FALSE(EngHostCheckDevmode(nullptr, 220));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(qtest::DebugLines().size(), 1u);
}

}  // namespace
