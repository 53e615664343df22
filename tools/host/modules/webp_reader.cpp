// webp_reader.cpp — WebP files through libwebp (lossy and lossless, still images; an
// animation's frames are not read), alpha laid on white.
#include <webp/decode.h>

#include <cstring>
#include <memory>
#include <new>

#include "image_readers.h"

namespace {

// The features of the file; false with the reason.
bool ReadFeatures(std::span<const std::uint8_t> bytes, WebPBitstreamFeatures* features, std::string* error) {
    // Parses only the headers, so both probing and decoding can reject a file before any pixel is
    // decoded.
    if (WebPGetFeatures(bytes.data(), bytes.size(), features) != VP8_STATUS_OK) {
        *error = "bad WebP data: its headers cannot be read";
        return false;
    }
    // The simple decoding calls used below handle still images only.
    if (features->has_animation != 0) {
        *error = "animated WebP images are not supported";
        return false;
    }
    return CheckImageSize(features->width, features->height, error);
}

}  // namespace

bool ProbeWebP(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    WebPBitstreamFeatures features{};
    if (!ReadFeatures(bytes, &features, error)) return false;
    *info = ImageInfo{ImageFormat::WebP, static_cast<long>(features.width), static_cast<long>(features.height)};
    return true;
}

// The picture is allocated before decoding, so a failure after that point leaves it allocated with
// unfinished contents.
bool DecodeWebP(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    WebPBitstreamFeatures features{};
    if (!ReadFeatures(bytes, &features, error) || !AllocatePicture(features.width, features.height, picture, error))
        return false;
    const char kBad[] = "bad WebP data: the picture cannot be decoded";
    if (features.has_alpha == 0) {
        // Without alpha, libwebp decodes straight into the picture, already in its blue, green,
        // red order. Passing the stride makes each row start where Row expects it, even if rows
        // are padded.
        if (WebPDecodeBGRInto(bytes.data(), bytes.size(), picture->pixels.data(), picture->pixels.size(),
                              static_cast<int>(picture->stride)) == nullptr) {
            *error = kBad;
            return false;
        }
        // libwebp writes only the pixels; the row padding stays as AllocatePicture left it.
        return true;
    }
    // The temporary buffer has four bytes a pixel and no padding: a 100 x 50 image takes 400 bytes
    // a row and 20000 in all.
    const std::size_t rowBytes = static_cast<std::size_t>(picture->width) * 4;
    const std::size_t size = rowBytes * static_cast<std::size_t>(picture->height);
    std::unique_ptr<std::uint8_t[]> bgra(new (std::nothrow) std::uint8_t[size]);
    if (!bgra) {
        *error = "not enough memory for the picture";
        return false;
    }
    if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), bgra.get(), size, static_cast<int>(rowBytes)) == nullptr) {
        *error = kBad;
        return false;
    }
    for (long y = 0; y < picture->height; ++y) {
        const std::uint8_t* in = bgra.get() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = picture->Row(y);
        for (long x = 0; x < picture->width; ++x, in += 4, out += 3) {
            // These colours are not premultiplied, unlike the TIFF reader's, so each must be
            // weighted by the alpha in the fourth byte. Simply adding white would turn a
            // half-covered 255 into 382.
            for (int c = 0; c < 3; ++c) out[c] = OnWhite(in[c], in[3]);
        }
    }
    return true;
}
