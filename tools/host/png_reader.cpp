// png_reader.cpp — PNG files. The common kind (8-bit RGB or grey, not interlaced, no
// transparency and no colour-space chunk that would change the samples) is inflated with
// libdeflate and unfiltered straight into the picture's rows; every other file, and any
// file the quick path finds anything wrong with, goes through libpng's simplified reading
// interface, which takes every colour type and depth, lays transparent pixels on white and
// words the errors. Both libraries are loaded the first time a PNG is read (libhost.h).
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "image_readers.h"
#include "libhost.h"
#include "pnglib.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libdeflate, loaded with libpng the first time a PNG is read (libhost.h).
constexpr char kDeflateLibrary[] = "libdeflate.so.0";

// libdeflate's calls that the quick path makes.
struct DeflateCalls {
    decltype(&libdeflate_alloc_decompressor) allocDecompressor = nullptr;
    decltype(&libdeflate_free_decompressor) freeDecompressor = nullptr;
    decltype(&libdeflate_zlib_decompress) zlibDecompress = nullptr;
    decltype(&libdeflate_crc32) crc32 = nullptr;
    bool complete = false;  // every call is there
};

// The calls, looked up once; none when the library cannot be loaded (libpng reads every PNG then).
const DeflateCalls* Deflate() {
    static const DeflateCalls calls = [] {
        DeflateCalls c;
        c.complete = LibHostCalls(kDeflateLibrary,
                                  LibHostSlot{&c.allocDecompressor, "libdeflate_alloc_decompressor"},
                                  LibHostSlot{&c.freeDecompressor, "libdeflate_free_decompressor"},
                                  LibHostSlot{&c.zlibDecompress, "libdeflate_zlib_decompress"},
                                  LibHostSlot{&c.crc32, "libdeflate_crc32"});
        return c;
    }();
    return calls.complete ? &calls : nullptr;
}

// Owns a png_image from its first read to the end of the call.
class PngImage {
public:
    explicit PngImage(const PngLibrary* png) : png_(png) {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_->free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }
    const PngLibrary& calls() const { return *png_; }
    std::string Message() const { return image_.message[0] != '\0' ? image_.message : "cannot be decoded"; }

private:
    const PngLibrary* png_;
    png_image image_;
};

// ---- The quick path ----

constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr std::uint8_t kColourGrey = 0, kColourRgb = 2;
enum Filter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool IsType(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// Chunks before the pixel data that make libpng change the samples or add an alpha channel.
bool ChangesSamples(const std::uint8_t* type) {
    return IsType(type, "gAMA") || IsType(type, "cHRM") || IsType(type, "iCCP") || IsType(type, "sBIT") ||
           IsType(type, "tRNS") || IsType(type, "PLTE");
}

struct DecompressorDeleter {
    const DeflateCalls* deflate;
    void operator()(libdeflate_decompressor* d) const { deflate->freeDecompressor(d); }
};

// The PNG's header and its pixel data (the IDAT chunks joined), for the quick path.
struct PlainPng {
    std::uint32_t width = 0, height = 0;
    unsigned channels = 0;
    ByteBuffer deflated;
};

// Walks every chunk up to IEND, checking each CRC; true when the file is of the kind the
// quick path decodes and nothing about it is unusual.
bool ReadPlainPng(const DeflateCalls& deflate, std::span<const std::uint8_t> bytes, PlainPng* png) {
    std::size_t at = sizeof kSignature;
    bool sawHeader = false, sawData = false, dataEnded = false;
    while (bytes.size() - at >= kChunkFrame) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t length = BigEndian32(chunk);
        if (length > kMaxChunkLength || bytes.size() - at - kChunkFrame < length) return false;
        const std::uint8_t* type = chunk + 4;
        const std::uint8_t* body = chunk + 8;
        if (deflate.crc32(0, type, std::size_t{length} + 4) != BigEndian32(body + length)) return false;
        at += kChunkFrame + length;
        if (!sawHeader) {
            // IHDR: width, height, depth 8, grey or RGB, compression 0, filter 0, no interlace.
            if (!IsType(type, "IHDR") || length != 13) return false;
            png->width = BigEndian32(body);
            png->height = BigEndian32(body + 4);
            if (body[8] != 8 || (body[9] != kColourGrey && body[9] != kColourRgb)) return false;
            if (body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
            png->channels = body[9] == kColourRgb ? 3 : 1;
            sawHeader = true;
        } else if (IsType(type, "IDAT")) {
            if (dataEnded) return false;
            sawData = true;
            png->deflated.insert(png->deflated.end(), body, body + length);
        } else if (IsType(type, "IEND")) {
            return sawData;
        } else {
            dataEnded = sawData;
            // Critical chunks (upper-case first letter) the quick path does not know.
            if ((type[0] & 0x20) == 0 || (!sawData && ChangesSamples(type))) return false;
        }
    }
    return false;
}

// Paeth's predictor: whichever of left, above and upper left is nearest to left + above -
// upper left, in that order of preference.
unsigned PaethOf(unsigned left, unsigned above, unsigned upperLeft) {
    const int l = static_cast<int>(left), a = static_cast<int>(above), u = static_cast<int>(upperLeft);
    const int pa = std::abs(a - u), pb = std::abs(l - u), pc = std::abs(l + a - 2 * u);
    const unsigned notLeft = pb <= pc ? above : upperLeft;
    return pa <= pb && pa <= pc ? left : notLeft;
}

// Adds the bytes of two words lane by lane, each lane modulo 256.
std::uint64_t AddLanes(std::uint64_t x, std::uint64_t y) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ((x & kLow7) + (y & kLow7)) ^ ((x ^ y) & ~kLow7);
}

