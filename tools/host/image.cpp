// image.cpp — format recognition, the shared picture helpers and reading image files.
#include "image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "image_formats.h"
#include "image_readers.h"
#include "memhost.h"

namespace {

// Files are read in pieces of this size, so that a file growing while it is read, or one
// without a known size, cannot push past kMaxImageFileBytes.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// Probing reads this much of a file first: enough for the headers of nearly every picture.
constexpr std::uint64_t kProbeBytes = 64 << 10;

// Closes a file; standard input stays open for whoever reads it next.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != stdin) std::fclose(file);
    }
};

// The reason given for bytes of no known format.
std::string UnknownFormat() { return "not a picture quorl can read (" + ImageFormatList() + ")"; }

// Buffers of this size and more (a card's picture is about 1.6 MB) are mapped blocks
// (memhost.h), their pages present in one go.
// The sanitizer builds keep them on the ordinary heap, where out-of-bounds accesses are caught.
constexpr std::size_t kMappedBufferBytes = std::size_t{1} << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBuffers = false;
#else
constexpr bool kMapLargeBuffers = true;
#endif

}  // namespace

void* AllocateBufferMemory(std::size_t bytes) {
    if (!kMapLargeBuffers || bytes < kMappedBufferBytes) return ::operator new(bytes);
    void* block = MemHostMapBlock(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void FreeBufferMemory(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (!kMapLargeBuffers || bytes < kMappedBufferBytes) {
        ::operator delete(block);
    } else {
        MemHostUnmapBlock(block, bytes);
    }
}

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

bool CheckImageSize(long long width, long long height, std::string* error) {
    if (width < 1 || height < 1) {
        *error = "the picture is empty (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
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
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    picture->stride = (rowBytes + 3) / 4 * 4;
    try {
        picture->pixels.resize(picture->stride * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        picture->pixels.clear();
        picture->pixels.shrink_to_fit();
        *error = "not enough memory for the picture";
        return false;
    }
    if (picture->stride != rowBytes) {
        for (long y = 0; y < picture->height; ++y)
            std::memset(picture->Row(y) + rowBytes, 0, picture->stride - rowBytes);
    }
    return true;
}

bool ProbeImage(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    return ProbeImageHead(bytes, bytes.size(), info, error);
}

namespace {

// Whether the first bytes are those of a format quorl reads.
bool IsKnownFormat(std::span<const std::uint8_t> head) {
    return IsPng(head) || IsJpeg(head) || IsBmp(head) || IsPnm(head) || IsGif(head) || IsTiff(head) ||
           IsWebP(head) || IsPdf(head);
}

}  // namespace

bool ProbeImageHead(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error) {
    if (IsPng(head)) return ProbePng(head, info, error);
    if (IsJpeg(head)) return ProbeJpeg(head, info, error);
    if (IsBmp(head)) return ProbeBmp(head, fileSize, info, error);
    if (IsPnm(head)) return ProbePnm(head, fileSize, info, error);
    if (IsGif(head)) return ProbeGif(head, info, error);
    if (IsTiff(head)) return ProbeTiff(head, info, error);
    if (IsWebP(head)) return ProbeWebP(head, info, error);
    if (IsPdf(head)) return ProbePdf(head, info, error);
    *error = UnknownFormat();
    return false;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    return DecodeImage(bytes, DecodeOptions{}, picture, error);
}

bool DecodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options, Picture* picture,
                 std::string* error) {
    int orientation = kUprightOrientation;
    bool decoded = false;
    if (IsPng(bytes)) {
        decoded = DecodePng(bytes, picture, error);
        if (decoded && options.autorotate) orientation = PngOrientation(bytes);
    } else if (IsJpeg(bytes)) {
        decoded = DecodeJpeg(bytes, picture, options.autorotate ? &orientation : nullptr, error);
    } else if (IsBmp(bytes)) {
        decoded = DecodeBmp(bytes, picture, error);
    } else if (IsPnm(bytes)) {
        decoded = DecodePnm(bytes, picture, error);
    } else if (IsGif(bytes)) {
        decoded = DecodeGif(bytes, picture, error);
    } else if (IsTiff(bytes)) {
        decoded = DecodeTiff(bytes, picture, error);
    } else if (IsWebP(bytes)) {
        decoded = DecodeWebP(bytes, picture, error);
    } else if (IsPdf(bytes)) {
        decoded = RenderPdfPage(bytes, options.page, options.dpiX, options.dpiY, picture, error);
    } else {
        *error = UnknownFormat();
    }
    return decoded && TurnUpright(orientation, picture, error);
}

namespace {

// An image file being read: opened once, its size taken when it was opened, then read in
// pieces that are appended to a buffer or handed to a decoder.
class ImageFile {
public:
    // Opens the file; false with the reason ("No such file or directory", "it is a folder").
    bool Open(const std::string& path, std::string* error) {
        if (path == kStandardInputName) {
            file_.reset(stdin);
            known_ = 0;
            return true;
        }
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) {
            *error = "it is a folder";
            return false;
        }
        errno = 0;
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_) {
            *error = errno != 0 ? std::strerror(errno) : "cannot open it";
            return false;
        }
        // The size the file has now (none for a pipe or a device): a file of that size is
        // read in one piece, and one byte more shows whether it grew meanwhile.
        std::error_code sizeUnknown;
        const std::uintmax_t known =
            std::filesystem::is_regular_file(path, sizeUnknown) ? std::filesystem::file_size(path, sizeUnknown) : 0;
        known_ = !sizeUnknown && known > 0 ? known : 0;
        if (known_ > kMaxImageFileBytes) {
            *error = TooLarge();
            return false;
        }
        return true;
    }

    // Appends the next bytes to `bytes` until it holds `most` bytes or the file ends; false
    // with the reason (a read error, no memory, a file larger than kMaxImageFileBytes).
    bool Append(ByteBuffer* bytes, std::uint64_t most, std::string* error) {
        // A file without a known size (a pipe, /dev/zero) is read no further than asked
        // either: its head is looked at before memory is taken for the rest.
        const std::uint64_t limit = std::min<std::uint64_t>(most, kMaxImageFileBytes + 1);
        try {
            std::uint64_t piece = known_ > 0 ? known_ + 1 - std::min<std::uint64_t>(known_, read_) : kReadPiece;
            while (bytes->size() < limit) {
                const std::size_t have = bytes->size();
                const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, limit - have));
                bytes->resize(have + want);
                const std::size_t got = Read(bytes->data() + have, want);
                bytes->resize(have + got);
                if (got < want) break;
                piece = kReadPiece;
            }
        } catch (const std::bad_alloc&) {
            *error = "not enough memory to read the file";
            return false;
        }
        if (std::ferror(file_.get())) {
            *error = errno != 0 ? std::strerror(errno) : "read error";
            return false;
        }
        if (bytes->size() > kMaxImageFileBytes) {
            *error = TooLarge();
            return false;
        }
        return true;
    }

    // Reads up to `count` further bytes into `into`; how many arrived (fewer at the end of
    // the file or on a read error, which Failed() then tells).
    std::size_t Read(std::uint8_t* into, std::size_t count) {
        const std::size_t got = std::fread(into, 1, count, file_.get());
        read_ += got;
        return got;
    }
    bool Failed() const { return std::ferror(file_.get()) != 0; }

    // The file's size as far as it is known: its size when it was opened, or the bytes read
    // so far when that was none or the file has grown.
    std::uint64_t Size() const { return std::max(known_, read_); }
    bool SizeKnown() const { return known_ > 0; }

private:
    static std::string TooLarge() {
        return "the file is larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MB";
    }

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t known_ = 0;
    std::uint64_t read_ = 0;
};

}  // namespace

