// test_card.cpp — draws the areas on a card page and prints it through the driver.
#include "test_card.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "print_job.h"

namespace {

// The landscape page and where it lies on the card: pixels across, down, and the page's
// offset from the card's leading edge (the printhead prints 312 dpi along the long side,
// its printable area starts 38 pixels in).
constexpr int kPageWidth = 982;
constexpr int kPageHeight = 560;
constexpr double kPixelsPerTenth = 312.0 / 254.0;
constexpr int kPageOffset = 38;
constexpr int kFrame = 4;
constexpr unsigned char kWhite = 255, kShade = 200, kInk = 0;

int PageColumn(long tenths) {
    return std::clamp(static_cast<int>(tenths * kPixelsPerTenth) - kPageOffset, 0, kPageWidth);
}

void Fill(std::string& page, int left, int top, int right, int bottom, unsigned char grey) {
    for (int y = std::max(top, 0); y < std::min(bottom, kPageHeight); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, kPageWidth); ++x) page[y * kPageWidth + x] = static_cast<char>(grey);
    }
}

// Removes a temporary folder and its file when it goes.
struct TempFolder {
    std::string path;
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string DrawTestCard(const PrinterConfiguration& config) {
    std::string page(std::size_t{kPageWidth} * kPageHeight, static_cast<char>(kWhite));
    if (config.areas[2] && config.areas[3]) {
        Fill(page, PageColumn(*config.areas[2]), 0, PageColumn(*config.areas[3]), kPageHeight, kShade);
    }
    if (config.areas[0] && config.areas[1]) {
        const int left = PageColumn(*config.areas[0]), right = PageColumn(*config.areas[1]);
        Fill(page, left, 0, left + kFrame, kPageHeight, kInk);
        Fill(page, right - kFrame, 0, right, kPageHeight, kInk);
        Fill(page, left, 0, right, kFrame, kInk);
        Fill(page, left, kPageHeight - kFrame, right, kPageHeight, kInk);
    }
    for (long mm = 0; mm * 10 <= kCardLengthTenths; mm += 10) {
        const int x = PageColumn(mm * 10);
        Fill(page, x - 1, kPageHeight / 2 - (mm % 50 == 0 ? 40 : 20), x + 1, kPageHeight / 2 + (mm % 50 == 0 ? 40 : 20), kInk);
    }
    return page;
}

bool PrintTestCard(const PrinterConfiguration& config, const std::u16string& output, std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorlcfgXXXXXX").string();
    TempFolder folder;
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a temporary folder for the test card";
        return false;
    }
    folder.path = pattern;
    const std::string picture = folder.path + "/testcard.pgm";
    {
        std::ofstream out(picture, std::ios::binary);
        out << "P5\n" << kPageWidth << " " << kPageHeight << "\n255\n" << DrawTestCard(config);
        if (!out) {
            *error = picture + ": cannot write the test card";
            return false;
        }
    }
    PrintRequest request;
    request.printer = config.printer;
    request.images = {picture};
    request.output = output;
    request.settings.orientation = CardOrientation::Landscape;
    request.fit = Fit::Stretch;
    const JobResult result = RunPrintJob(request);
    if (!result.Ok()) *error = result.message;
    return result.Ok();
}
