// EngStretchBlt drawing a photo-like picture onto the landscape card page (982 x 560), into
// the 24-bit surface of the colour modes and into the one-bit surface of the one-bit mode
// (scaled, then halftoned with the device pattern). Each benchmark reports "per_pixel":
// seconds per card pixel drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "winddi.h"

namespace {

constexpr LONG kCardWidth = 982;
constexpr LONG kCardHeight = 560;

// A top-down 24-bit picture the caller owns, described as a SURFOBJ: smooth gradients in
// each channel plus a little deterministic noise, so the halftoning sees real tones.
struct SourcePicture {
    std::vector<BYTE> bits;
    SURFOBJ surface{};

    SourcePicture(LONG width, LONG height) {
        const LONG stride = (width * 3 + 3) / 4 * 4;
        bits.resize(static_cast<std::size_t>(stride) * height);
        std::uint32_t state = 2024;
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                BYTE* p = bits.data() + static_cast<std::size_t>(y) * stride + 3 * x;
                for (int c = 0; c < 3; ++c) {
                    state = state * 1664525u + 1013904223u;
                    const int noise = static_cast<int>(state >> 27) - 16;
                    const int base = (x * (c + 1) * 255 / width + y * (3 - c) * 255 / height) / 2;
                    const int v = (base + noise) & 0x1FF;
                    p[c] = static_cast<BYTE>(v > 255 ? 511 - v : v);
                }
            }
        }
        surface.sizlBitmap = SIZEL{width, height};
        surface.pvBits = surface.pvScan0 = bits.data();
        surface.lDelta = stride;
        surface.cjBits = static_cast<ULONG>(bits.size());
        surface.iBitmapFormat = BMF_24BPP;
        surface.iType = STYPE_BITMAP;
        surface.fjBitmap = BMF_TOPDOWN;
    }
};

// Draws a width x height source over the whole card surface of the given format.
void Stretch(benchmark::State& state, ULONG format, LONG sourceWidth, LONG sourceHeight) {
    SourcePicture source(sourceWidth, sourceHeight);
    const HSURF handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{kCardWidth, kCardHeight}, 0, format, BMF_TOPDOWN, nullptr));
    SURFOBJ* dest = handle != nullptr ? EngLockSurface(handle) : nullptr;
    if (dest == nullptr) {
        state.SkipWithError("cannot create the card surface");
        if (handle != nullptr) EngDeleteSurface(handle);
        return;
    }
    RECTL destRect{0, 0, kCardWidth, kCardHeight};
    RECTL sourceRect{0, 0, sourceWidth, sourceHeight};
    POINTL origin{0, 0};
    for (auto _ : state) {
        if (!EngStretchBlt(dest, &source.surface, nullptr, nullptr, nullptr, nullptr, &origin, &destRect,
                           &sourceRect, nullptr, HALFTONE)) {
            state.SkipWithError("EngStretchBlt failed");
            break;
        }
        benchmark::DoNotOptimize(dest->pvBits);
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(kCardWidth) * kCardHeight;
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
    EngUnlockSurface(dest);
    EngDeleteSurface(handle);
}

// A picture of the card's own size: no scaling, every pixel copied (or halftoned) once.
void BM_CardToColourCard(benchmark::State& s) { Stretch(s, BMF_24BPP, kCardWidth, kCardHeight); }
void BM_CardToOneBitCard(benchmark::State& s) { Stretch(s, BMF_1BPP, kCardWidth, kCardHeight); }
// A slightly larger photo: area averaging over about 1.2 x 1.1 source pixels.
void BM_PhotoToColourCard(benchmark::State& s) { Stretch(s, BMF_24BPP, 1200, 800); }
void BM_PhotoToOneBitCard(benchmark::State& s) { Stretch(s, BMF_1BPP, 1200, 800); }
// A camera-sized photo: every card pixel averages about 4 x 4 source pixels.
void BM_LargePhotoToOneBitCard(benchmark::State& s) { Stretch(s, BMF_1BPP, 4000, 2400); }
// A camera photo of 12 megapixels, as a phone sends it.
void BM_PhonePhotoToOneBitCard(benchmark::State& s) { Stretch(s, BMF_1BPP, 4000, 3000); }
// A thumbnail blown up: linear interpolation along both axes.
void BM_SmallPhotoToColourCard(benchmark::State& s) { Stretch(s, BMF_24BPP, 300, 180); }

}  // namespace

BENCHMARK(BM_CardToColourCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardToOneBitCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoToColourCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoToOneBitCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePhotoToOneBitCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhonePhotoToOneBitCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallPhotoToColourCard)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
