// fit.h — where a picture lands on the card's page.
#pragma once

#include "windef.h"

enum class Fit {
    Contain,  // the whole picture, as large as it fits, centred, white around it
    Cover,    // the whole page, the picture cut centred where it overflows
    Stretch,  // the whole picture on the whole page, proportions lost
    Actual,   // no scaling: a picture pixel per device dot, centred, cut where it overflows
};

// A rectangle of the picture and the rectangle of the page it is drawn into (both in
// pixels, right and bottom exclusive).
struct Placement {
    RECTL source;
    RECTL dest;
};

// Places a picture of width x height on a page of pageWidth x pageHeight device pixels
// whose resolution is dpiX x dpiY. A picture of exactly the page's size is drawn one to
// one. Any other keeps its proportions in inches (its own pixels taken as square, the
// device's as they are) under Contain and Cover.
Placement PlacePicture(long width, long height, long pageWidth, long pageHeight, long dpiX, long dpiY, Fit fit);
