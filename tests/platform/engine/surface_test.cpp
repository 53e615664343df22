// Surfaces: geometry, ownership of the bits, allocation faults, association, deletion, erasing.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "engine_test_support.h"

namespace {

using enginetest::Device;
using enginetest::EngineTest;
using enginetest::Surface;

// The stride is held as a positive row length in bytes; the test negates it for bottom-up cases.
// The total size is that stride times the height, so 4 bytes by 3 rows gives 12.
struct GeometryCase {
    const char* name;
    ULONG format;
    LONG width;
    LONG height;
    FLONG flags;
    LONG stride;
    ULONG cjBits;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure message instead of a dump of the struct's raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

// Rows are padded to a multiple of 4 bytes. One bit per pixel at width 33 needs 33 bits, so two
// 4-byte units, 8 bytes. Four bits at width 9 needs 36 bits, again 8 bytes. At width 982 in 24
// bits the pixels take 2946 bytes and the row 2948; in one bit they take 123 bytes and the row
// 124. Four 24-bit pixels are exactly 12 bytes and get no padding.
const GeometryCase kGeometry[] = {
    {"OneBitOnePixelBottomUp", BMF_1BPP, 1, 3, 0, 4, 12},
    {"OneBitPastOneDword", BMF_1BPP, 33, 2, BMF_TOPDOWN, 8, 16},
    {"OneBitCard", BMF_1BPP, 982, 560, BMF_TOPDOWN, 124, 124 * 560},
    {"FourBitOddWidth", BMF_4BPP, 9, 2, BMF_TOPDOWN, 8, 16},
    {"EightBitFiveWide", BMF_8BPP, 5, 2, 0, 8, 16},
    {"ColourOnePixel", BMF_24BPP, 1, 1, BMF_TOPDOWN, 4, 4},
    {"ColourFourWideNeedsNoPadding", BMF_24BPP, 4, 3, 0, 12, 36},
    {"ColourCard", BMF_24BPP, 982, 560, BMF_TOPDOWN, 2948, 2948 * 560},
    {"ColourCardBottomUp", BMF_24BPP, 982, 560, 0, 2948, 2948 * 560},
    {"ThirtyTwoBit", BMF_32BPP, 3, 2, BMF_TOPDOWN, 12, 24},
};

class SurfaceGeometry : public EngineTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(SurfaceGeometry, EngineChoosesPaddedRowsAndZeroedBits) {
    const GeometryCase& c = GetParam();
    // A row length of 0 and null bits leave both the stride and the memory to the engine.
    HBITMAP bitmap = EngCreateBitmap(SIZEL{c.width, c.height}, 0, c.format, c.flags, nullptr);
    ASSERT_NE(bitmap, nullptr) << "last error " << GetLastError();
    // The bitmap handle and the surface handle are the same value under two types, so the cast is
    // all that is needed before locking.
    HSURF surface = reinterpret_cast<HSURF>(bitmap);
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);

    const bool topDown = (c.flags & BMF_TOPDOWN) != 0;
    EXPECT_EQ(so->hsurf, surface);
    EXPECT_EQ(so->sizlBitmap.cx, c.width);
    EXPECT_EQ(so->sizlBitmap.cy, c.height);
    EXPECT_EQ(so->cjBits, c.cjBits);
    // A negative step means the next picture row lies at a lower address, which is how a bottom-up
    // bitmap is walked from its top row.
    EXPECT_EQ(so->lDelta, topDown ? c.stride : -c.stride);
    BYTE* bits = static_cast<BYTE*>(so->pvBits);
    // A bottom-up bitmap stores its bottom row first, so the top row is the last one in memory.
    // For 3 rows of 4 bytes it starts at offset 4 * 2 = 8.
    BYTE* topRow = topDown ? bits : bits + static_cast<std::size_t>(c.stride) * (c.height - 1);
    EXPECT_EQ(static_cast<BYTE*>(so->pvScan0), topRow);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->fjBitmap, topDown ? BMF_TOPDOWN : 0);
    // No device is attached yet; both device fields stay null until the surface is associated.
    EXPECT_EQ(so->hdev, nullptr);
    EXPECT_EQ(so->dhpdev, nullptr);
    EXPECT_EQ(std::vector<BYTE>(bits, bits + so->cjBits), std::vector<BYTE>(so->cjBits, 0)) << "bits not zeroed";
    EXPECT_EQ(qtest::OutstandingAllocations(), 2) << "the record and the bits";

    EngUnlockSurface(so);
    // Deleting must release both blocks, since here the engine made the bits itself; the count
    // below drops from 2 to 0.
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// The last argument turns each case name into the test's suffix. GoogleTest accepts only letters,
// digits and underscores there and needs the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Formats, SurfaceGeometry, ::testing::ValuesIn(kGeometry),
                         [](const auto& info) { return std::string(info.param.name); });

