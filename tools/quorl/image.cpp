// image.cpp — format recognition, the shared picture helpers and reading image files.
#include "image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "image_readers.h"

namespace {

// Files are read in pieces of this size, so that a file growing while it is read, or one
// without a known size, cannot push past kMaxImageFileBytes.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// Lets unique_ptr own the stream, so it is closed on every way out of ReadImageFile, early returns
// included.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

const char kUnknownFormat[] = "not an image quorl can read (PNG, JPEG, BMP or PNM)";

}  // namespace

// The sizes fit the header's fields because a picture made by AllocatePicture has passed
// CheckImageSize. The row padding is part of pixels, so biSizeImage counts it too.
BITMAPINFOHEADER Picture::Header() const {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = -static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(pixels.size());
    return header;
}

// Takes long long so that a reader can pass a size as the file states it, zero or negative
// included, before narrowing it.
bool CheckImageSize(long long width, long long height, std::string* error) {
    if (width < 1 || height < 1) {
        *error = "the picture is empty (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
    // The sides are compared first, so the product is at most 32768 x 32768 and cannot overflow. A
    // picture of 32768 x 2048 is exactly at the pixel limit and passes; 32768 x 2049 does not.
    if (width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
        *error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; at most " + std::to_string(kMaxImageSide) + " on a side and " +
                 std::to_string(kMaxImagePixels >> 20) + " million pixels)";
        return false;
    }
    return true;
}

bool AllocatePicture(long long width, long long height, Picture* picture, std::string* error) {
    if (!CheckImageSize(width, height, error)) return false;
    picture->width = static_cast<long>(width);
    picture->height = static_cast<long>(height);
    // Three bytes a pixel, rounded up to a multiple of 4: a width of 5 gives 15 bytes and a stride
    // of 16, a width of 4 stays at 12.
    picture->stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    try {
        // Replaces whatever a reused picture held; 0xFF in all three colours is white, and the
        // padding gets it too.
        picture->pixels.assign(picture->stride * static_cast<std::size_t>(height), 0xFF);
    } catch (const std::bad_alloc&) {
        picture->pixels.clear();
        *error = "not enough memory for the picture";
        return false;
    }
    return true;
}

// The first format that recognises the bytes decides: when its reader fails, that reason stands
// and no other format is tried. DecodeImage must keep the same tests in the same order, so that
// both choose the same reader.
bool ProbeImage(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    if (IsPng(bytes)) return ProbePng(bytes, info, error);
    if (IsJpeg(bytes)) return ProbeJpeg(bytes, info, error);
    if (IsBmp(bytes)) return ProbeBmp(bytes, info, error);
    if (IsPnm(bytes)) return ProbePnm(bytes, info, error);
    *error = kUnknownFormat;
    return false;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    if (IsPng(bytes)) return DecodePng(bytes, picture, error);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, picture, error);
    if (IsBmp(bytes)) return DecodeBmp(bytes, picture, error);
    if (IsPnm(bytes)) return DecodePnm(bytes, picture, error);
    *error = kUnknownFormat;
    return false;
}

bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    std::error_code ignored;
    // A folder is caught here because on Linux fopen opens one for reading and only the read
    // fails. With the error code the test does not throw; a missing path counts as no folder and
    // fopen reports it.
    if (std::filesystem::is_directory(path, ignored)) {
        *error = "it is a folder";
        return false;
    }
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = errno != 0 ? std::strerror(errno) : "cannot open it";
        return false;
    }
    bytes->clear();
    try {
        for (;;) {
            const std::size_t have = bytes->size();
            // Makes room for a full piece, then cuts back to what arrived. A file of 2.5 MB takes
            // three rounds, the last one short.
            bytes->resize(have + kReadPiece);
            const std::size_t got = std::fread(bytes->data() + have, 1, kReadPiece, file.get());
            bytes->resize(have + got);
            // fread returns less than asked only at the end of the file or on an error; the ferror
            // test after the loop tells them apart.
            if (got < kReadPiece) break;
            if (bytes->size() > kMaxImageFileBytes) {
                *error = "the file is larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MB";
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to read the file";
        return false;
    }
    if (std::ferror(file.get())) {
        *error = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    return true;
}

bool ProbeImageFile(const std::string& path, ImageInfo* info, std::string* error) {
    std::vector<std::uint8_t> bytes;
    // Probing also reads the whole file first. When reading fails, the probe is skipped and the
    // read's reason stays in error.
    return ReadImageFile(path, &bytes, error) && ProbeImage(bytes, info, error);
}

bool DecodeImageFile(const std::string& path, Picture* picture, std::string* error) {
    std::vector<std::uint8_t> bytes;
    return ReadImageFile(path, &bytes, error) && DecodeImage(bytes, picture, error);
}
