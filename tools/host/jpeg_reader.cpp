// jpeg_reader.cpp — JPEG files through libjpeg, decoded straight into blue-green-red rows;
// CMYK and YCCK files (as print-minded editors save them) through CMYK rows, and the EXIF
// block's orientation read on the way.
//
// libjpeg reports errors through a callback that must not return; it jumps back to the
// reading function, which then only releases the decompressor. No C++ object with a
// destructor lives between the jump point and the jump. A warning that means image data
// is missing (a cut-off file) counts as an error: the decoder would fill the rest of the
// picture with grey, and a card printed from that is wasted.
//
// libjpeg is loaded the first time a JPEG is met (libhost.h), so that other cards never load it.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "image_readers.h"
#include "libhost.h"

namespace {

// The library by its file name, which follows the version its header declares (libjpeg.so.62).
const std::string kJpegLibrary = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);

// The library's calls that the reader makes.
struct JpegCalls {
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) createDecompress = nullptr;
    decltype(&jpeg_destroy_decompress) destroyDecompress = nullptr;
    decltype(&jpeg_mem_src) memSrc = nullptr;
    decltype(&jpeg_save_markers) saveMarkers = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    decltype(&jpeg_start_decompress) startDecompress = nullptr;
    decltype(&jpeg_read_scanlines) readScanlines = nullptr;
    decltype(&jpeg_finish_decompress) finishDecompress = nullptr;
    bool complete = false;  // every call is there
};

// The calls, looked up once; none with the reason when the library cannot be loaded.
const JpegCalls* Jpeg(std::string* error) {
    static const JpegCalls calls = [] {
        const char* library = kJpegLibrary.c_str();
        JpegCalls c;
        c.complete = LibHostCalls(library,
                                  LibHostSlot{&c.stdError, "jpeg_std_error"},
                                  LibHostSlot{&c.createDecompress, "jpeg_CreateDecompress"},
                                  LibHostSlot{&c.destroyDecompress, "jpeg_destroy_decompress"},
                                  LibHostSlot{&c.memSrc, "jpeg_mem_src"},
                                  LibHostSlot{&c.saveMarkers, "jpeg_save_markers"},
                                  LibHostSlot{&c.readHeader, "jpeg_read_header"},
                                  LibHostSlot{&c.startDecompress, "jpeg_start_decompress"},
                                  LibHostSlot{&c.readScanlines, "jpeg_read_scanlines"},
                                  LibHostSlot{&c.finishDecompress, "jpeg_finish_decompress"});
        return c;
    }();
    if (calls.complete) return &calls;
    *error = "JPEG pictures cannot be read: " + kJpegLibrary + " cannot be loaded";
    return nullptr;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailJpeg(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) about missing data end the decoding; the others and the trace
// messages are dropped.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) FailJpeg(info);
}

// Colour spaces libjpeg turns into blue-green-red itself, and those it gives as CMYK.
bool CanConvert(J_COLOR_SPACE space) { return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB; }
bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// The orientation of the first APP1 block that is EXIF; upright without one.
int OrientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker != kExifMarker || marker->data_length < sizeof kExifHeader ||
            std::memcmp(marker->data, kExifHeader, sizeof kExifHeader) != 0)
            continue;
        return ExifOrientation({marker->data + sizeof kExifHeader, marker->data_length - sizeof kExifHeader});
    }
    return kUprightOrientation;
}

// One CMYK row into blue, green, red. Files with an Adobe marker store the inks inverted
// (0 is full ink), as Adobe's programs write them; the others store them as they are.
void CmykRow(const std::uint8_t* cmyk, long width, bool inverted, std::uint8_t* out) {
    for (long x = 0; x < width; ++x, cmyk += 4, out += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[2 - c] : 255u - cmyk[2 - c];
            out[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
    }
}

struct Decompressor {
    const JpegCalls* jpeg;
    jpeg_decompress_struct info;
    JpegErrors errors;
};

// Sets up the decompressor on the bytes, keeping the EXIF blocks when asked; the caller
// has armed errors.jump.
void Start(Decompressor* d, std::span<const std::uint8_t> bytes, bool keepExif = false) {
    d->jpeg->createDecompress(&d->info, JPEG_LIB_VERSION, sizeof d->info);
    d->jpeg->memSrc(&d->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (keepExif) d->jpeg->saveMarkers(&d->info, kExifMarker, 0xFFFF);
    d->jpeg->readHeader(&d->info, TRUE);
}

// The size and colour space as read; false with the reason.
bool CheckHeader(const jpeg_decompress_struct& info, std::string* error) {
    if (!CheckImageSize(info.image_width, info.image_height, error)) return false;
    if (!CanConvert(info.jpeg_color_space) && !IsCmyk(info.jpeg_color_space)) {
        *error = "JPEG images in colour space " + std::to_string(info.jpeg_color_space) + " are not supported";
        return false;
    }
    return true;
}

// Sends the library's errors to FailJpeg (which jumps back to the caller's setjmp) and
// keeps its warnings out of stderr.
void RouteErrors(Decompressor* d) {
    d->info.err = d->jpeg->stdError(&d->errors.manager);
    d->errors.manager.error_exit = FailJpeg;
    d->errors.manager.emit_message = OnJpegMessage;
}

}  // namespace

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ProbeJpeg(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    Decompressor d{};
    d.jpeg = Jpeg(error);
    if (d.jpeg == nullptr) return false;
    RouteErrors(&d);
    if (setjmp(d.errors.jump) != 0) {
        d.jpeg->destroyDecompress(&d.info);
        *error = std::string("bad JPEG data: ") + d.errors.message;
        return false;
    }
    Start(&d, bytes);
    const bool ok = CheckHeader(d.info, error);
    if (ok) {
        *info = ImageInfo{ImageFormat::Jpeg, static_cast<long>(d.info.image_width),
                          static_cast<long>(d.info.image_height)};
    }
    d.jpeg->destroyDecompress(&d.info);
    return ok;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Picture* picture, int* orientation, std::string* error) {
    Decompressor d{};
    d.jpeg = Jpeg(error);
    if (d.jpeg == nullptr) return false;
    RouteErrors(&d);
    // The CMYK row lives outside the jump's reach: a plain buffer freed on both paths.
    std::unique_ptr<std::uint8_t[]> cmykRow;
    if (setjmp(d.errors.jump) != 0) {
        d.jpeg->destroyDecompress(&d.info);
        *error = std::string("bad JPEG data: ") + d.errors.message;
        return false;
    }
    Start(&d, bytes, orientation != nullptr);
    if (!CheckHeader(d.info, error) || !AllocatePicture(d.info.image_width, d.info.image_height, picture, error)) {
        d.jpeg->destroyDecompress(&d.info);
        return false;
    }
    if (orientation != nullptr) *orientation = OrientationOf(d.info);
    const bool cmyk = IsCmyk(d.info.jpeg_color_space);
    const bool inverted = d.info.saw_Adobe_marker != FALSE;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (cmyk) cmykRow.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(d.info.image_width) * 4]);
    if (cmyk && !cmykRow) {
        d.jpeg->destroyDecompress(&d.info);
        *error = "not enough memory for the picture";
        return false;
    }
    d.jpeg->startDecompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        const auto y = static_cast<long>(d.info.output_scanline);
        JSAMPROW row = cmyk ? cmykRow.get() : picture->Row(y);
        d.jpeg->readScanlines(&d.info, &row, 1);
        if (cmyk) CmykRow(cmykRow.get(), picture->width, inverted, picture->Row(y));
    }
    d.jpeg->finishDecompress(&d.info);
    d.jpeg->destroyDecompress(&d.info);
    return true;
}
