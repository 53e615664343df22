// orient.cpp — the EXIF orientation of photos: read through libexif (loaded the first time
// a photo's EXIF block is read, libhost.h), and the picture turned and mirrored upright.
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "image_readers.h"
#include "libhost.h"

namespace {

constexpr char kExifLibrary[] = "libexif.so.12";

constexpr int kMostOrientation = 8;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t kPngSignatureBytes = 8;
constexpr std::size_t kChunkOverhead = 12;  // length, type and CRC

// The library's calls that the orientation needs.
struct ExifCalls {
    decltype(&exif_data_new) dataNew = nullptr;
    decltype(&exif_data_unref) dataUnref = nullptr;
    decltype(&exif_data_set_option) setOption = nullptr;
    decltype(&exif_data_load_data) loadData = nullptr;
    decltype(&exif_content_get_entry) getEntry = nullptr;
    decltype(&exif_data_get_byte_order) byteOrder = nullptr;
    decltype(&exif_get_short) getShort = nullptr;
    bool complete = false;  // every call is there
};

// The calls, looked up once; none when the library cannot be loaded.
const ExifCalls* Exif() {
    static const ExifCalls calls = [] {
        ExifCalls c;
        c.complete = LibHostCalls(kExifLibrary,
                                  LibHostSlot{&c.dataNew, "exif_data_new"},
                                  LibHostSlot{&c.dataUnref, "exif_data_unref"},
                                  LibHostSlot{&c.setOption, "exif_data_set_option"},
                                  LibHostSlot{&c.loadData, "exif_data_load_data"},
                                  LibHostSlot{&c.getEntry, "exif_content_get_entry"},
                                  LibHostSlot{&c.byteOrder, "exif_data_get_byte_order"},
                                  LibHostSlot{&c.getShort, "exif_get_short"});
        return c;
    }();
    return calls.complete ? &calls : nullptr;
}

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
    // Without the library no orientation can be read: the photo is taken as it is stored.
    const ExifCalls* exif = Exif();
    if (exif == nullptr) return kUprightOrientation;
    // libexif wants the block with its "Exif" header in front.
    std::vector<std::uint8_t> block(std::begin(kExifHeader), std::end(kExifHeader));
    block.insert(block.end(), tiff.begin(), tiff.end());
    const auto unref = [exif](ExifData* data) { exif->dataUnref(data); };
    std::unique_ptr<ExifData, decltype(unref)> data(exif->dataNew(), unref);
    if (!data) return kUprightOrientation;
    exif->setOption(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif->loadData(data.get(), block.data(), static_cast<unsigned>(block.size()));
    ExifEntry* entry = exif->getEntry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return kUprightOrientation;
    const int value = exif->getShort(entry->data, exif->byteOrder(data.get()));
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
