// Pictures of a dialog as it stands: its texts, buttons and trackbar drawn where the host
// listing says they are, and the same picture as a PNG file.
#include <png.h>

#include <algorithm>
#include <filesystem>

#include "tests/platform/user/user_test_support.h"

namespace {

using usertest::ControlWithId;
using usertest::DialogThread;

constexpr int kInk = 0x60;  // a pixel darker than this (every channel) counts as text

struct Rgb {
    int r, g, b;
};

Rgb At(const uihost::Picture& p, LONG x, LONG y) {
    const BYTE* px = p.rgb.data() + 3 * static_cast<std::size_t>(y * p.width + x);
    return Rgb{px[0], px[1], px[2]};
}

// The columns of `box` that hold a pixel matching `test`, as [first, last]; {-1, -1} when none.
template <class Test>
std::pair<LONG, LONG> ColumnsWhere(const uihost::Picture& p, const RECT& box, Test test) {
    std::pair<LONG, LONG> found{-1, -1};
    for (LONG x = box.left; x < box.right; ++x)
        for (LONG y = box.top; y < box.bottom; ++y)
            if (test(At(p, x, y))) {
                if (found.first < 0) found.first = x;
                found.second = x;
                break;
            }
    return found;
}

bool IsInk(Rgb c) { return c.r < kInk && c.g < kInk && c.b < kInk; }
bool IsGrey(Rgb c) { return c.r == c.g && c.g == c.b && c.r >= kInk && c.r < 0xC0; }
bool IsBlue(Rgb c) { return c.b > 0x80 && c.r < 0x40; }

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
};

TEST_F(PictureTest, TextsAndControlsAreDrawnWhereTheyStand) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    std::vector<uihost::Control> controls;
    ASSERT_TRUE(uihost::ListControls(run.window, &controls));
    uihost::Picture shot;
    ASSERT_TRUE(uihost::TakeClientPicture(run.window, &shot));
    RECT client{};
    GetClientRect(run.window, &client);
    ASSERT_EQ(shot.width, client.right);
    ASSERT_EQ(shot.height, client.bottom);

    // Left text starts at its left edge, right text ends at its right edge.
    const RECT left = ControlWithId(controls, IDC_LEFT_LABEL).rect;
    const auto leftInk = ColumnsWhere(shot, left, IsInk);
    ASSERT_GE(leftInk.first, 0) << "no text in the left label";
    EXPECT_LE(leftInk.first - left.left, 3);
    EXPECT_GT(left.right - leftInk.second, 20) << "left text reaches " << leftInk.second;
    const RECT right = ControlWithId(controls, IDC_RIGHT_LABEL).rect;
    const auto rightInk = ColumnsWhere(shot, right, IsInk);
    ASSERT_GE(rightInk.first, 0) << "no text in the right label";
    EXPECT_LE(right.right - 1 - rightInk.second, 3);
    EXPECT_GT(rightInk.first - right.left, 20) << "right text starts at " << rightInk.first;

    // The disabled button's text is grey, the enabled ones' is black.
    const RECT apply = ControlWithId(controls, IDC_APPLY).rect;
    const RECT applyInside{apply.left + 3, apply.top + 3, apply.right - 3, apply.bottom - 3};
    EXPECT_EQ(ColumnsWhere(shot, applyInside, IsInk).first, -1);
    EXPECT_GE(ColumnsWhere(shot, applyInside, IsGrey).first, 0);
    const RECT cancel = ControlWithId(controls, IDCANCEL).rect;
    EXPECT_GE(ColumnsWhere(shot, RECT{cancel.left + 3, cancel.top + 3, cancel.right - 3, cancel.bottom - 3}, IsInk).first, 0);
    // Only the default button has the blue frame.
    const RECT ok = ControlWithId(controls, IDOK).rect;
    EXPECT_TRUE(IsBlue(At(shot, ok.left, (ok.top + ok.bottom) / 2)));
    EXPECT_FALSE(IsBlue(At(shot, cancel.left, (cancel.top + cancel.bottom) / 2)));

    // The thumb follows the trackbar's position: at the left end, then at the right end.
    const uihost::Control slider = ControlWithId(controls, IDC_SLIDER);
    const auto thumbAtStart = ColumnsWhere(shot, slider.rect, IsBlue);
    ASSERT_GE(thumbAtStart.first, 0) << "no thumb";
    EXPECT_LT(thumbAtStart.second - slider.rect.left, 20);
    ASSERT_TRUE(uihost::MoveTrackbar(slider.window, usertest::kSliderMax));
    ASSERT_TRUE(uihost::TakeClientPicture(run.window, &shot));
    const auto thumbAtEnd = ColumnsWhere(shot, slider.rect, IsBlue);
    EXPECT_LT(slider.rect.right - thumbAtEnd.first, 20) << "thumb at " << thumbAtEnd.first;

    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

// The whole window, frame and caption included, written as a PNG and read back.
TEST_F(PictureTest, ADialogIsSavedAsAPngOfItsWholeWindow) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    uihost::Picture shot;
    ASSERT_TRUE(uihost::TakePicture(run.window, &shot));
    RECT outer{};
    GetWindowRect(run.window, &outer);
    EXPECT_EQ(shot.width, outer.right - outer.left);
    EXPECT_EQ(shot.height, outer.bottom - outer.top);
    // The caption's text is drawn in the bar above the client area.
    RECT client{};
    GetClientRect(run.window, &client);
    const LONG captionBottom = shot.height - client.bottom;
    ASSERT_GT(captionBottom, 2);
    const auto captionText = ColumnsWhere(shot, RECT{0, 1, shot.width, captionBottom - 1},
                                          [](Rgb c) { return c.r > 0xE0 && c.g > 0xE0 && c.b > 0xE0; });
    EXPECT_GE(captionText.first, 0) << "no caption text";

    std::filesystem::create_directories(PICTURE_DIR);
    const std::string path = std::string(PICTURE_DIR) + "/sample_dialog.png";
    ASSERT_TRUE(uihost::SavePng(shot, path));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(static_cast<LONG>(image.width), shot.width);
    EXPECT_EQ(static_cast<LONG>(image.height), shot.height);
    EXPECT_TRUE(pixels == shot.rgb);

    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

TEST_F(PictureTest, NoPictureOfAWindowThatIsGoneNorAPngOfNothing) {
    uihost::Picture shot;
    shot.width = 7;
    EXPECT_FALSE(uihost::TakePicture(reinterpret_cast<HWND>(0x1234), &shot));
    EXPECT_EQ(shot.width, 7) << "left alone";
    std::vector<BYTE> png{1, 2, 3};
    EXPECT_FALSE(uihost::EncodePng(uihost::Picture{}, &png));
    uihost::Picture wrongSize{2, 2, std::vector<BYTE>(5)};
    EXPECT_FALSE(uihost::EncodePng(wrongSize, &png));
}

}  // namespace
