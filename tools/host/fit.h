// fit.h — where a picture lands on the card's page.
#pragma once

#include "windef.h"

enum class Fit {
    Contain,  // the whole picture, as large as it fits, centred, white around it
    Cover,    // the whole page, the picture cut centred where it overflows
    Stretch,  // the whole picture on the whole page, proportions lost
    Actual,   // no scaling: a picture pixel per device dot, centred, cut where it overflows
};

// How a picture's pixels become the page's dots when it is scaled.
enum class Resample {
    Smooth,   // the engine's own drawing, which blends neighbouring pixels (photos)
    Nearest,  // each dot takes the nearest pixel: sharp edges for codes and pixel art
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

// The picture's pixels as the page's dots one to one: centred on the page, and cut centred
// where the picture is larger than the page.
Placement PlaceDots(long width, long height, long pageWidth, long pageHeight);
