// Page operations over the two card pages (982 x 560 landscape, 560 x 982 portrait) of
// photo-like content. Each benchmark reports "per_pixel": seconds per page pixel.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/dib/dib.h"

namespace {

// Times the in-place page operations of dib.h on synthetic card pages that are the same in every
// run. The page builders fill a BenchPage and snapshot it with Keep. Operations that would
// otherwise take their own output as input copy the snapshot back through Restore, with the clock
// paused, before each pass; the two turns run on without it. Keep must come before Restore, which
// copies as many bytes as the live buffer holds. After its loop each benchmark hands the header to
// ReportPixels, which turns the run into time per pixel.
struct BenchPage {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bytes;
    std::vector<BYTE> original;

    BenchPage(LONG width, LONG height, WORD bitCount) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        // Rows are padded to whole 32-bit words: 982 pixels at 24 bits give (23568 + 31) / 32 =
        // 737 words, 2948 bytes, two of them padding; at 1 bit they give 31 words, 124 bytes.
        const std::size_t stride = ((std::size_t{bitCount} * width + 31) / 32) * 4;
        bytes.resize(stride * height);
    }
    void Keep() { original = bytes; }
    void Restore() { std::memcpy(bytes.data(), original.data(), bytes.size()); }
};

// Smooth gradients in each channel plus a little deterministic noise.
BenchPage PhotoPage(LONG width, LONG height) {
    BenchPage page(width, height, 24);
    const std::size_t stride = page.bytes.size() / height;
    std::uint32_t state = 2024;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            BYTE* p = page.bytes.data() + y * stride + 3 * x;
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                // The top five bits give 0 to 31, so the noise runs from -16 to 15.
                const int noise = static_cast<int>(state >> 27) - 16;
                const int base = (x * (c + 1) * 255 / width + y * (3 - c) * 255 / height) / 2;
                // Together with the next line this folds values back at both ends instead of
                // letting them jump: 300 becomes 211, and -16 is masked to 496 and becomes 15.
                const int v = (base + noise) & 0x1FF;
                p[c] = static_cast<BYTE>(v > 255 ? 511 - v : v);
            }
        }
    }
    page.Keep();
    return page;
}

// A 1-bit page with the photo page's threshold dots.
BenchPage MonoPage(LONG width, LONG height) {
    BenchPage color = PhotoPage(width, height);
    ConvertByThreshold(&color.header, color.bytes.data(), &color.header, color.bytes.data(), 0);
    BenchPage mono(width, height, 1);
    // Takes only the front of the converted buffer, 124 * 560 = 69,440 bytes for the landscape
    // page, so it relies on the one-bit rows lying there at the one-bit stride.
    std::memcpy(mono.bytes.data(), color.bytes.data(), mono.bytes.size());
    mono.Keep();
    return mono;
}

void ReportPixels(benchmark::State& state, const BITMAPINFOHEADER& header) {
    const auto pixels = static_cast<double>(header.biWidth) * header.biHeight;
    // The flags multiply the pixels by the iterations, divide by the time and invert the result:
    // 549,920 pixels in 5.4992 ms a pass report 10 ns.
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

// Times `op` on the page, which is put back as it was before each run (outside the timing).
template <class Op>
void TimeOnRestoredPage(benchmark::State& state, BenchPage& page, Op op) {
    for (auto _ : state) {
        state.PauseTiming();
        page.Restore();
        state.ResumeTiming();
        op();
        benchmark::DoNotOptimize(page.bytes.data());
    }
    ReportPixels(state, page.header);
}

using Convert = int (*)(const BITMAPINFOHEADER*, const BYTE*, const BITMAPINFOHEADER*, BYTE*, SHORT);

template <Convert convert>
void BM_Convert(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page,
                       [&] { convert(&page.header, page.bytes.data(), &page.header, page.bytes.data(), 0); });
}

// The diffusion of a white page (a card's blank areas, or a picture smaller than the card).
void BM_DiffuseWhitePage(benchmark::State& state) {
    BenchPage page(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)), 24);
    std::fill(page.bytes.begin(), page.bytes.end(), BYTE{255});
    page.Keep();
    TimeOnRestoredPage(state, page, [&] {
        ConvertByFloydSteinberg(&page.header, page.bytes.data(), &page.header, page.bytes.data(), 0);
    });
}

