// picture_files.h — files of the formats beyond PNG, JPEG, BMP and PNM, written by their own
// libraries from a picture with known pixels, and the photo and print-shop forms of JPEG
// and PNG (EXIF orientation, CMYK inks).
#pragma once

#include <vector>

#include "quorl_test_support.h"

namespace quorltest {

// A GIF of the picture's colours (at most 256); `transparent` makes white the table's
// transparent entry, so that it must come out white through the background.
Bytes GifOf(const TestPicture& picture, bool transparent = false, bool interlaced = false);
// A TIFF of 8 or 16 bits a channel, with an alpha channel (white pixels fully transparent)
// when asked.
Bytes TiffOf(const TestPicture& picture, int bitsPerChannel = 8, bool alpha = false);
// A lossless WebP, with alpha (white pixels fully transparent) when asked.
Bytes WebPOf(const TestPicture& picture, bool alpha = false);
// A JPEG stored in inks: CMYK or YCCK; `adobe` writes Adobe's marker and its inverted inks.
enum class JpegInks { Cmyk, Ycck };
Bytes InkJpegOf(const TestPicture& picture, JpegInks inks, bool adobe);
// The EXIF block (the TIFF header on) that gives only an orientation, in either byte order.
Bytes ExifOrientationBlock(int orientation, bool bigEndian = false);
// A JPEG of quality 100 with an EXIF block of the orientation; a PNG with an eXIf chunk.
Bytes JpegWithOrientation(const TestPicture& picture, int orientation);
Bytes PngWithOrientation(const TestPicture& picture, int orientation);
// A PDF whose pages are each `widthPt` x `heightPt` points, white with the black boxes
// given for that page (in points, from the page's top left).
struct PdfBox {
    double left, top, width, height;
};
Bytes PdfOf(double widthPt, double heightPt, const std::vector<std::vector<PdfBox>>& pages);

}  // namespace quorltest
