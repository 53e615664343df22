// resample.h — nearest-pixel scaling of a placed picture.
#pragma once

#include <string>

#include "fit.h"
#include "image.h"

// The placement's source part of the picture scaled to the destination's size, every dot
// taking the colour of the picture pixel its centre falls in; the placement then draws
// `scaled` one to one. False with the reason (no memory).
bool ResampleNearest(const Picture& picture, Placement* placement, Picture* scaled, std::string* error);
