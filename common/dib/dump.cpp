// dump.cpp — the diagnostic dump of a 1-bit page as a bitmap file.
#include <cstdint>

#include "common/dib/dib.h"
#include "winbase.h"

namespace {

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderBytes = 14;
constexpr DWORD kInfoHeaderBytes = 40;
constexpr DWORD kPaletteBytes = 8;
constexpr DWORD kPixelDataOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;  // 62
constexpr UINT kMaxWritePiece = 0xFFFE;  // the image goes out in pieces of at most 65,534 bytes

// Little-endian writer into a fixed buffer.
template <std::size_t N>
struct LeBytes {
    BYTE bytes[N] = {};
    std::size_t at = 0;
    void Word(WORD v) {
        bytes[at++] = static_cast<BYTE>(v);
        bytes[at++] = static_cast<BYTE>(v >> 8);
    }
    void Dword(DWORD v) {
        Word(static_cast<WORD>(v));
        Word(static_cast<WORD>(v >> 16));
    }
};

// Bytes of the 1-bit image a header describes; 0 when its sizes describe no rows or an
// image too large for the file's size field.
DWORD ImageBytes(const BITMAPINFOHEADER& header) {
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biBitCount == 0) return 0;
    const std::uint64_t bytes = ((std::uint64_t{static_cast<DWORD>(header.biWidth)} + 31) / 32) *
                                static_cast<DWORD>(header.biHeight) * 4;
    return bytes > 0xFFFFFFFFull - kPixelDataOffset ? 0 : static_cast<DWORD>(bytes);
}

void Write(HFILE file, const void* bytes, UINT count) { _lwrite(file, static_cast<const char*>(bytes), count); }

}  // namespace

// Creates (or empties) the file and dumps the page into it. A file that cannot be
// created only costs a debug message: the page is printed all the same.
void SaveColorBitmap(const char* fileName, const BITMAPINFOHEADER* header, const BYTE* bits) {
    if (fileName == nullptr || header == nullptr) return;
    OFSTRUCT info;
    const HFILE file = OpenFile(fileName, &info, OF_CREATE | OF_READWRITE);
    if (file == HFILE_ERROR) {
        DbgPrint("SaveColorBitmap : Could not create %s\n", fileName);
        return;
    }
    WriteBitmapFile(header, bits, file);
}

// Writes file header, the page's header as it is, a white and a black colour and the
// rows straight from the page, then closes the file. The writes' results are not
// looked at: a short dump is only a poorer diagnosis.
void WriteBitmapFile(const BITMAPINFOHEADER* header, const BYTE* bits, HFILE file) {
    if (header == nullptr) {
        _lclose(file);
        return;
    }
    const DWORD imageBytes = ImageBytes(*header);

    LeBytes<kFileHeaderBytes> fileHeader;
    fileHeader.Word(kBitmapFileType);
    fileHeader.Dword(kPixelDataOffset + imageBytes);  // file size
    fileHeader.Word(0);                               // reserved
    fileHeader.Word(0);                               // reserved
    fileHeader.Dword(kPixelDataOffset);               // offset of the pixel rows
    Write(file, fileHeader.bytes, kFileHeaderBytes);

    LeBytes<kInfoHeaderBytes> info;
    info.Dword(header->biSize);
    info.Dword(static_cast<DWORD>(header->biWidth));
    info.Dword(static_cast<DWORD>(header->biHeight));
    info.Word(header->biPlanes);
    info.Word(header->biBitCount);
    info.Dword(header->biCompression);
    info.Dword(header->biSizeImage);
    info.Dword(static_cast<DWORD>(header->biXPelsPerMeter));
    info.Dword(static_cast<DWORD>(header->biYPelsPerMeter));
    info.Dword(header->biClrUsed);
    info.Dword(header->biClrImportant);
    Write(file, info.bytes, kInfoHeaderBytes);

    // Colour 0 white (all four bytes 255), colour 1 black: a set bit shows as a dot.
    static constexpr BYTE kPalette[kPaletteBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    Write(file, kPalette, kPaletteBytes);

    if (bits != nullptr) {
        const BYTE* at = bits;
        for (DWORD piece = 0; piece < imageBytes / kMaxWritePiece; ++piece, at += kMaxWritePiece) {
            Write(file, at, kMaxWritePiece);
        }
        Write(file, at, imageBytes % kMaxWritePiece);  // the last piece, 0 bytes when the pieces came out even
    }
    _lclose(file);
}