// Undoes one row's filter in place; `above` is the row before, unfiltered (zeros for the
// first row). The filters that predict from the left keep the pixel to the left in
// registers, so that no byte waits for the one just stored. False for an unknown filter.
template <unsigned kChannels>
bool UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes) {
    const auto eachByte = [&](auto predict) {
        unsigned left[kChannels] = {}, upperLeft[kChannels] = {};
        // One channel of the pixel at i (written out per channel, so that all stay in registers).
        const auto channel = [&](std::size_t i, unsigned k) {
            const unsigned up = above[i + k];
            left[k] = (row[i + k] + predict(left[k], up, upperLeft[k])) & 0xFF;
            row[i + k] = static_cast<std::uint8_t>(left[k]);
            upperLeft[k] = up;
        };
        for (std::size_t i = 0; i < rowBytes; i += kChannels) {
            [&]<unsigned... K>(std::integer_sequence<unsigned, K...>) {
                (channel(i, K), ...);
            }(std::make_integer_sequence<unsigned, kChannels>());
        }
    };
    switch (filter) {
        case kNone:
            return true;
        case kSub:
            eachByte([](unsigned l, unsigned, unsigned) { return l; });
            return true;
        case kUp: {
            std::size_t i = 0;
            for (; i + 8 <= rowBytes; i += 8) {
                std::uint64_t x, y;
                std::memcpy(&x, row + i, 8);
                std::memcpy(&y, above + i, 8);
                x = AddLanes(x, y);
                std::memcpy(row + i, &x, 8);
            }
            for (; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
            return true;
        }
        case kAverage:
            eachByte([](unsigned l, unsigned a, unsigned) { return (l + a) / 2; });
            return true;
        case kPaeth:
            eachByte([](unsigned l, unsigned a, unsigned u) { return PaethOf(l, a, u); });
            return true;
        default:
            return false;
    }
}

// Undoes the row filters of `rows` (each a filter byte and then `rowBytes` bytes) and
// stores each row's pixels blue, green, red in the picture.
bool Unfilter(std::uint8_t* rows, std::size_t rowBytes, unsigned channels, Picture* picture) {
    const std::unique_ptr<std::uint8_t[]> zeros(new (std::nothrow) std::uint8_t[rowBytes]());
    if (!zeros) return false;
    const std::uint8_t* above = zeros.get();
    for (long y = 0; y < picture->height; ++y, rows += rowBytes + 1) {
        std::uint8_t* row = rows + 1;
        const bool known = channels == 3 ? UnfilterRow<3>(rows[0], row, above, rowBytes)
                                         : UnfilterRow<1>(rows[0], row, above, rowBytes);
        if (!known) return false;
        std::uint8_t* out = picture->Row(y);
        if (channels == 3) {
            for (std::size_t x = 0; x < rowBytes; x += 3, out += 3) {
                out[0] = row[x + 2];
                out[1] = row[x + 1];
                out[2] = row[x];
            }
        } else {
            for (std::size_t x = 0; x < rowBytes; ++x, out += 3) out[0] = out[1] = out[2] = row[x];
        }
        above = row;
    }
    return true;
}

// Decodes a PNG of the common kind; false, with nothing said, when it is not one or it
// has a fault (libpng then decodes it and words the fault).
bool DecodePlainPng(std::span<const std::uint8_t> bytes, Picture* picture) {
    PlainPng png;
    std::string ignored;
    const DeflateCalls* deflate = Deflate();
    if (deflate == nullptr || !ReadPlainPng(*deflate, bytes, &png) || !CheckImageSize(png.width, png.height, &ignored))
        return false;
    const std::size_t rowBytes = std::size_t{png.width} * png.channels;
    const std::size_t inflatedBytes = (rowBytes + 1) * png.height;
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(deflate->allocDecompressor(),
                                                                                 DecompressorDeleter{deflate});
    if (!inflater) return false;
    ByteBuffer rows;
    try {
        rows.resize(inflatedBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The stream has to fill the rows exactly, as libpng wants it.
    if (deflate->zlibDecompress(inflater.get(), png.deflated.data(), png.deflated.size(), rows.data(), inflatedBytes,
                                nullptr) != LIBDEFLATE_SUCCESS) {
        return false;
    }
    return AllocatePicture(png.width, png.height, picture, &ignored) &&
           Unfilter(rows.data(), rowBytes, png.channels, picture);
}

// ---- libpng ----

// A chunk's type as it is written in the file, each byte that is not a letter as \xNN.
std::string ChunkName(const std::uint8_t* type) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const unsigned c = type[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += static_cast<char>(c);
        } else {
            name += "\\x";
            name += kHex[c >> 4];
            name += kHex[c & 0xF];
        }
    }
    return name;
}

enum class ChunkWalk { UpToData, WholeFile };

// Walks the chunk headers (up to the first IDAT chunk, or up to IEND) and refuses a chunk
// whose data and CRC reach beyond the end of the bytes: libpng takes memory for a chunk at
// the length it declares before it finds the data short, a gigabyte for four bytes that
// lie. A file that ends inside a chunk header is left to libpng. False with the reason.
bool CheckChunkLengths(std::span<const std::uint8_t> bytes, ChunkWalk walk, std::string* error) {
    std::size_t at = sizeof kSignature;
    while (bytes.size() - at >= 8) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t length = BigEndian32(chunk);
        const std::uint8_t* type = chunk + 4;
        if (walk == ChunkWalk::UpToData && IsType(type, "IDAT")) return true;
        const std::size_t left = bytes.size() - at - 8;
        const std::size_t room = left >= 4 ? left - 4 : 0;  // before the CRC
        if (left < 4 || length > room) {
            *error = "bad PNG data: the " + ChunkName(type) + " chunk at offset " + std::to_string(at) + " declares " +
                     std::to_string(length) + " bytes, but the file leaves room for " + std::to_string(room);
            return false;
        }
        if (IsType(type, "IEND")) return true;
        at += kChunkFrame + length;
    }
    return true;
}