// Bits the caller gives are used in place with the caller's row length, neither zeroed
// nor freed by the engine.
TEST_F(EngineTest, CreateBitmap_GivenBitsAreUsedWithTheGivenStrideAndNotFreed) {
    for (FLONG flags : {FLONG{0}, FLONG{BMF_TOPDOWN}}) {
        // Two 24-bit pixels fill 6 bytes, so 7 is long enough but not a multiple of 4. An engine
        // that applied its own padding would use 8 and fail the checks below. The 0xA5 pattern
        // would show any zeroing.
        std::vector<BYTE> bits(7 * 3, 0xA5);
        HSURF surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 3}, 7, BMF_24BPP, flags, bits.data()));
        ASSERT_NE(surface, nullptr);
        SURFOBJ* so = EngLockSurface(surface);
        EXPECT_EQ(so->pvBits, bits.data());
        // With bottom-up rows the top picture row is the third stored one, at 2 * 7 = 14.
        EXPECT_EQ(so->pvScan0, flags != 0 ? bits.data() : bits.data() + 14);
        EXPECT_EQ(so->lDelta, flags != 0 ? 7 : -7);
        EXPECT_EQ(so->cjBits, 21u);
        EXPECT_EQ(qtest::OutstandingAllocations(), 1) << "only the record";
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(surface));
        // The comparison comes after the delete, so it also covers what deletion does to the
        // caller's bytes. The vector remains their owner.
        EXPECT_EQ(qtest::Hex(bits), qtest::Hex(std::vector<BYTE>(21, 0xA5)));
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

struct BadBitmapCase {
    const char* name;
    SIZEL size;
    LONG widthInBytes;
    ULONG format;
};
void PrintTo(const BadBitmapCase& c, std::ostream* os) { *os << c.name; }

// Each entry breaks one rule. Four 24-bit pixels need 12 bytes, so a stride of 11 is too short.
// INT32_MAX pixels of 4 bytes make a row that a LONG can't hold. 0x10000 rows of 0x10000 bytes
// make 2^32, one more than a ULONG can hold, which would wrap to 0 if computed in 32 bits.
const BadBitmapCase kBadBitmaps[] = {
    {"ZeroWidth", {0, 4}, 0, BMF_24BPP},
    {"NegativeHeight", {4, -1}, 0, BMF_24BPP},
    {"SixteenBitNotKept", {4, 4}, 0, BMF_16BPP},
    {"UnknownFormat", {4, 4}, 0, 99},
    {"StrideShorterThanRow", {4, 4}, 11, BMF_24BPP},
    {"NegativeStride", {4, 4}, -12, BMF_24BPP},
    {"RowTooLongForLDelta", {INT32_MAX, 1}, 0, BMF_32BPP},
    {"BitsTooLargeForCjBits", {0x10000, 0x10000}, 0, BMF_8BPP},
};

class BadBitmap : public EngineTest, public ::testing::WithParamInterface<BadBitmapCase> {};

