// Where pictures land on the page: one to one at the page's size, otherwise scaled with
// their proportions kept in inches on the device's unequal resolutions.
#include "fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    long width, height;          // the picture
    long pageWidth, pageHeight;  // the page in dots
    long dpiX, dpiY;
    Fit fit;
    RECTL source, dest;
};

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "{" + std::string.
std::string Text(const RECTL& r) {
    std::string text = "{";
    for (const LONG value : {r.left, r.top, r.right, r.bottom}) text.append(std::to_string(value)).append(",");
    text.back() = '}';
    return text;
}

TEST(PlacePicture, PlacesEachPictureByTheFit) {
    // Landscape pages are 982 x 560 dots at 312 x 296 dpi, portrait ones 560 x 982 at 296 x 312.
    const FitCase cases[] = {
        {"page-sized landscape", 982, 560, 982, 560, 312, 296, Fit::Cover, {0, 0, 982, 560}, {0, 0, 982, 560}},
        {"page-sized portrait", 560, 982, 560, 982, 296, 312, Fit::Contain, {0, 0, 560, 982}, {0, 0, 560, 982}},
        // 560 dots down are 1.892 inches, which are 590 dots across.
        {"square, contain", 100, 100, 982, 560, 312, 296, Fit::Contain, {0, 0, 100, 100}, {196, 0, 786, 560}},
        {"one pixel, contain", 1, 1, 982, 560, 312, 296, Fit::Contain, {0, 0, 1, 1}, {196, 0, 786, 560}},
        {"wide, contain", 2000, 100, 982, 560, 312, 296, Fit::Contain, {0, 0, 2000, 100}, {0, 256, 982, 303}},
        {"landscape picture on a portrait page, contain", 982, 560, 560, 982, 296, 312, Fit::Contain,
         {0, 0, 982, 560}, {0, 322, 560, 659}},
        {"a sliver keeps one dot", 32768, 1, 982, 560, 312, 296, Fit::Contain, {0, 0, 32768, 1}, {0, 279, 982, 280}},
        // The page shows 60 of the square's 100 rows, cut from the middle.
        {"square, cover", 100, 100, 982, 560, 312, 296, Fit::Cover, {0, 20, 100, 80}, {0, 0, 982, 560}},
        {"wide, cover", 2000, 100, 982, 560, 312, 296, Fit::Cover, {917, 0, 1083, 100}, {0, 0, 982, 560}},
        {"square, stretch", 100, 100, 982, 560, 312, 296, Fit::Stretch, {0, 0, 100, 100}, {0, 0, 982, 560}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = PlacePicture(c.width, c.height, c.pageWidth, c.pageHeight, c.dpiX, c.dpiY, c.fit);
        EXPECT_EQ(Text(p.source), Text(c.source));
        EXPECT_EQ(Text(p.dest), Text(c.dest));
    }
}

}  // namespace
