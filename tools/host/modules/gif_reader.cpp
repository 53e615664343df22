// gif_reader.cpp — GIF files through giflib: the first image of the file (an animation's
// first frame) on its logical screen, transparent and uncovered parts white.
//
// Records are read one by one up to the first image, so an animation's later frames are
// never decoded or held in memory.
#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image_readers.h"

namespace {

// The bytes giflib reads from, and how far it has read.
struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// giflib's read callback: copies up to `count` bytes; fewer at the end.
int ReadGif(GifFileType* gif, GifByteType* into, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t left = source->bytes.size() - source->at;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(count));
    std::memcpy(into, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

// Opens the file and reads its screen descriptor; false with the reason.
bool OpenGif(GifSource* source, GifFile* gif, std::string* error) {
    int code = 0;
    gif->reset(DGifOpen(source, ReadGif, &code));
    if (!*gif) {
        *error = std::string("bad GIF data: ") + GifErrorString(code);
        return false;
    }
    return CheckImageSize((*gif)->SWidth, (*gif)->SHeight, error);
}

std::string GifReason(const GifFile& gif) {
    const char* text = GifErrorString(gif->Error);
    return std::string("bad GIF data: ") + (text != nullptr ? text : "cannot be decoded");
}

// Rows of an interlaced image in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

}  // namespace

bool ProbeGif(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    GifSource source{bytes};
    GifFile gif;
    if (!OpenGif(&source, &gif, error)) return false;
    *info = ImageInfo{ImageFormat::Gif, static_cast<long>(gif->SWidth), static_cast<long>(gif->SHeight)};
    return true;
}

bool DecodeGif(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    GifSource source{bytes};
    GifFile gif;
    if (!OpenGif(&source, &gif, error) || !AllocatePicture(gif->SWidth, gif->SHeight, picture, error)) return false;
    for (long y = 0; y < picture->height; ++y) std::memset(picture->Row(y), 0xFF, picture->width * 3);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            *error = GifReason(gif);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            *error = "the GIF file holds no image";
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                *error = GifReason(gif);
                return false;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    *error = GifReason(gif);
                    return false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            *error = GifReason(gif);
            return false;
        }
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (colours == nullptr) {
            *error = "the GIF image has no colour table";
            return false;
        }
        if (!CheckImageSize(desc.Width, desc.Height, error)) return false;
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        for (const int y : StoredRowOrder(desc.Height, desc.Interlace)) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                *error = GifReason(gif);
                return false;
            }
            const long row = desc.Top + y;
            if (row < 0 || row >= picture->height) continue;
            for (int x = 0; x < desc.Width; ++x) {
                const long column = desc.Left + x;
                const int index = line[static_cast<std::size_t>(x)];
                if (column < 0 || column >= picture->width || index == transparent) continue;
                if (index >= colours->ColorCount) {
                    *error = "a GIF pixel refers to colour " + std::to_string(index) + " of a colour table of " +
                             std::to_string(colours->ColorCount);
                    return false;
                }
                const GifColorType& c = colours->Colors[index];
                std::uint8_t* out = picture->Row(row) + 3 * column;
                out[0] = c.Blue;
                out[1] = c.Green;
                out[2] = c.Red;
            }
        }
        return true;
    }
}