TEST_P(BadBitmap, RefusedWithInvalidParameterBeforeAllocating) {
    const BadBitmapCase& c = GetParam();
    // A value the call would not set itself is planted first, so the check on the error code can't
    // pass on a leftover from an earlier call.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngCreateBitmap(c.size, c.widthInBytes, c.format, BMF_TOPDOWN, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Nothing may be requested at all. Checking only for outstanding blocks would also accept
    // memory that was taken and then given back.
    EXPECT_EQ(qtest::AllocationCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadBitmap, ::testing::ValuesIn(kBadBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

// Creating a bitmap without caller bits takes two allocations, so k covers each of them. At k=2
// the first has already succeeded and must be given back before the call returns null.
TEST_F(EngineTest, CreateBitmap_EitherAllocationFailingLeavesNothing) {
    for (int k : {1, 2}) {
        // The reset comes before the fault is armed, so that one round does not carry over into
        // the next.
        qtest::Reset();
        qtest::FailAllocationAt(k);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(EngCreateBitmap(SIZEL{982, 560}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr), nullptr) << "k=" << k;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << "k=" << k;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << "k=" << k;
    }
}

// A handle is good for deletion or locking only while its surface exists, and only if it names a
// surface. Stale, null and foreign handles must give a plain failure, without damage to the object
// a foreign handle does name.
TEST_F(EngineTest, DeleteSurface_SecondDeleteAndForeignHandlesFail) {
    HSURF surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(EngDeleteSurface(surface));

    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EngDeleteSurface(surface));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngLockSurface(surface), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(EngDeleteSurface(nullptr));

    ULONG white = 0x00FFFFFF;
    HPALETTE palette = EngCreatePalette(PAL_INDEXED, 1, &white, 0, 0, 0);
    EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(palette))) << "a palette is not a surface";
    // The palette must still be there to delete, which shows that the refused call above left it
    // alone.
    EXPECT_TRUE(EngDeletePalette(palette));

    // Same size and format as the deleted surface, so a handle derived from reused memory could
    // repeat. If it did, a stale copy of the old handle would silently reach the new surface.
    HSURF next = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    EXPECT_NE(next, surface) << "a deleted handle is not handed out again";
    EXPECT_TRUE(EngDeleteSurface(next));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(EngineTest, AssociateSurface_RecordsHooksDeviceAndPdev) {
    // Only the value matters: it is stored and compared here, and the test never reads through it.
    const auto pdev = reinterpret_cast<DHPDEV>(static_cast<std::uintptr_t>(0x5EED0));
    Device device(nullptr, HT_PATSIZE_4x4_M, pdev);
    Surface surface(BMF_1BPP, 16, 4);
    ASSERT_NE(surface.so(), nullptr);
    // Before any association the hook flags are 0, so the value seen afterwards must come from the
    // call.
    EXPECT_EQ(EngHostSurfaceHooks(surface.handle()), 0u);

    ASSERT_TRUE(EngAssociateSurface(surface.handle(), device.handle(), HOOK_STRETCHBLT));
    EXPECT_EQ(EngHostSurfaceHooks(surface.handle()), static_cast<FLONG>(HOOK_STRETCHBLT));
    EXPECT_EQ(surface.so()->hdev, device.handle());
    EXPECT_EQ(surface.so()->dhpdev, pdev);

    // A new PDEV for the same device (a reset) reaches the surfaces already associated.
    const auto newPdev = reinterpret_cast<DHPDEV>(static_cast<std::uintptr_t>(0x5EED8));
    // The surface is not associated again here; the change made on the device alone has to show in
    // its dhpdev.
    EngHostSetDeviceInfo(device.handle(), newPdev, nullptr, nullptr);
    EXPECT_EQ(surface.so()->dhpdev, newPdev);

    // Passing 0 tells replacing from merging: if the flags were combined with the old ones,
    // HOOK_STRETCHBLT would survive.
    ASSERT_TRUE(EngAssociateSurface(surface.handle(), device.handle(), 0));
    EXPECT_EQ(EngHostSurfaceHooks(surface.handle()), 0u) << "a second association replaces the hooks";
}

TEST_F(EngineTest, AssociateSurface_UnknownSurfaceOrDeviceFails) {
    Device device;
    Surface surface(BMF_24BPP, 4, 4);
    // Creating and deleting a real surface gives a handle that was once valid, which is a
    // different case from null.
    HSURF gone = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{4, 4}, 0, BMF_24BPP, 0, nullptr));
    EngDeleteSurface(gone);
    HDEV goneDevice;
    {
        // The inner block ends this device's life, while goneDevice keeps its handle value for the
        // cases below.
        Device other;
        goneDevice = other.handle();
    }
    // Each case pairs one bad handle with a live one, so the failure can only come from the handle
    // named in the text.
    const struct {
        const char* what;
        HSURF surface;
        HDEV device;
    } cases[] = {
        {"deleted surface", gone, device.handle()},
        {"no surface", nullptr, device.handle()},
        {"deleted device", surface.handle(), goneDevice},
        {"no device", surface.handle(), nullptr},
    };
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(EngAssociateSurface(c.surface, c.device, HOOK_STRETCHBLT)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
    }
    // The live surface took part in two of the refused calls; neither may have left hooks or a
    // device behind.
    EXPECT_EQ(EngHostSurfaceHooks(surface.handle()), 0u);
    EXPECT_EQ(surface.so()->hdev, nullptr);
}

// The surface's height is the number of expected rows, and its width follows from the format, so a
// new case must supply one string for every row.
struct EraseCase {
    const char* name;
    ULONG format;
    FLONG flags;
    BYTE before;  // every byte of the bits before the erase
    // Right and bottom are exclusive. {3, 1, 13, 2} covers pixels 3 to 12 of row 1: the low five
    // bits of the first byte (1F) and the high five of the second (F8). The rectangle may reach
    // outside the surface: {-5, -5, 100, 100} is cut to 20 pixels, FF FF F0, and the unused bits
    // of each row keep their value.
    RECTL rect;
    // For one-bit surfaces this is the palette index, 0 or 1. For colour surfaces red is the
    // lowest byte and blue is stored first, so 0x00332211 becomes 33 22 11. The top byte is
    // ignored: with 0xFFFFFFFF the fourth byte of a 32-bit pixel is still written as 0.
    ULONG color;
    std::vector<std::string> rows;  // picture rows, top first, as hex of the whole stored row
};
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