// Reads the header; false with the reason.
bool BeginRead(std::span<const std::uint8_t> bytes, PngImage* png, std::string* error) {
    if (png->calls().beginReadFromMemory(png->get(), bytes.data(), bytes.size()) == 0) {
        *error = "bad PNG data: " + png->Message();
        return false;
    }
    return CheckImageSize(png->get()->width, png->get()->height, error);
}

// A palette picture: read as indices and its palette (laid on white), each index checked
// to name an entry of the palette, then turned into blue, green, red.
bool DecodePalette(PngImage* png, Picture* picture, std::string* error) {
    png_image* image = png->get();
    image->format = PNG_FORMAT_BGR_COLORMAP;
    const png_color white = {255, 255, 255};
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(picture->width) * picture->height);
    std::vector<std::uint8_t> palette(PNG_IMAGE_COLORMAP_SIZE(*image));
    if (png->calls().finishRead(image, &white, indices.data(), static_cast<png_int_32>(picture->width),
                              palette.data()) == 0) {
        *error = "bad PNG data: " + png->Message();
        return false;
    }
    const unsigned entries = image->colormap_entries;
    for (long y = 0; y < picture->height; ++y) {
        const std::uint8_t* from = &indices[static_cast<std::size_t>(y) * picture->width];
        std::uint8_t* to = picture->Row(y);
        for (long x = 0; x < picture->width; ++x) {
            if (from[x] >= entries) {
                *error = "bad PNG data: a pixel refers to colour " + std::to_string(from[x] + 1) +
                         " of a palette of " + std::to_string(entries);
                return false;
            }
            std::memcpy(to + 3 * x, &palette[3 * std::size_t{from[x]}], 3);
        }
    }
    return true;
}

// libpng's calls, or none with the reason.
const PngLibrary* PngCalls(std::string* error) {
    const PngLibrary* calls = Png();
    if (calls == nullptr) *error = "PNG pictures cannot be read: " + PngLibraryFile() + " cannot be loaded";
    return calls;
}

}  // namespace

bool IsPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

bool ProbePng(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const PngLibrary* calls = PngCalls(error);
    if (calls == nullptr) return false;
    PngImage png(calls);
    if (!CheckChunkLengths(bytes, ChunkWalk::UpToData, error) || !BeginRead(bytes, &png, error)) return false;
    *info = ImageInfo{ImageFormat::Png, static_cast<long>(png.get()->width), static_cast<long>(png.get()->height)};
    return true;
}

bool DecodePng(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    if (DecodePlainPng(bytes, picture)) return true;
    const PngLibrary* calls = PngCalls(error);
    if (calls == nullptr) return false;
    PngImage png(calls);
    if (!CheckChunkLengths(bytes, ChunkWalk::WholeFile, error) || !BeginRead(bytes, &png, error)) return false;
    if (!AllocatePicture(png.get()->width, png.get()->height, picture, error)) return false;
    if ((png.get()->format & PNG_FORMAT_FLAG_COLORMAP) != 0) return DecodePalette(&png, picture, error);
    png.get()->format = PNG_FORMAT_BGR;
    const png_color white = {255, 255, 255};
    if (png.calls().finishRead(png.get(), &white, picture->pixels.data(), static_cast<png_int_32>(picture->stride),
                               nullptr) == 0) {
        *error = "bad PNG data: " + png.Message();
        return false;
    }
    return true;
}
