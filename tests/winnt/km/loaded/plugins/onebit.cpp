// A dithering plug-in that does the conversion to one bit itself: each 24-bit pixel darker
// than mid-grey becomes a dot, the rows are packed in place and the header says 1 bit.
#include "wingdi.h"
#include "windef.h"

namespace {

LONG RowBytes(LONG width, LONG bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG PrepareGraphic(BITMAPINFOHEADER* header, BYTE* bits) {
    if (header->biBitCount != 24) return 1;
    const LONG width = header->biWidth;
    const LONG source = RowBytes(width, 24), packed = RowBytes(width, 1);
    // A packed byte lies before every source pixel it is made of, so the rows can be
    // packed in place from the top.
    for (LONG y = 0; y < header->biHeight; ++y) {
        const BYTE* in = bits + y * source;
        BYTE* out = bits + y * packed;
        for (LONG b = 0; b < packed; ++b) {
            BYTE dots = 0;
            for (LONG i = 0; i < 8 && b * 8 + i < width; ++i) {
                const BYTE* pixel = in + 3 * (b * 8 + i);
                if (pixel[0] + pixel[1] + pixel[2] < 3 * 128) dots |= static_cast<BYTE>(0x80 >> i);
            }
            out[b] = dots;
        }
    }
    header->biBitCount = 1;
    header->biSizeImage = static_cast<DWORD>(packed * header->biHeight);
    return 1;
}
