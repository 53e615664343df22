// Painting a dialog of the test's own: WM_PAINT after InvalidateRect, the device context
// of BeginPaint clipped to the invalid part, and a picture drawn with StretchDIBits seen by
// the host as it stands.
#include <atomic>

#include "tests/platform/user/user_test_support.h"

namespace {

using usertest::DialogThread;

// The swatch the dialog paints, in a free part of the sample's client area.
constexpr RECT kSwatch{200, 95, 208, 103};
constexpr UINT kRecolour = WM_USER + 7;  // wParam: the swatch's new colour (0x00RRGGBB)
std::atomic<std::uint32_t> gColour{0x123456};
std::atomic<int> gPaints{0};
RECT gLastPaint{};

// Paints the swatch in one colour through BeginPaint and StretchDIBits; everything else as
// the recording procedure.
INT_PTR CALLBACK SwatchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(dialog, &paint);
        gLastPaint = paint.rcPaint;
        const std::uint32_t c = gColour;
        const BYTE pixel[4] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, kSwatch.left, kSwatch.top, kSwatch.right - kSwatch.left, kSwatch.bottom - kSwatch.top, 0, 0, 1, 1,
                      pixel, &info, DIB_RGB_COLORS, SRCCOPY);
        EndPaint(dialog, &paint);
        ++gPaints;
        return TRUE;
    }
    if (message == kRecolour) {
        gColour = static_cast<std::uint32_t>(wParam);
        InvalidateRect(dialog, reinterpret_cast<const RECT*>(lParam), FALSE);
        return TRUE;
    }
    return usertest::RecordingProc(dialog, message, wParam, lParam);
}

std::uint32_t PixelOf(const uihost::Picture& picture, LONG x, LONG y) {
    const BYTE* p = picture.rgb.data() + 3 * static_cast<std::size_t>(y * picture.width + x);
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

TEST(PaintTest, OnlyTheInvalidPartIsRepainted) {
    qtest::Reset();
    gColour = 0x123456;
    gPaints = 0;
    DialogThread run(IDD_SAMPLE, &SwatchProc);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    uihost::Picture shot;
    ASSERT_TRUE(uihost::TakeClientPicture(run.window, &shot));
    EXPECT_GE(gPaints.load(), 1);
    for (LONG y = kSwatch.top; y < kSwatch.bottom; ++y)
        for (LONG x = kSwatch.left; x < kSwatch.right; ++x) ASSERT_EQ(PixelOf(shot, x, y), 0x123456u) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, kSwatch.left - 1, kSwatch.top), 0xF0F0F0u) << "left of the swatch";

    // The left half made invalid, the whole swatch recoloured: only the left half changes,
    // and the paint was told which part it is.
    const RECT leftHalf{kSwatch.left, kSwatch.top, kSwatch.left + 4, kSwatch.bottom};
    const int paintsBefore = gPaints;
    SendMessageW(run.window, kRecolour, 0xA0B0C0, reinterpret_cast<LPARAM>(&leftHalf));
    ASSERT_TRUE(uihost::TakeClientPicture(run.window, &shot));
    EXPECT_EQ(gPaints.load(), paintsBefore + 1);
    EXPECT_EQ(gLastPaint.left, leftHalf.left);
    EXPECT_EQ(gLastPaint.top, leftHalf.top);
    EXPECT_EQ(gLastPaint.right, leftHalf.right);
    EXPECT_EQ(gLastPaint.bottom, leftHalf.bottom);
    for (LONG y = kSwatch.top; y < kSwatch.bottom; ++y)
        for (LONG x = kSwatch.left; x < kSwatch.right; ++x)
            ASSERT_EQ(PixelOf(shot, x, y), x < leftHalf.right ? 0xA0B0C0u : 0x123456u) << x << "," << y;

    // Nothing invalid: no painting at all.
    ASSERT_TRUE(uihost::TakeClientPicture(run.window, &shot));
    EXPECT_EQ(gPaints.load(), paintsBefore + 1);

    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

TEST(PaintTest, BeginPaintWantsItsRecordAndAWindow) {
    PAINTSTRUCT paint;
    std::memset(&paint, 0xAB, sizeof paint);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(0x4321), &paint), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(0x4321), nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x4321), nullptr, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
