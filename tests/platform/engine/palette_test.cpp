// Palettes: what each mode keeps, refused modes, allocation faults and deletion.
#include <vector>

#include "engine_test_support.h"

namespace {

using enginetest::EngineTest;

TEST_F(EngineTest, CreatePalette_IndexedCopiesItsEntries) {
    ULONG colors[] = {0x00FFFFFF, 0x00000000};
    // The two colours are read during this call; the change to the array just below must not reach
    // the palette.
    HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    ASSERT_NE(palette, nullptr);
    colors[0] = 0x00123456;  // the caller's array is not the palette

    ULONG mode = 0xdeadbeef;
    // One slot more than the palette has, filled with a marker, shows that asking for three
    // returns two and leaves the third alone.
    ULONG entries[3] = {0xdeadbeef, 0xdeadbeef, 0xdeadbeef};
    EXPECT_EQ(EngHostGetPalette(palette, &mode, 3, entries), 2u);
    EXPECT_EQ(mode, static_cast<ULONG>(PAL_INDEXED));
    EXPECT_EQ(entries[0], 0x00FFFFFFu);
    EXPECT_EQ(entries[1], 0x00000000u);
    EXPECT_EQ(entries[2], 0xdeadbeefu) << "only the palette's entries are written";
    // The palette holds a single allocation, which deleting it gives back.
    EXPECT_EQ(qtest::OutstandingAllocations(), 1);
    EXPECT_TRUE(EngDeletePalette(palette));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(EngineTest, CreatePalette_ColourOrderModesKeepNoEntries) {
    ULONG colors[] = {0x00FFFFFF};
    for (ULONG mode : {ULONG{PAL_BGR}, ULONG{PAL_RGB}, ULONG{PAL_BITFIELDS}}) {
        // One colour is offered, yet these modes report zero entries and leave the output slot
        // untouched.
        HPALETTE palette = EngCreatePalette(mode, 1, colors, 0xFF0000, 0x00FF00, 0x0000FF);
        ASSERT_NE(palette, nullptr) << "mode " << mode;
        ULONG kept = 0;
        ULONG entry = 0xdeadbeef;
        EXPECT_EQ(EngHostGetPalette(palette, &kept, 1, &entry), 0u) << "mode " << mode;
        EXPECT_EQ(kept, mode);
        EXPECT_EQ(entry, 0xdeadbeefu);
        EXPECT_TRUE(EngDeletePalette(palette));
    }
}

TEST_F(EngineTest, CreatePalette_UnknownModeOrEmptyIndexedPaletteRefused) {
    ULONG colors[] = {0};
    // In turn: no mode, two modes combined, an indexed palette without entries, and one with 65537
    // entries. That last count far exceeds the one-element array, so it must be refused before the
    // colours are read.
    const struct {
        ULONG mode;
        ULONG count;
    } cases[] = {{0, 1}, {PAL_INDEXED | PAL_BGR, 1}, {PAL_INDEXED, 0}, {PAL_INDEXED, 65537}};
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(EngCreatePalette(c.mode, c.count, colors, 0, 0, 0), nullptr)
            << "mode " << c.mode << " count " << c.count;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Refusal comes before any memory is requested.
    EXPECT_EQ(qtest::AllocationCount(), 0);
}

TEST_F(EngineTest, CreatePalette_AllocationFailureLeavesNothing) {
    ULONG colors[] = {0x00FFFFFF, 0};
    // Makes the first allocation fail, the one the palette itself needs.
    qtest::FailAllocationAt(1);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(EngineTest, DeletePalette_SecondDeleteAndForeignHandlesFail) {
    // A colour-order palette needs no colours, so a zero count with a null array is valid.
    HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(EngDeletePalette(palette));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EngDeletePalette(palette));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A deleted handle yields zero entries, and null outputs are accepted here.
    EXPECT_EQ(EngHostGetPalette(palette, nullptr, 0, nullptr), 0u);

    HBITMAP bitmap = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_1BPP, 0, nullptr);
    EXPECT_FALSE(EngDeletePalette(reinterpret_cast<HPALETTE>(bitmap))) << "a surface is not a palette";
    // Succeeds only because the failed palette deletion left the bitmap intact.
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
    EXPECT_FALSE(EngDeletePalette(nullptr));
}

}  // namespace
