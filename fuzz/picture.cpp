// Fuzz target: the picture reader of the print command on any bytes (one target for each
// format's seed corpus) — the format probe, the decoder, the row-wise decoder of binary PNM
// files (fed in small pieces, as a file is read) and the placement of the picture on the card.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tools/host/fit.h"
#include "tools/host/image.h"
#include "tools/host/image_readers.h"

namespace {

// The card's page in landscape and portrait, at the printhead's resolution.
constexpr long kPageLong = 982;
constexpr long kPageShort = 560;
constexpr long kDpiLong = 312;
constexpr long kDpiShort = 296;
// What the streaming decoder finds already read; it asks for the rest a few rows at a time.
constexpr std::size_t kHeadBytes = 256;
// Pictures whose header gives more pixels are probed but not decoded: a few header bytes
// that claim a large picture cost the decoder its whole picture's memory and time, which
// would slow the run a hundredfold for code that does not depend on the size. The size
// limits themselves (kMaxImageSide, kMaxImagePixels) have unit tests.
constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t{1} << 20;
// PDF pages are rendered at a quarter of 72 dots an inch. The PDF library (not instrumented)
// draws the page; the reader's own steps, the size check before rendering and the copy of
// the rows, are the same at any resolution, while the library's time grows with the dots.
constexpr double kPdfDpi = 18;
constexpr double kPdfScale = kPdfDpi / 72;

// Whether a decoded side is the probed one: the same, or for a PDF page (probed in points,
// rounded) the scaled size to within a dot and the probe's rounding.
bool SameSide(long decoded, long probed, ImageFormat format) {
    if (format != ImageFormat::Pdf) return decoded == probed;
    return std::fabs(static_cast<double>(decoded) - static_cast<double>(probed) * kPdfScale) <= 1 + kPdfScale / 2;
}

// Every placement of a decoded picture lies inside the picture and inside the page.
void CheckPlacements(long width, long height) {
    for (const Fit fit : {Fit::Contain, Fit::Cover, Fit::Stretch}) {
        for (const bool landscape : {true, false}) {
            const long pageWidth = landscape ? kPageLong : kPageShort;
            const long pageHeight = landscape ? kPageShort : kPageLong;
            const Placement p = PlacePicture(width, height, pageWidth, pageHeight, landscape ? kDpiLong : kDpiShort,
                                             landscape ? kDpiShort : kDpiLong, fit);
            fuzz::Require(p.source.left >= 0 && p.source.top >= 0 && p.source.right <= width &&
                              p.source.bottom <= height && p.source.left < p.source.right &&
                              p.source.top < p.source.bottom,
                          "the placement's source lies inside the picture");
            fuzz::Require(p.dest.left >= 0 && p.dest.top >= 0 && p.dest.right <= pageWidth &&
                              p.dest.bottom <= pageHeight && p.dest.left < p.dest.right && p.dest.top < p.dest.bottom,
                          "the placement's destination lies inside the page");
        }
    }
}

// Decodes the bytes the way a file is read: a head first, then the rest as it is asked for
// (all that is asked for, fewer only at the end, as from a file).
PnmStream DecodeInPieces(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    const std::span<const std::uint8_t> head = bytes.first(std::min(bytes.size(), kHeadBytes));
    std::size_t at = head.size();
    return DecodePnmStream(
        head, bytes.size(),
        [&](std::uint8_t* into, std::size_t count) {
            const std::size_t given = std::min(count, bytes.size() - at);
            std::memcpy(into, bytes.data() + at, given);
            at += given;
            return given;
        },
        picture, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy = fuzz::ExactCopy({data, size});
    const std::span<const std::uint8_t> bytes(copy);

    ImageInfo info;
    std::string probeError;
    const bool probed = ProbeImage(bytes, &info, &probeError);
    if (probed && static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) > kMaxFuzzPixels)
        return 0;
    Picture picture;
    std::string error;
    // As stored: the probe gives the size before any EXIF turn.
    const bool decoded =
        DecodeImage(bytes, DecodeOptions{.autorotate = false, .dpiX = kPdfDpi, .dpiY = kPdfDpi}, &picture, &error);
    fuzz::Require(!decoded || probed, "a picture that decodes passes the probe");
    if (decoded) {
        fuzz::Require(SameSide(picture.width, info.width, info.format) &&
                          SameSide(picture.height, info.height, info.format),
                      "the decoded size is the probed size");
        fuzz::Require(picture.pixels.size() == picture.stride * static_cast<std::size_t>(picture.height) &&
                          picture.stride >= static_cast<std::size_t>(picture.width) * 3,
                      "the picture's rows hold its pixels");
        CheckPlacements(picture.width, picture.height);
    }

    Picture streamed;
    std::string streamError;
    const PnmStream stream = DecodeInPieces(bytes, &streamed, &streamError);
    if (stream == PnmStream::Decoded) {
        fuzz::Require(decoded, "a PNM file that decodes in pieces decodes whole");
        fuzz::Require(streamed.width == picture.width && streamed.height == picture.height &&
                          streamed.stride == picture.stride && streamed.pixels == picture.pixels,
                      "a PNM file decodes in pieces to the same picture as whole");
    }
    if (stream == PnmStream::Failed) fuzz::Require(!decoded, "a PNM file that fails in pieces fails whole");
    return 0;
}
