// portrait.cpp — a shaded head-and-shoulders figure, the photo of the sample card.
//
// Every shape is an ellipse lit as if it were the front half of an ellipsoid, so faces and
// shoulders carry smooth tonal ramps from highlight to shadow; value noise adds a blurred
// background, hair strands and film grain. Edges are anti-aliased by the pixel's distance
// to the ellipse.
#include <algorithm>
#include <cmath>

#include "designs.h"
#include "noise.h"

namespace mksample {

namespace {

struct Ellipse {
    double cx, cy, rx, ry;  // in pixels of the box

    // Offsets from the centre in radii.
    double Nx(double x) const { return (x - cx) / rx; }
    double Ny(double y) const { return (y - cy) / ry; }
    // How much of the pixel centred at (x, y) the ellipse covers, 0 .. 1.
    double Coverage(double x, double y) const {
        const double q = std::sqrt(Nx(x) * Nx(x) + Ny(y) * Ny(y));
        return std::clamp(0.5 - (q - 1.0) * std::min(rx, ry), 0.0, 1.0);
    }
    // Diffuse and specular light on the ellipsoid's surface at (x, y).
    double Light(double x, double y, double ambient, double shine) const {
        const double nx = Nx(x), ny = Ny(y);
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        // Light from the upper left, in front of the figure.
        constexpr double lx = -0.45, ly = -0.55, lz = 0.70;
        const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
        // Halfway vector between the light and the viewer (0, 0, 1), normalised.
        const double hl = std::sqrt(lx * lx + ly * ly + (lz + 1.0) * (lz + 1.0));
        const double half = std::max(0.0, (nx * lx + ny * ly + nz * (lz + 1.0)) / hl);
        return ambient + (1.0 - ambient) * diffuse + shine * std::pow(half, 24.0);
    }
};

constexpr Rgb kSkin{226, 184, 154};
constexpr Rgb kHair{58, 40, 30};
constexpr Rgb kJacket{46, 54, 78};
constexpr Rgb kShirt{226, 229, 234};
constexpr Rgb kBackTop{196, 208, 222};
constexpr Rgb kBackBottom{104, 120, 144};
constexpr Rgb kFrame{70, 70, 70};
constexpr int kFrameWidth = 2;

}  // namespace

void DrawPortrait(Canvas& canvas, int left, int top, int width, int height) {
    const double w = width, h = height;
    const Ellipse body{0.50 * w, 1.12 * h, 0.48 * w, 0.40 * h};
    const Ellipse neck{0.50 * w, 0.66 * h, 0.10 * w, 0.12 * h};
    const Ellipse hairBack{0.50 * w, 0.38 * h, 0.235 * w, 0.245 * h};
    const Ellipse face{0.50 * w, 0.41 * h, 0.195 * w, 0.215 * h};
    const Ellipse eyes[2] = {{face.cx - 0.34 * face.rx, face.cy - 0.06 * face.ry, 0.16 * face.rx, 0.055 * face.ry},
                             {face.cx + 0.34 * face.rx, face.cy - 0.06 * face.ry, 0.16 * face.rx, 0.055 * face.ry}};
    const Ellipse brows[2] = {{eyes[0].cx, eyes[0].cy - 0.14 * face.ry, 0.22 * face.rx, 0.035 * face.ry},
                              {eyes[1].cx, eyes[1].cy - 0.14 * face.ry, 0.22 * face.rx, 0.035 * face.ry}};
    const Ellipse nose{face.cx + 0.05 * face.rx, face.cy + 0.22 * face.ry, 0.10 * face.rx, 0.16 * face.ry};
    const Ellipse mouth{face.cx, face.cy + 0.52 * face.ry, 0.30 * face.rx, 0.055 * face.ry};

    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const double x = px + 0.5, y = py + 0.5;
            const double u = x / w, v = y / h;

            // Out-of-focus backdrop: a vertical ramp, soft blotches and a light spot top right.
            Rgb colour = Mix(kBackTop, kBackBottom, v);
            colour = Scale(colour, 0.82 + 0.36 * FractalNoise(u * 3.0, v * 3.0, 4, 11));
            const double spot = std::exp(-((u - 0.82) * (u - 0.82) + (v - 0.14) * (v - 0.14)) / 0.04);
            colour = Mix(colour, Rgb{250, 250, 246}, 0.55 * spot);

            // Shoulders with a shirt showing in a V under the chin.
            double cover = body.Coverage(x, y);
            if (cover > 0.0) {
                Rgb cloth = Scale(kJacket, body.Light(x, y, 0.35, 0.25));
                cloth = Scale(cloth, 0.9 + 0.2 * FractalNoise(x * 0.15, y * 0.15, 3, 23));
                const double vee = SmoothStep(-1.0, 1.0, (v - 0.70) * 0.55 * w - std::abs(x - 0.5 * w));
                cloth = Mix(cloth, Scale(kShirt, 0.55 + 0.45 * body.Light(x, y, 0.4, 0.0)), vee);
                colour = Mix(colour, cloth, cover);
            }

            // Neck, in the chin's shadow towards the top.
            cover = neck.Coverage(x, y);
            if (cover > 0.0) {
                const double shade = 0.55 + 0.3 * SmoothStep(-0.6, 0.6, neck.Ny(y));
                colour = Mix(colour, Scale(kSkin, shade * neck.Light(x, y, 0.6, 0.0)), cover);
            }

            // Hair behind the face, with fine vertical strands and a sheen.
            const double strands = 0.7 + 0.6 * FractalNoise(x * 0.55, y * 0.06, 3, 7);
            cover = hairBack.Coverage(x, y);
            if (cover > 0.0) {
                colour = Mix(colour, Scale(kHair, strands * hairBack.Light(x, y, 0.45, 0.6)), cover);
            }

            // The face, its features, and the fringe over the forehead.
            cover = face.Coverage(x, y);
            if (cover > 0.0) {
                Rgb skin = Scale(kSkin, face.Light(x, y, 0.42, 0.25));
                const double cheek = std::hypot(std::abs(face.Nx(x)) - 0.5, face.Ny(y) - 0.3);
                skin = Mix(skin, Rgb{205, 120, 110}, 0.18 * SmoothStep(0.5, 0.0, cheek));
                for (const Ellipse& e : brows) skin = Mix(skin, kHair, 0.85 * e.Coverage(x, y));
                for (const Ellipse& e : eyes) skin = Mix(skin, Rgb{36, 28, 28}, 0.85 * e.Coverage(x, y));
                skin = Mix(skin, Scale(skin, 0.78), nose.Coverage(x, y) * SmoothStep(0.0, 1.0, nose.Nx(x)));
                skin = Mix(skin, Rgb{158, 84, 84}, 0.9 * mouth.Coverage(x, y));
                const double fringe = SmoothStep(0.04, -0.04, face.Ny(y) + 0.42 - 0.3 * face.Nx(x) * face.Nx(x));
                skin = Mix(skin, Scale(kHair, strands * face.Light(x, y, 0.5, 0.5)), fringe);
                colour = Mix(colour, skin, cover);
            }

            // Film grain over everything.
            const double grain = (HashNoise(px, py, 5) - 0.5) * 8.0;
            colour = Rgb{colour.r + grain, colour.g + grain, colour.b + grain};
            const bool onFrame = px < kFrameWidth || py < kFrameWidth || px >= width - kFrameWidth ||
                                 py >= height - kFrameWidth;
            canvas.Blend(left + px, top + py, onFrame ? kFrame : colour);
        }
    }
}

}  // namespace mksample
