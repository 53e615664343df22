// Fuzz target: the preview picture loader of the image adjustments dialog on any file, then
// the dialog's preview steps on what it loaded: the intensity mapping and the contrast curve,
// in place, as the dialog runs them for a few slider values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winnt/ui/dib_loader.h"

namespace {

// Pictures up to this many bytes of rows also go through the preview steps.
constexpr DWORD kToneStepBytes = 4u << 20;
// Intensity and contrast pairs the steps run with: the ends, the middle and one in between.
constexpr LONG kValues[][2] = {{-100, -100}, {0, 0}, {30, -20}, {100, 100}};

// The file the loader reads, one per fuzzing process, in the temporary folder.
const std::string& InputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("quorl_fuzz_dib_" + std::to_string(getpid()) + ".bmp")).string();
    return path;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// What a loaded block must be: a normalised, upright header the loader accepts, and room
// for its colour table and every row it states.
void CheckBlock(HGLOBAL block) {
    const auto* dib = static_cast<const BYTE*>(GlobalLock(block));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    fuzz::Require(header->biSize == 40, "the header is an info header");
    fuzz::Require(header->biWidth > 0 && header->biWidth <= kMaxDibSide, "the width is within the limit");
    fuzz::Require(header->biHeight > 0 && header->biHeight <= kMaxDibSide, "the picture is upright and within the limit");
    fuzz::Require(header->biCompression == BI_RGB, "the picture is not compressed");
    const WORD colors = DibColorCount(header);
    fuzz::Require(colors <= 256 && (header->biBitCount > 8 || colors <= (1u << header->biBitCount)),
                  "the colour table fits the depth");
    const std::uint64_t row = (std::uint64_t{header->biBitCount} * static_cast<std::uint32_t>(header->biWidth) + 31) / 32 * 4;
    fuzz::Require(header->biSizeImage >= row * static_cast<std::uint64_t>(header->biHeight), "every row is there");
    fuzz::Require(header->biSizeImage <= kMaxDibImageBytes, "the rows are within the limit");
    fuzz::Require(GlobalSize(block) >= 40 + 4 * SIZE_T{colors} + header->biSizeImage, "the block holds it all");
    GlobalUnlock(block);
}

// The dialog's preview steps on a copy of the block of exactly its size, for each pair of
// values.
void RunPreviewSteps(HGLOBAL block) {
    const auto* loaded = static_cast<const BYTE*>(GlobalLock(block));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(loaded);
    const std::size_t pixels = 40 + 4 * std::size_t{DibColorCount(header)};
    const std::vector<BYTE> base(loaded, loaded + pixels + header->biSizeImage);
    GlobalUnlock(block);
    for (const auto& [intensity, contrast] : kValues) {
        std::vector<BYTE> working = base;
        auto* workingHeader = reinterpret_cast<BITMAPINFOHEADER*>(working.data());
        ToneTable table;
        BuildIntensityTable(table, intensity);
        BitmapView view{};
        MakeBitmapView(workingHeader, working.data() + pixels, &view);
        MapChannels(table, table, table, &view, &view);
        AdjustContrastPreview(contrast, contrast, contrast, workingHeader, working.data() + pixels);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qtest::Reset();
    qtest::KeepEvents(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    const HGLOBAL block = LoadDib(Wide(path).c_str());
    if (block != nullptr) {
        CheckBlock(block);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
        const bool small = header->biSizeImage <= kToneStepBytes;
        GlobalUnlock(block);
        if (small) RunPreviewSteps(block);
        GlobalFree(block);
    }
    fuzz::Require(qtest::OpenFileCount() == 0, "the file is closed again");
    std::remove(path.c_str());
    return 0;
}