// Luminance packed, then the four-level diffusion.
void BM_FourLevels(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page, [&] {
        PackLuminance(&page.header, page.bytes.data());
        DiffuseToFourLevels(page.header.biWidth, page.header.biHeight, page.bytes.data(), 0);
    });
}

// The greyscale path in one pass.
void BM_ReduceToFourLevels(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page, [&] { ReduceToFourLevels(&page.header, page.bytes.data(), 0); });
}

// The packing alone.
void BM_PackLuminance(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page, [&] { PackLuminance(&page.header, page.bytes.data()); });
}

// The diffusion alone, on the packed luminance of the photo page.
void BM_DiffuseToFourLevels(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    PackLuminance(&page.header, page.bytes.data());
    page.Keep();
    TimeOnRestoredPage(state, page,
                       [&] { DiffuseToFourLevels(page.header.biWidth, page.header.biHeight, page.bytes.data(), 0); });
}

// Needs no Restore, since a turned page is still a full 24-bit page for the next pass.
void BM_Rotate180Color(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    for (auto _ : state) {
        Rotate180Color(&page.header, page.bytes.data());
        benchmark::DoNotOptimize(page.bytes.data());
    }
    ReportPixels(state, page.header);
}

void BM_Rotate180Mono(benchmark::State& state) {
    BenchPage page = MonoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    for (auto _ : state) {
        Rotate180Mono(&page.header, page.bytes.data());
        benchmark::DoNotOptimize(page.bytes.data());
    }
    ReportPixels(state, page.header);
}

void BM_AdjustIntensity(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page, [&] { AdjustIntensity(30, 30, 30, &page.header, page.bytes.data()); });
}

// The preview's contrast curves, built at each call as the interface driver builds them:
// one value for the three channels, as the adjustments page gives it, or three values,
// which map the bytes of each position through a table of their own.
template <LONG kRed, LONG kGreen, LONG kBlue>
void BM_AdjustContrastPreview(benchmark::State& state) {
    BenchPage page = PhotoPage(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    TimeOnRestoredPage(state, page, [&] { AdjustContrastPreview(kRed, kGreen, kBlue, &page.header, page.bytes.data()); });
}

void CardPages(benchmark::internal::Benchmark* b) {
    // The order of the arguments matters: the benchmarks read range(0) as width and range(1) as
    // height.
    b->Args({982, 560})->Args({560, 982})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Convert<ConvertByThreshold>)->Name("ConvertByThreshold")->Apply(CardPages);
BENCHMARK(BM_Convert<ConvertByOrderedDither>)->Name("ConvertByOrderedDither")->Apply(CardPages);
BENCHMARK(BM_Convert<ConvertByFloydSteinberg>)->Name("ConvertByFloydSteinberg")->Apply(CardPages);
BENCHMARK(BM_DiffuseWhitePage)->Name("ConvertByFloydSteinberg/white")->Apply(CardPages);
BENCHMARK(BM_FourLevels)->Name("PackLuminance+DiffuseToFourLevels")->Apply(CardPages);
BENCHMARK(BM_ReduceToFourLevels)->Name("ReduceToFourLevels")->Apply(CardPages);
BENCHMARK(BM_PackLuminance)->Name("PackLuminance")->Apply(CardPages);
BENCHMARK(BM_DiffuseToFourLevels)->Name("DiffuseToFourLevels")->Apply(CardPages);
BENCHMARK(BM_Rotate180Color)->Name("Rotate180Color")->Apply(CardPages);
BENCHMARK(BM_Rotate180Mono)->Name("Rotate180Mono")->Apply(CardPages);
BENCHMARK(BM_AdjustIntensity)->Name("AdjustIntensity")->Apply(CardPages);
BENCHMARK(BM_AdjustContrastPreview<30, 30, 30>)->Name("AdjustContrastPreview")->Apply(CardPages);
BENCHMARK(BM_AdjustContrastPreview<20, 30, 40>)->Name("AdjustContrastPreview/three_curves")->Apply(CardPages);

}  // namespace

BENCHMARK_MAIN();
