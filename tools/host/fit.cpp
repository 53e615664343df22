// fit.cpp — fitting a picture onto the page.
#include "fit.h"

#include <algorithm>

namespace {

// a * b / c rounded to the nearest integer, in 64 bits (the inputs are at most 32768
// times a few hundred, so nothing overflows).
long long MulDivRound(long long a, long long b, long long c) { return (a * b + c / 2) / c; }

// A width x height rectangle centred in a total area of totalWidth x totalHeight.
RECTL Centred(long long width, long long height, long long totalWidth, long long totalHeight) {
    const auto left = static_cast<LONG>((totalWidth - width) / 2);
    const auto top = static_cast<LONG>((totalHeight - height) / 2);
    return RECTL{left, top, static_cast<LONG>(left + width), static_cast<LONG>(top + height)};
}

}  // namespace

Placement PlacePicture(long width, long height, long pageWidth, long pageHeight, long dpiX, long dpiY, Fit fit) {
    const RECTL wholePicture{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const RECTL wholePage{0, 0, static_cast<LONG>(pageWidth), static_cast<LONG>(pageHeight)};
    if ((width == pageWidth && height == pageHeight) || fit == Fit::Stretch) return {wholePicture, wholePage};
    if (fit == Fit::Actual) {
        const long long shownWidth = std::min(width, pageWidth);
        const long long shownHeight = std::min(height, pageHeight);
        return {Centred(shownWidth, shownHeight, width, height),
                Centred(shownWidth, shownHeight, pageWidth, pageHeight)};
    }

    // In inches the picture is width/dpiX' by height/dpiY' for a common scale, so compared
    // with the page it is relatively wider when width * dpiX * pageHeight exceeds
    // height * dpiY * pageWidth.
    const long long pictureAcross = static_cast<long long>(width) * dpiX * pageHeight;
    const long long pageAcross = static_cast<long long>(height) * dpiY * pageWidth;
    const bool wider = pictureAcross >= pageAcross;
    if (fit == Fit::Contain) {
        // The limiting side fills the page; the other follows in proportion.
        const long long destWidth =
            wider ? pageWidth : std::clamp(MulDivRound(pageHeight, static_cast<long long>(width) * dpiX,
                                                       static_cast<long long>(height) * dpiY),
                                           1LL, static_cast<long long>(pageWidth));
        const long long destHeight =
            wider ? std::clamp(MulDivRound(pageWidth, static_cast<long long>(height) * dpiY,
                                           static_cast<long long>(width) * dpiX),
                               1LL, static_cast<long long>(pageHeight))
                  : pageHeight;
        return {wholePicture, Centred(destWidth, destHeight, pageWidth, pageHeight)};
    }
    // Cover: the picture's other side fills the page, and the part of the picture that the
    // page shows is cut from its middle.
    const long long sourceWidth =
        wider ? std::clamp(MulDivRound(height, static_cast<long long>(pageWidth) * dpiY,
                                       static_cast<long long>(pageHeight) * dpiX),
                           1LL, static_cast<long long>(width))
              : width;
    const long long sourceHeight =
        wider ? height
              : std::clamp(MulDivRound(width, static_cast<long long>(pageHeight) * dpiX,
                                       static_cast<long long>(pageWidth) * dpiY),
                           1LL, static_cast<long long>(height));
    return {Centred(sourceWidth, sourceHeight, width, height), wholePage};
}

Placement PlaceDots(long width, long height, long pageWidth, long pageHeight) {
    const long shownWidth = std::min(width, pageWidth);
    const long shownHeight = std::min(height, pageHeight);
    return {Centred(shownWidth, shownHeight, width, height), Centred(shownWidth, shownHeight, pageWidth, pageHeight)};
}
