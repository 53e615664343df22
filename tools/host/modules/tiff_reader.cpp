// tiff_reader.cpp — TIFF files through libtiff's RGBA interface: the first image of the
// file in any of the layouts, depths and colour models libtiff turns into RGBA (16-bit,
// palette, CMYK, YCbCr...), its own orientation applied, alpha laid on white.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "image_readers.h"

namespace {

// The bytes libtiff reads from, where it is, and the first error it reported.
struct TiffSource {
    std::span<const std::uint8_t> bytes;
    // May lie past the end after a seek; ReadTiff then delivers nothing.
    toff_t at = 0;
    std::string message;
};

// The end test comes first because size minus position is unsigned and would wrap once a seek has
// passed the end. With 100 bytes, position 90 and a count of 50, it copies 10, and the next call
// returns 0.
tmsize_t ReadTiff(thandle_t handle, void* into, tmsize_t count) {
    auto* source = static_cast<TiffSource*>(handle);
    if (count < 0 || source->at >= source->bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(source->bytes.size() - source->at, static_cast<std::size_t>(count));
    std::memcpy(into, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<tmsize_t>(n);
}
// The file is opened for reading only, so nothing is taken.
tmsize_t WriteTiff(thandle_t, void*, tmsize_t) { return 0; }
// Any whence other than SEEK_CUR and SEEK_END counts from the start. The offset is unsigned, so a
// step back relies on wraparound in the sum. The result is not held to the file's size.
toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->bytes.size() : 0;
    source->at = base + offset;
    return source->at;
}
// Nothing to release: the bytes belong to the caller.
int CloseTiff(thandle_t) { return 0; }
toff_t SizeTiff(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
// Returning 0 declines a mapping, so libtiff fetches everything through ReadTiff.
int MapTiff(thandle_t, void**, toff_t*) { return 0; }
void UnmapTiff(thandle_t, void*, toff_t) {}

// Keeps the first error of the file; warnings are dropped.
int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* source = static_cast<TiffSource*>(user);
    // Later errors usually follow from the first, which names the cause. Text beyond 255
    // characters is cut off.
    if (source->message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        source->message = text;
    }
    // A nonzero result keeps libtiff from passing the message on to its global handler, which
    // prints to stderr.
    return 1;
}
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffClose>;

std::string TiffReason(const TiffSource& source) {
    return "bad TIFF data: " + (source.message.empty() ? std::string("cannot be decoded") : source.message);
}

// Opens the file and reads its first image's size; false with the reason.
bool OpenTiff(TiffSource* source, TiffFile* tiff, long* width, long* height, std::string* error) {
    // Needed only during the open call: libtiff copies the settings into its own handle, so they
    // can be freed on return.
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) {
        *error = "not enough memory for the picture";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, source);
    // No single block larger than the largest picture's RGBA raster.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    // In the mode, r opens for reading and m turns memory mapping off. The handle keeps the
    // pointer to the source for its callbacks, so the source must outlive the TIFF.
    tiff->reset(TIFFClientOpenExt("picture", "rm", source, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeTiff,
                                  MapTiff, UnmapTiff, options.get()));
    if (!*tiff) {
        *error = TiffReason(*source);
        return false;
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (TIFFGetField(tiff->get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(tiff->get(), TIFFTAG_IMAGELENGTH, &h) != 1) {
        *error = "bad TIFF data: the image has no size";
        return false;
    }
    // Checked before the sizes are handed out, so callers can size buffers from them.
    if (!CheckImageSize(w, h, error)) return false;
    *width = static_cast<long>(w);
    *height = static_cast<long>(h);
    return true;
}

}  // namespace

bool ProbeTiff(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    TiffSource source{bytes};
    TiffFile tiff;
    long width = 0;
    long height = 0;
    if (!OpenTiff(&source, &tiff, &width, &height, error)) return false;
    // TIFFRGBAImageOK writes its explanation here and expects room for 1024 characters. It judges
    // the layout from the tags, without decoding pixels.
    char reason[1024] = {};
    if (TIFFRGBAImageOK(tiff.get(), reason) != 1) {
        *error = std::string("TIFF images of this kind are not supported: ") + reason;
        return false;
    }
    *info = ImageInfo{ImageFormat::Tiff, width, height};
    return true;
}

bool DecodeTiff(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    // Declared before the file handle so that it is destroyed after it; closing still calls back
    // with this source.
    TiffSource source{bytes};
    TiffFile tiff;
    long width = 0;
    long height = 0;
    if (!OpenTiff(&source, &tiff, &width, &height, error)) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[pixels]);
    if (!raster) {
        *error = "not enough memory for the picture";
        return false;
    }
    // Top-left orientation puts the first row at the top, where libtiff's plain RGBA call starts
    // at the bottom. The final 1 stops at the first decoding error, so a damaged file fails
    // instead of giving a partial picture.
    if (TIFFReadRGBAImageOriented(tiff.get(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  raster.get(), ORIENTATION_TOPLEFT, 1) != 1) {
        *error = TiffReason(source);
        return false;
    }
    // Allocated only after decoding succeeds, so a bad file leaves the caller's picture untouched.
    if (!AllocatePicture(width, height, picture, error)) return false;
    for (long y = 0; y < height; ++y) {
        const std::uint32_t* in = raster.get() + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = picture->Row(y);
        for (long x = 0; x < width; ++x, out += 3) {
            // The RGBA interface gives premultiplied alpha, so white shows through by adding.
            const std::uint32_t p = in[x];
            // The share of white to add: 0 for an opaque pixel, 255 for a fully clear one. Red at
            // half cover, stored as 128 with alpha 128, gets 127 added to each channel and becomes
            // red 255, green and blue 127. The cap matters when a colour exceeds its alpha: 200
            // with alpha 128 sums to 327, which would wrap to 71.
            const unsigned clear = 255 - TIFFGetA(p);
            out[0] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(p) + clear));
            out[1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(p) + clear));
            out[2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(p) + clear));
        }
    }
    return true;
}
