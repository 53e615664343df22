// dib_loader.cpp — the preview picture loader: a bitmap file read into one
// packed DIB.
#include "winnt/ui/dib_loader.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr WORD kBitmapType = 0x4D42;  // "BM"
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr UINT kFileHeaderSize = 14;
// Bytes of the header as first read, and how far a core header's file goes back
// after it.
constexpr UINT kHeaderRead = kInfoHeaderSize;
constexpr LONG kCoreRewind = static_cast<LONG>(kInfoHeaderSize - kCoreHeaderSize);
// Pieces in which the pixel rows are read.
constexpr DWORD kReadPiece = 0x8000;
// Colour-table entries a picture deeper than 8 bits may still carry.
constexpr DWORD kMaxOptionalColors = 256;

struct CoreHeader {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(CoreHeader) == 12);

struct FileCloser {
    void operator()(HFILE* file) const {
        _lclose(*file);
        delete file;
    }
};

// A global block freed unless released.
struct GlobalFreer {
    void operator()(void* block) const { GlobalFree(static_cast<HGLOBAL>(block)); }
};
using GlobalBlock = std::unique_ptr<void, GlobalFreer>;

// A path in the ANSI code page, terminated; false when it does not fit the loader's buffer
// (the conversion leaves a buffer it cannot fill alone, so a long path is never cut).
bool AnsiPath(LPCWSTR path, char (&ansi)[kDibPathBytes]) {
    return WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kDibPathBytes, nullptr, nullptr) > 0;
}

// Entries a depth allows in its colour table.
DWORD ColorsForDepth(WORD bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

bool KnownDepth(WORD bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Bytes of one padded row, or 0 when it does not fit 32 bits.
std::uint64_t RowBytes(const BITMAPINFOHEADER& header) {
    return (std::uint64_t{header.biBitCount} * static_cast<std::uint32_t>(header.biWidth) + 31) / 32 * 4;
}

// Whether the loader can honour the picture: see the header's comment.
bool Acceptable(const BITMAPINFOHEADER& header, DWORD colors) {
    const LONG height = header.biHeight;
    if (header.biWidth <= 0 || header.biWidth > kMaxDibSide || height == 0 || height < -kMaxDibSide ||
        height > kMaxDibSide) {
        return false;
    }
    if (!KnownDepth(header.biBitCount) || header.biCompression != BI_RGB) return false;
    const DWORD allowed = header.biBitCount <= 8 ? ColorsForDepth(header.biBitCount) : kMaxOptionalColors;
    if (colors > allowed || header.biClrUsed > allowed) return false;
    const std::uint64_t image =
        RowBytes(header) * static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height);
    return image <= kMaxDibImageBytes && header.biSizeImage <= kMaxDibImageBytes;
}

// A core header widened to an info header.
BITMAPINFOHEADER FromCoreHeader(const CoreHeader& core, DWORD colors) {
    BITMAPINFOHEADER info{};
    info.biSize = kInfoHeaderSize;
    info.biWidth = core.bcWidth;
    info.biHeight = core.bcHeight;
    info.biPlanes = core.bcPlanes;
    info.biBitCount = core.bcBitCount;
    info.biClrUsed = colors;
    info.biClrImportant = colors;
    return info;
}

// Reverses the order of the rows, so that a top-down picture is stored bottom
// row first.
void TurnRowsUpright(BYTE* rows, std::size_t rowBytes, std::size_t height) {
    std::unique_ptr<BYTE[]> scratch(new BYTE[rowBytes]);
    for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        BYTE* a = rows + top * rowBytes;
        BYTE* b = rows + bottom * rowBytes;
        std::memcpy(scratch.get(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, scratch.get(), rowBytes);
    }
}

// Reads `bytes` into `to` in pieces of at most kReadPiece; a short piece ends
// the reading.
void ReadRows(HFILE file, BYTE* to, DWORD bytes) {
    while (bytes > kReadPiece) {
        if (_lread(file, to, kReadPiece) != kReadPiece) return;
        to += kReadPiece;
        bytes -= kReadPiece;
    }
    _lread(file, to, bytes);
}

}  // namespace

WORD DibColorCount(const void* header) {
    DWORD size = 0;
    std::memcpy(&size, header, sizeof size);
    if (size == kCoreHeaderSize) {
        return static_cast<WORD>(ColorsForDepth(static_cast<const CoreHeader*>(header)->bcBitCount));
    }
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    if (static_cast<WORD>(info->biClrUsed) != 0) return static_cast<WORD>(info->biClrUsed);
    return static_cast<WORD>(ColorsForDepth(info->biBitCount));
}

