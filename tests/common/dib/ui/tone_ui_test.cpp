// The tone code in the interface driver's build: views point at the caller's header, and
// the preview's contrast step maps the pixels behind the caller's colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using dibtest::Page;

TEST(MakeBitmapViewUiTest, ViewPointsAtTheCallersHeaderAndPixels) {
    qtest::Reset();
    Page page(10, 3, 8);
    BitmapView view;
    std::memset(&view, 0xAB, sizeof view);
    EXPECT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
    EXPECT_EQ(view.header, &page.header);
    EXPECT_EQ(view.bits, page.bits());  // the caller has already stepped past the colour table
    EXPECT_EQ(view.colorTable, page.bits());
    EXPECT_EQ(view.colorCount, 256);
    EXPECT_EQ(view.stride, 12u);
    EXPECT_EQ(view.right, 9u);
    EXPECT_EQ(view.bottom, 2u);
    EXPECT_EQ(qtest::AllocationCount(), 0);
    FreeBitmapView(&view);
    EXPECT_EQ(page.header.biWidth, 10);  // the caller's header is not given back to any heap
}

TEST(AdjustContrastPreviewTest, MapsThePreviewThroughTheContrastCurves) {
    qtest::Reset();
    Page page(2, 1, 24, 0x99);
    page.SetPixel(0, 0, 1, 128, 255);
    page.SetPixel(1, 0, 128, 1, 0);
    // Blue through curve 100, green through -1 (the identity), red through -100 (all 0).
    EXPECT_EQ(AdjustContrastPreview(-100, -1, 100, &page.header, page.bits()), kDibOk);
    EXPECT_EQ(dibtest::Hex(page.bits(), 8), "16 80 00 DE 01 00 99 99");
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST(AdjustContrastPreviewTest, GivesTheMappingsCode) {
    struct Case {
        const char* what;
        WORD bitCount;
        DWORD compression;
        int failAllocation;
        int code;
    };
    const Case cases[] = {
        {"8-bit preview", 8, 0, 0, kDibOk},
        {"1-bit preview", 1, 0, 0, kDibBadDepth},
        {"compressed", 8, 1, 0, kDibCompressed},
        {"no memory for the scratch row", 8, 0, 1, kDibNoMemory},
    };
    for (const Case& c : cases) {
        qtest::Reset();
        Page page(16, 2, c.bitCount, 0x40);
        page.header.biCompression = c.compression;
        if (c.failAllocation != 0) qtest::FailAllocationAt(c.failAllocation);
        EXPECT_EQ(AdjustContrastPreview(50, 50, 50, &page.header, page.bits()), c.code) << c.what;
        const bool changed = page.bytes != std::vector<BYTE>(page.bytes.size(), 0x40);
        EXPECT_EQ(changed, c.code == kDibOk) << c.what;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << c.what;
    }
}

}  // namespace
