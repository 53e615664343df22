// orient.cpp — the EXIF orientation of photos: read through libexif, and the picture turned
// and mirrored upright.
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "image_readers.h"

namespace {

constexpr int kMostOrientation = 8;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t kPngSignatureBytes = 8;
constexpr std::size_t kChunkOverhead = 12;  // length, type and CRC

struct ExifDataFree {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Where the stored pixel (x, y) of a width x height picture goes in the upright one, whose
// width is `outWidth`: orientation 2 is mirrored across, 3 turned half round, 4 mirrored
// down, 5 mirrored along the main diagonal, 6 stored a quarter turn anticlockwise (turned
// clockwise to be upright), 7 along the other diagonal, 8 stored a quarter turn clockwise.
void UprightAt(int orientation, long x, long y, long width, long height, long* outX, long* outY) {
    switch (orientation) {
        case 2: *outX = width - 1 - x; *outY = y; break;
        case 3: *outX = width - 1 - x; *outY = height - 1 - y; break;
        case 4: *outX = x; *outY = height - 1 - y; break;
        case 5: *outX = y; *outY = x; break;
        case 6: *outX = height - 1 - y; *outY = x; break;
        case 7: *outX = height - 1 - y; *outY = width - 1 - x; break;
        case 8: *outX = y; *outY = width - 1 - x; break;
        default: *outX = x; *outY = y; break;
    }
}

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> tiff) {
    // libexif wants the block with its "Exif" header in front.
    std::vector<std::uint8_t> block(std::begin(kExifHeader), std::end(kExifHeader));
    block.insert(block.end(), tiff.begin(), tiff.end());
    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    if (!data) return kUprightOrientation;
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), block.data(), static_cast<unsigned>(block.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return kUprightOrientation;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= kUprightOrientation && value <= kMostOrientation ? value : kUprightOrientation;
}

int PngOrientation(std::span<const std::uint8_t> bytes) {
    // The chunks after the signature, up to the image data: eXIf must come before it.
    std::size_t at = kPngSignatureBytes;
    while (bytes.size() - at >= kChunkOverhead) {
        const std::uint32_t length = Be32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        if (length > bytes.size() - at - kChunkOverhead) break;
        if (std::memcmp(type, "eXIf", 4) == 0) return ExifOrientation(bytes.subspan(at + 8, length));
        if (std::memcmp(type, "IDAT", 4) == 0) break;
        at += kChunkOverhead + length;
    }
    return kUprightOrientation;
}

bool TurnUpright(int orientation, Picture* picture, std::string* error) {
    if (orientation <= kUprightOrientation || orientation > kMostOrientation) return true;
    const bool across = orientation >= 5;  // the sides change places
    Picture upright;
    if (!AllocatePicture(across ? picture->height : picture->width, across ? picture->width : picture->height,
                         &upright, error))
        return false;
    for (long y = 0; y < picture->height; ++y) {
        const std::uint8_t* in = picture->Row(y);
        for (long x = 0; x < picture->width; ++x, in += 3) {
            long outX = 0;
            long outY = 0;
            UprightAt(orientation, x, y, picture->width, picture->height, &outX, &outY);
            std::memcpy(upright.Row(outY) + 3 * outX, in, 3);
        }
    }
    *picture = std::move(upright);
    return true;
}
