// Fuzz target: the interface driver's preview picture loader on a file of any content —
// the packed DIB it gives back holds its header, its colour table and whole rows, bottom
// row first, in a block of exactly that size; whatever it refuses leaves no memory behind.
// What it loads then goes through the image adjustments dialog's preview steps, the
// intensity mapping and the contrast curve, in place, for one of a few slider values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winnt/ui/dib_loader.h"

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
// Pictures of up to this many bytes of rows also go through the preview steps. The steps
// treat every row alike, and a row of the widest picture the loader takes (kMaxDibSide
// dots of 32 bits, 128 KiB) fits four times; more rows would only make a run slower.
constexpr DWORD kPreviewStepBytes = 512u << 10;
// Intensity and contrast pairs of the preview steps: the ends, the middle and one between.
// Each input takes one pair, by its length (mutations change lengths all the time, so every
// pair meets every kind of picture): both steps build their 64 Ki-entry pair table for each
// pair whatever the picture, and four pairs an input were most of a run's time.
constexpr LONG kSliderValues[][2] = {{-100, -100}, {0, 0}, {30, -20}, {100, 100}};
constexpr std::size_t kSliderPairs = sizeof kSliderValues / sizeof kSliderValues[0];

// The file the loader reads, in memory where the system has a memory file system, removed
// when the run ends.
std::filesystem::path& PictureFile() {
    static std::filesystem::path file;
    return file;
}

void RemovePictureFile() {
    std::error_code ignored;
    std::filesystem::remove(PictureFile(), ignored);
}

// Bytes of one padded row of the header's width and depth.
std::uint64_t RowBytes(const BITMAPINFOHEADER& header) {
    return (std::uint64_t{header.biBitCount} * static_cast<std::uint32_t>(header.biWidth) + 31) / 32 * 4;
}

// What a loaded picture must be, whatever the file held.
void CheckDib(HGLOBAL block) {
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    fuzz::Require(bytes != nullptr, "the block can be locked");
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    fuzz::Require(header.biSize == kInfoHeaderSize, "the header is an info header");
    fuzz::Require(header.biWidth > 0 && header.biWidth <= kMaxDibSide, "the width is within the loader's limit");
    fuzz::Require(header.biHeight > 0 && header.biHeight <= kMaxDibSide, "the picture is stored bottom row first");
    fuzz::Require(header.biCompression == BI_RGB, "the rows are not compressed");
    const std::uint64_t rows = RowBytes(header) * static_cast<std::uint64_t>(header.biHeight);
    fuzz::Require(header.biSizeImage >= rows && header.biSizeImage <= kMaxDibImageBytes,
                  "the block holds whole rows and no more than the limit");
    const std::size_t table = std::size_t{4} * DibColorCount(bytes);
    fuzz::Require(header.biBitCount > 8 || table != 0, "a palette picture has its colour table");
    fuzz::Require(GlobalSize(block) == kInfoHeaderSize + table + header.biSizeImage,
                  "the block is the header, the table and the rows");
    // The block's last byte is read: the block is one allocation, so a size larger than what
    // was taken is the sanitizer's finding (a copy of the whole block costs more than the load).
    const volatile BYTE last = bytes[GlobalSize(block) - 1];
    (void)last;
    GlobalUnlock(block);
}

// The dialog's preview steps on a copy of the loaded block of exactly its size, for the
// pair of slider values given; every read and write must stay within the stated rows.
void RunPreviewSteps(HGLOBAL block, const LONG (&sliders)[2]) {
    const auto* loaded = static_cast<const BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER header;
    std::memcpy(&header, loaded, sizeof header);
    if (header.biSizeImage > kPreviewStepBytes) {
        GlobalUnlock(block);
        return;
    }
    std::vector<BYTE> working(loaded, loaded + GlobalSize(block));
    GlobalUnlock(block);
    const std::size_t pixels = kInfoHeaderSize + std::size_t{4} * DibColorCount(working.data());
    const auto [intensity, contrast] = sliders;
    auto* workingHeader = reinterpret_cast<BITMAPINFOHEADER*>(working.data());
    ToneTable table;
    BuildIntensityTable(table, intensity);
    BitmapView view{};
    MakeBitmapView(workingHeader, working.data() + pixels, &view);
    MapChannels(table, table, table, &view, &view);
    AdjustContrastPreview(contrast, contrast, contrast, workingHeader, working.data() + pixels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PictureFile() = fuzz::ScratchPath("quorl-fuzz-dib");
    std::atexit(RemovePictureFile);
    qtest::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(PictureFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string path = PictureFile().string();
    const std::u16string wide(path.begin(), path.end());
    if (HGLOBAL block = LoadDib(reinterpret_cast<LPCWSTR>(wide.c_str()))) {
        CheckDib(block);
        RunPreviewSteps(block, kSliderValues[size % kSliderPairs]);
        GlobalFree(block);
    }
    fuzz::Require(qtest::OutstandingAllocations() == 0, "nothing the loader took is left");
    fuzz::Require(qtest::OpenFileCount() == 0, "the file is closed again");
    return 0;
}
