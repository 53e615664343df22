// Decoding the sample card (982 x 560) from memory: as the PNG it is stored as, and as a
// binary PPM made from it, the picture rows the card is drawn from. Each benchmark reports
// "per_pixel": seconds per picture pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "image.h"

namespace {

ByteBuffer ReadSample(const char* name) {
    std::ifstream file(std::string(QUORL_SAMPLES) + "/" + name, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(file), {});
}

// The PPM of a decoded picture (its rows are blue, green, red).
ByteBuffer PpmOf(const Picture& picture) {
    const std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    ByteBuffer out(head.begin(), head.end());
    for (long y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (long x = 0; x < picture.width; ++x) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return out;
}

void Decode(benchmark::State& state, const ByteBuffer& bytes) {
    Picture picture;
    std::string error;
    for (auto _ : state) {
        if (!DecodeImage(bytes, &picture, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(picture.width) * picture.height,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_DecodePng(benchmark::State& state) { Decode(state, ReadSample("card.png")); }
void BM_DecodePpm(benchmark::State& state) {
    Picture picture;
    std::string error;
    if (!DecodeImage(ReadSample("card.png"), &picture, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Decode(state, PpmOf(picture));
}

}  // namespace

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePpm)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