// Surfaces are 20 x 3 pixels: a one-bit row is 4 bytes (the last one padding), a 24-bit
// row is 60 bytes; the colour cases use surfaces 3 pixels wide (24-bit rows of 12 bytes,
// 3 of padding; 32-bit rows of 12 bytes).
const EraseCase kErases[] = {
    {"OneBitIndexOneSetsBitsInsideOnly", BMF_1BPP, BMF_TOPDOWN, 0x00, {3, 1, 13, 2}, 1,
     {"00 00 00 00", "1F F8 00 00", "00 00 00 00"}},
    {"OneBitIndexZeroClears", BMF_1BPP, BMF_TOPDOWN, 0xFF, {0, 0, 9, 1}, 0,
     {"00 7F FF FF", "FF FF FF FF", "FF FF FF FF"}},
    {"OneBitClippedToSurfaceKeepsPadding", BMF_1BPP, BMF_TOPDOWN, 0x00, {-5, -5, 100, 100}, 1,
     {"FF FF F0 00", "FF FF F0 00", "FF FF F0 00"}},
    {"OneBitBottomUpTopRow", BMF_1BPP, 0, 0x00, {0, 0, 20, 1}, 1, {"FF FF F0 00", "00 00 00 00", "00 00 00 00"}},
    {"OneBitOutsideChangesNothing", BMF_1BPP, BMF_TOPDOWN, 0x00, {20, 0, 30, 3}, 1,
     {"00 00 00 00", "00 00 00 00", "00 00 00 00"}},
    {"ColourWhiteFillsPixelsNotPadding", BMF_24BPP, BMF_TOPDOWN, 0x00, {0, 0, 3, 2}, 0xFFFFFFFF,
     {"FF FF FF FF FF FF FF FF FF 00 00 00", "FF FF FF FF FF FF FF FF FF 00 00 00"}},
    {"ColourIsRedInTheLowByte", BMF_24BPP, 0, 0x00, {1, 1, 5, 9}, 0x00332211,
     {"00 00 00 00 00 00 00 00 00 00 00 00", "00 00 00 33 22 11 33 22 11 00 00 00"}},
    {"ColourEveryRowOfTheRectangle", BMF_24BPP, BMF_TOPDOWN, 0xEE, {1, 0, 3, 3}, 0x00332211,
     {"EE EE EE 33 22 11 33 22 11 EE EE EE", "EE EE EE 33 22 11 33 22 11 EE EE EE",
      "EE EE EE 33 22 11 33 22 11 EE EE EE"}},
    {"ColourGreyInsideBottomUpRows", BMF_24BPP, 0, 0xEE, {1, 1, 2, 3}, 0x00808080,
     {"EE EE EE EE EE EE EE EE EE EE EE EE", "EE EE EE 80 80 80 EE EE EE EE EE EE",
      "EE EE EE 80 80 80 EE EE EE EE EE EE"}},
    {"ThirtyTwoBitsFourthByteIsZero", BMF_32BPP, 0, 0xEE, {0, 1, 2, 3}, 0xFFFFFFFF,
     {"EE EE EE EE EE EE EE EE EE EE EE EE", "FF FF FF 00 FF FF FF 00 EE EE EE EE",
      "FF FF FF 00 FF FF FF 00 EE EE EE EE"}},
};

class Erase : public EngineTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(Erase, FillsTheClippedRectangle) {
    const EraseCase& c = GetParam();
    const LONG width = c.format == BMF_1BPP ? 20 : 3;
    const LONG height = static_cast<LONG>(c.rows.size());
    Surface surface(c.format, width, height, c.flags);
    ASSERT_NE(surface.so(), nullptr);
    // The pattern is set before the erase, so bytes outside the rectangle can be told from bytes
    // the erase wrote.
    surface.Fill(c.before);
    RECTL rect = c.rect;
    // Success is expected even if clipping leaves nothing: {20, 0, 30, 3} starts just past a
    // 20-pixel row, yet the call returns true and changes no byte.
    ASSERT_TRUE(EngEraseSurface(surface.so(), &rect, c.color));
    // lDelta is negative for bottom-up surfaces, so its absolute value is the stored row length.
    // Padding is included, which lets the comparison catch a fill that runs past the last pixel.
    const std::size_t rowBytes = static_cast<std::size_t>(std::abs(surface.so()->lDelta));
    for (LONG y = 0; y < height; ++y) {
        EXPECT_EQ(qtest::Hex(surface.RowBytes(y, rowBytes)), c.rows[y]) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Erase, ::testing::ValuesIn(kErases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, EraseSurface_NeedsASurfaceAndARectangle) {
    Surface surface(BMF_24BPP, 4, 4);
    RECTL rect{0, 0, 4, 4};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EngEraseSurface(surface.so(), nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // With a null surface only the failure is checked, not the error code.
    EXPECT_FALSE(EngEraseSurface(nullptr, &rect, 0));
}

}  // namespace
