// image.h — the pictures quorl prints: reading PNG, JPEG, BMP and PNM files into one
// picture layout that the engine can draw.
//
// Every reader works on the file's bytes in memory and checks every size it reads against
// them before it uses it. Probing reads only what is needed for the format and size (and,
// where the format allows, checks that the pixel data is all there); decoding reads it all,
// binary PNM files a few rows at a time straight into the picture's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "wingdi.h"

// Largest side and pixel count accepted: a card is 982 x 560 dots, so anything larger is
// only scaled down, and the limits keep one decoded picture under 200 MB.
inline constexpr long kMaxImageSide = 32768;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{64} << 20;
// Largest image file read.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{512} << 20;

enum class ImageFormat { Png, Jpeg, Bmp, Pnm, Gif, Tiff, WebP, Pdf };

struct ImageInfo {
    ImageFormat format = ImageFormat::Png;
    long width = 0;   // pixels as stored (before any EXIF turn); a PDF's first page in points
    long height = 0;
    int pages = 1;    // a PDF's pages; one for every other format
};

// How a picture is decoded.
struct DecodeOptions {
    // Turn the picture upright by the EXIF orientation of a JPEG or PNG (phone photos).
    bool autorotate = true;
    // A PDF page (from 0) and the resolution it is rendered at, across and down.
    int page = 0;
    double dpiX = 72;
    double dpiY = 72;
};

// Memory for the buffers below; large blocks come straight from the system with their
// pages populated in one go (outside the sanitizer builds), since a decoded picture is
// written whole at once and first-touch page faults would cost more than the decoding.
// Throws std::bad_alloc when there is none.
void* AllocateBufferMemory(std::size_t bytes);
void FreeBufferMemory(void* block, std::size_t bytes) noexcept;

// Hands out memory whose bytes are left as they are when a vector grows: the buffers below
// are written whole right after they are sized, so clearing them first would only cost time.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateBufferMemory(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { FreeBufferMemory(block, count * sizeof(T)); }
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
// Bytes of a file or a picture; resize() leaves new bytes unset.
using ByteBuffer = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

// A decoded picture: 24-bit pixels stored blue, green, red, the top row first, each row
// padded to a multiple of 4 bytes (the padding is zero). Transparent parts are laid on white.
struct Picture {
    long width = 0;
    long height = 0;
    std::size_t stride = 0;
    ByteBuffer pixels;

    std::uint8_t* Row(long y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* Row(long y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    // The header that describes the pixels to the engine (negative height: top row first).
    BITMAPINFOHEADER Header() const;
};

// Recognises the format by its first bytes and reads the size; false with the reason.
bool ProbeImage(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
// The same from the first bytes of a file of `fileSize` bytes: the sizes of the pixel data
// are checked against the whole file. A false may only mean that `head` is too short.
bool ProbeImageHead(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error);
// Decodes the whole picture; false with the reason (the picture is then undefined). A
// picture that was decoded before keeps its memory for this one.
bool DecodeImage(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool DecodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options, Picture* picture,
                 std::string* error);
// The size of a PDF page (from 0) in points, as it is shown (its own turn applied); false
// with the reason when the bytes are not a PDF or have no such page.
bool PdfPageSize(std::span<const std::uint8_t> bytes, int page, double* width, double* height, std::string* error);

// The path that stands for standard input.
inline constexpr char kStandardInputName[] = "-";
// Whether the path is read as a stream that can be read only once: standard input, a pipe,
// a device (anything but a regular file). Such a picture is read whole once and decoded
// from memory.
bool IsStreamPath(const std::string& path);
// The path as messages name it ("standard input" for "-").
std::string PictureName(const std::string& path);

// Reads a whole file ("-": standard input), or its first `most` bytes;
// false with the reason ("No such file or directory"). `fileSize`, when given, receives the
// size of the whole file.
bool ReadImageFile(const std::string& path, ByteBuffer* bytes, std::string* error,
                   std::uint64_t most = kMaxImageFileBytes + 1, std::uint64_t* fileSize = nullptr);
// ReadImageFile followed by ProbeImage or DecodeImage. The reasons do not name the file.
// Probing reads only the start of the file unless the format needs more.
bool ProbeImageFile(const std::string& path, ImageInfo* info, std::string* error);
bool DecodeImageFile(const std::string& path, Picture* picture, std::string* error);
// DecodeImageFile reading the file into `bytes`, which keeps its memory for the next file.
bool DecodeImageFile(const std::string& path, ByteBuffer* bytes, Picture* picture, std::string* error);
bool DecodeImageFile(const std::string& path, const DecodeOptions& options, ByteBuffer* bytes, Picture* picture,
                     std::string* error);
