// photo.cpp — the sample photo: mountains over a lake at a low sun.
//
// Built back to front: sky with sun and clouds, two mountain ridges fading into the haze,
// a lake that mirrors them with ripples, and a textured shore in front. The tones span
// deep shadow to the sun's white, with large smooth areas and fine detail side by side.
#include <algorithm>
#include <cmath>

#include "designs.h"
#include "noise.h"

namespace mksample {

namespace {

constexpr double kHorizon = 0.58;  // the lake's edge, as a fraction of the height
constexpr double kShore = 0.86;    // where the ground in front begins
constexpr double kSunX = 0.70, kSunY = 0.30, kSunRadius = 0.035;

// Height (fraction of the picture) of a ridge's skyline at u.
double Ridge(double u, double base, double amplitude, double frequency, std::uint32_t seed) {
    return base - amplitude * FractalNoise(u * frequency, 0.5, 5, seed);
}

// The sky at (u, v): a ramp towards the warm horizon, the sun and its glow, soft clouds.
Rgb Sky(double u, double v, double aspect) {
    const double t = std::clamp(v / kHorizon, 0.0, 1.0);
    Rgb colour = Mix(Rgb{54, 92, 160}, Rgb{238, 214, 184}, std::pow(t, 1.6));
    const double d = std::hypot((u - kSunX) * aspect, v - kSunY);
    colour = Mix(colour, Rgb{255, 236, 200}, 0.6 * std::exp(-d * 9.0));
    colour = Mix(colour, Rgb{255, 255, 250}, SmoothStep(kSunRadius + 0.002, kSunRadius - 0.002, d));
    const double cloud = FractalNoise(u * 5.0, v * 14.0, 5, 41);
    const double amount = SmoothStep(0.52, 0.72, cloud) * SmoothStep(0.5, 0.1, v);
    return Mix(colour, Rgb{248, 246, 244}, 0.85 * amount);
}

// The scene above the water line at (u, v), for the sky and its mirror image in the lake.
Rgb Scene(double u, double v, double aspect) {
    Rgb colour = Sky(u, v, aspect);
    const double far = Ridge(u, 0.50, 0.16, 2.5, 3);
    if (v > far) {
        const double rock = FractalNoise(u * 30.0, v * 30.0, 3, 5);
        const Rgb haze = Mix(Rgb{150, 160, 184}, Rgb{96, 108, 140}, rock);
        colour = Mix(colour, haze, SmoothStep(far - 0.001, far + 0.001, v) * 0.9);
    }
    const double near = Ridge(u, 0.59, 0.10, 4.0, 9);
    if (v > near) {
        const double forest = FractalNoise(u * 60.0, v * 60.0, 3, 13);
        const double depth = SmoothStep(near, kHorizon, v);
        const Rgb trees = Scale(Mix(Rgb{62, 92, 62}, Rgb{30, 48, 36}, depth), 0.75 + 0.5 * forest);
        colour = Mix(colour, trees, SmoothStep(near - 0.001, near + 0.001, v));
    }
    return colour;
}

}  // namespace

Canvas DrawPhoto() {
    Canvas photo(kPhotoWidth, kPhotoHeight, Rgb{0, 0, 0});
    const double aspect = static_cast<double>(kPhotoWidth) / kPhotoHeight;
    for (int py = 0; py < kPhotoHeight; ++py) {
        for (int px = 0; px < kPhotoWidth; ++px) {
            const double u = (px + 0.5) / kPhotoWidth, v = (py + 0.5) / kPhotoHeight;
            Rgb colour;
            if (v < kHorizon) {
                colour = Scene(u, v, aspect);
            } else if (v < kShore) {
                // The mirror image, shifted by ripples that grow towards the viewer, and darkened.
                const double depth = (v - kHorizon) / (kShore - kHorizon);
                const double ripple = 0.004 * depth * std::sin(v * 900.0 + 6.0 * ValueNoise(u * 8.0, v * 40.0, 17));
                const double mirrored = 2.0 * kHorizon - v + 0.3 * ripple;
                colour = Scale(Scene(u + ripple, mirrored, aspect), 0.78 - 0.2 * depth);
            } else {
                // Pebbles and grass on the shore, darker towards the bottom edge.
                const double depth = (v - kShore) / (1.0 - kShore);
                const double ground = FractalNoise(u * 40.0, v * 90.0, 4, 29);
                colour = Scale(Mix(Rgb{120, 108, 80}, Rgb{58, 70, 40}, ground), 1.0 - 0.45 * depth);
            }
            const double grain = (HashNoise(px, py, 8) - 0.5) * 3.0;
            photo.Blend(px, py, Rgb{colour.r + grain, colour.g + grain, colour.b + grain});
        }
    }
    return photo;
}

}  // namespace mksample