bool IsStreamPath(const std::string& path) {
    std::error_code ignored;
    return path == kStandardInputName || !std::filesystem::is_regular_file(path, ignored);
}

std::string PictureName(const std::string& path) { return path == kStandardInputName ? "standard input" : path; }

bool ReadImageFile(const std::string& path, ByteBuffer* bytes, std::string* error, std::uint64_t most,
                   std::uint64_t* fileSize) {
    ImageFile file;
    bytes->clear();
    if (!file.Open(path, error)) return false;
    // A stream (a pipe, /dev/zero) tells no size: its first bytes must show a picture
    // before memory is taken for the rest.
    if (!file.SizeKnown() && most > kProbeBytes) {
        if (!file.Append(bytes, kProbeBytes, error)) return false;
        if (bytes->size() == kProbeBytes && !IsKnownFormat(*bytes)) {
            *error = UnknownFormat();
            return false;
        }
    }
    if (!file.Append(bytes, most, error)) return false;
    if (fileSize != nullptr) *fileSize = file.Size();
    return true;
}

bool ProbeImageFile(const std::string& path, ImageInfo* info, std::string* error) {
    ByteBuffer head;
    std::uint64_t fileSize = 0;
    if (!ReadImageFile(path, &head, error, kProbeBytes, &fileSize)) return false;
    std::string headError;
    if (ProbeImageHead(head, fileSize, info, &headError)) return true;
    // The first bytes tell the format: what is no picture at all is refused on them.
    if (head.size() >= fileSize || !IsKnownFormat(head)) {
        *error = headError;
        return false;
    }
    // The headers may reach beyond the start that was read (a PNG or JPEG with large
    // metadata first): the whole file decides.
    ByteBuffer bytes;
    return ReadImageFile(path, &bytes, error) && ProbeImage(bytes, info, error);
}

bool DecodeImageFile(const std::string& path, Picture* picture, std::string* error) {
    ByteBuffer bytes;
    return DecodeImageFile(path, &bytes, picture, error);
}

bool DecodeImageFile(const std::string& path, ByteBuffer* bytes, Picture* picture, std::string* error) {
    return DecodeImageFile(path, DecodeOptions{}, bytes, picture, error);
}

bool DecodeImageFile(const std::string& path, const DecodeOptions& options, ByteBuffer* bytes, Picture* picture,
                     std::string* error) {
    ImageFile file;
    bytes->clear();
    if (!file.Open(path, error) || !file.Append(bytes, kProbeBytes, error)) return false;
    // Binary PNM rows are turned into picture rows as they are read, without the whole file
    // in memory; every other picture is decoded from all its bytes.
    const PnmStream stream = DecodePnmStream(
        *bytes, file.Size(), [&file](std::uint8_t* into, std::size_t count) { return file.Read(into, count); },
        picture, error);
    if (stream == PnmStream::Decoded) return true;
    if (stream == PnmStream::Failed) {
        if (file.Failed()) *error = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    return file.Append(bytes, kMaxImageFileBytes + 1, error) && DecodeImage(*bytes, options, picture, error);
}