HGLOBAL ReadDibHeader(HFILE file) {
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    BITMAPFILEHEADER fileHeader{};
    if (_lread(file, &fileHeader, kFileHeaderSize) != kFileHeaderSize) return nullptr;
    const bool hasFileHeader = fileHeader.bfType == kBitmapType;
    if (!hasFileHeader) _llseek(file, start, FILE_BEGIN);

    alignas(BITMAPINFOHEADER) BYTE raw[kHeaderRead] = {};
    if (_lread(file, raw, kHeaderRead) != kHeaderRead) return nullptr;
    const WORD colors = DibColorCount(raw);
    const bool core = reinterpret_cast<const BITMAPINFOHEADER*>(raw)->biSize == kCoreHeaderSize;
    BITMAPINFOHEADER header{};
    if (core) {
        header = FromCoreHeader(*reinterpret_cast<const CoreHeader*>(raw), colors);
        _llseek(file, -kCoreRewind, FILE_CURRENT);
    } else if (reinterpret_cast<const BITMAPINFOHEADER*>(raw)->biSize == kInfoHeaderSize) {
        std::memcpy(&header, raw, sizeof header);
    } else {
        return nullptr;
    }
    if (!Acceptable(header, colors)) return nullptr;
    // The rows' size the picture needs; a smaller size in the file would leave
    // the painter reading past the block, so the block always holds whole rows.
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const auto needed = static_cast<DWORD>(RowBytes(header) * static_cast<DWORD>(height));
    if (header.biSizeImage < needed) header.biSizeImage = needed;
    if (header.biClrUsed == 0) header.biClrUsed = DibColorCount(&header);

    GlobalBlock block(GlobalAlloc(GHND, kInfoHeaderSize + sizeof(RGBQUAD) * colors));
    if (!block) return nullptr;
    auto* out = static_cast<BYTE*>(GlobalLock(block.get()));
    std::memcpy(out, &header, sizeof header);
    BYTE* table = out + kInfoHeaderSize;
    if (colors > 0 && core) {
        _lread(file, table, 3u * colors);
        for (int i = colors - 1; i >= 0; --i) {
            const BYTE blue = table[3 * i], green = table[3 * i + 1], red = table[3 * i + 2];
            table[4 * i] = blue;
            table[4 * i + 1] = green;
            table[4 * i + 2] = red;
            table[4 * i + 3] = 0;
        }
    } else if (colors > 0) {
        _lread(file, table, 4u * colors);
    }
    GlobalUnlock(block.get());
    if (hasFileHeader && fileHeader.bfOffBits != 0) {
        _llseek(file, start + static_cast<LONG>(fileHeader.bfOffBits), FILE_BEGIN);
    }
    return static_cast<HGLOBAL>(block.release());
}

HGLOBAL LoadDib(LPCWSTR path) {
    char ansi[kDibPathBytes];
    if (path == nullptr || !AnsiPath(path, ansi)) return nullptr;
    OFSTRUCT opened{};
    const HFILE handle = OpenFile(ansi, &opened, OF_READ);
    if (handle == HFILE_ERROR) return nullptr;
    const std::unique_ptr<HFILE, FileCloser> file(new HFILE(handle));

    GlobalBlock block(ReadDibHeader(handle));
    if (!block) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, GlobalLock(block.get()), sizeof header);
    GlobalUnlock(block.get());
    const SIZE_T tableBytes = sizeof(RGBQUAD) * DibColorCount(&header);
    const SIZE_T total = kInfoHeaderSize + tableBytes + header.biSizeImage;
    const HGLOBAL grown = GlobalReAlloc(block.get(), total, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown == nullptr) return nullptr;
    block.release();
    block.reset(grown);

    auto* dib = static_cast<BYTE*>(GlobalLock(grown));
    BYTE* rows = dib + kInfoHeaderSize + tableBytes;
    ReadRows(handle, rows, header.biSizeImage);
    // A top-down picture is stored bottom row first from here on, with a positive
    // height.
    if (header.biHeight < 0) {
        header.biHeight = -header.biHeight;
        TurnRowsUpright(rows, static_cast<std::size_t>(RowBytes(header)), static_cast<std::size_t>(header.biHeight));
        std::memcpy(dib, &header, sizeof header);
    }
    GlobalUnlock(grown);
    return static_cast<HGLOBAL>(block.release());
}
