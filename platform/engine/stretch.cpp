// stretch.cpp — EngStretchBlt: scaling a colour source into a colour or one-bit surface.
//
// Scaling is separable. Along an axis that shrinks, every destination pixel is the
// average of the exact source span it covers (a box filter; source pixels cut by the
// span's ends count with the part that is covered). Along an axis that grows or stays,
// every destination pixel interpolates linearly between the two source pixels around its
// centre; at 1:1 that is the source pixel itself. The weights of each destination column
// and row are worked out once per call, then every source row is filtered horizontally
// (each row at most twice) and the filtered rows are combined vertically. Where the
// picture shrinks from top to bottom the order is turned round: each destination row
// combines its few source rows first and filters the result once. The sums are exact
// integers either way, so both orders give the same pixels.
//
// Into a one-bit surface, the scaled colour's luminance is halftoned with the device's
// clustered-dot pattern (halftone.h), its phase taken from the halftone origin; a dot is
// a set bit (palette index 1, black).
//
// A source shown one to one (same size, not mirrored) gives every destination pixel its
// source pixel exactly, so that case skips the weights and copies rows (or halftones the
// source's own luminance) directly; the result is the same as through the filters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "engine/halftone.h"
#include "engine/objects.h"
#include "engine/raster.h"
#include "kernel/internal.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using platform::engine::PatternRows;
using platform::engine::RasterView;
using platform::engine::WeightedLuminance;
using platform::engine::WriteHalftoneRow;

// The widest source or destination run one call scales; keeps the weight arithmetic in 64 bits.
constexpr long long kMaxExtent = 1LL << 28;

// Weights along one axis add up to this; two axes give 2^24, which with 8-bit samples
// still fits the 32-bit accumulators (255 * 2^24 + 2^23 < 2^32).
constexpr std::uint32_t kWeightBits = 12;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

// The source samples and weights behind every destination sample of one axis.
struct AxisTaps {
    std::vector<std::uint32_t> first;   // per destination sample, its first tap; one more at the end
    std::vector<std::int32_t> source;   // per tap, the source index
    std::vector<std::uint16_t> weight;  // per tap, out of kWeightOne
};

// A run of the source shown on a run of the destination, along one axis.
struct AxisMapping {
    long long sourceStart;
    long long sourceLength;
    long long destLength;
    bool mirror;
};

void AddTap(AxisTaps* taps, long long sourceIndex, std::uint32_t weight) {
    if (weight == 0) return;
    taps->source.push_back(static_cast<std::int32_t>(sourceIndex));
    taps->weight.push_back(static_cast<std::uint16_t>(weight));
}

// The taps of destination sample j (0-based in the destination run) of a shrinking axis:
// the span [j * S / D, (j + 1) * S / D) of the source, in units of 1/D source pixel.
void AddBoxTaps(const AxisMapping& m, long long j, AxisTaps* taps) {
    const long long s = m.sourceLength;
    const long long d = m.destLength;
    const long long low = j * s;
    const long long high = low + s;
    const std::size_t begin = taps->weight.size();
    std::uint32_t total = 0;
    for (long long k = low / d; k * d < high; ++k) {
        const long long covered = std::min(high, (k + 1) * d) - std::max(low, k * d);
        const auto weight = static_cast<std::uint32_t>((covered * kWeightOne + s / 2) / s);
        AddTap(taps, m.sourceStart + k, weight);
        total += weight;
    }
    // Rounding may leave the sum a little off; the heaviest tap takes the difference.
    if (taps->weight.size() > begin && total != kWeightOne) {
        auto heaviest = std::max_element(taps->weight.begin() + static_cast<std::ptrdiff_t>(begin), taps->weight.end());
        *heaviest = static_cast<std::uint16_t>(*heaviest + kWeightOne - total);
    }
}

// The taps of destination sample j of a growing (or 1:1) axis: linear interpolation at the
// sample's centre, (j + 1/2) * S / D - 1/2 in source pixels, here in units of 1/(2D).
void AddLinearTaps(const AxisMapping& m, long long j, AxisTaps* taps) {
    const long long s = m.sourceLength;
    const long long d = m.destLength;
    const long long centre = (2 * j + 1) * s - d;
    if (centre <= 0) {
        AddTap(taps, m.sourceStart, kWeightOne);
        return;
    }
    const long long k = centre / (2 * d);
    const long long fraction = centre % (2 * d);
    if (k >= s - 1) {
        AddTap(taps, m.sourceStart + s - 1, kWeightOne);
        return;
    }
    const auto right = static_cast<std::uint32_t>((fraction * kWeightOne + d) / (2 * d));
    AddTap(taps, m.sourceStart + k, kWeightOne - right);
    AddTap(taps, m.sourceStart + k + 1, right);
}

// The taps of destination samples [from, to) of the run.
void BuildAxis(const AxisMapping& m, long long from, long long to, AxisTaps* taps) {
    const auto count = static_cast<std::size_t>(to - from);
    taps->first.reserve(count + 1);
    const std::size_t perSample = static_cast<std::size_t>(m.sourceLength / m.destLength) + 2;
    taps->source.reserve(count * perSample);
    taps->weight.reserve(count * perSample);
    for (long long i = from; i < to; ++i) {
        taps->first.push_back(static_cast<std::uint32_t>(taps->weight.size()));
        const long long j = m.mirror ? m.destLength - 1 - i : i;
        if (m.destLength < m.sourceLength) {
            AddBoxTaps(m, j, taps);
        } else {
            AddLinearTaps(m, j, taps);
        }
    }
    taps->first.push_back(static_cast<std::uint32_t>(taps->weight.size()));
}

// Horizontal filtering works on pixels packed into one 64-bit word, blue, green and red
// kChannelBits apart, so that one multiplication weighs all three channels. A channel of
// a filtered pixel is at most 255 * kWeightOne < 2^kChannelBits (the weights of a column
// add up to kWeightOne), so no channel ever carries into the next: the sums are exact.
constexpr unsigned kChannelBits = 21;
constexpr std::uint64_t kChannelMask = (std::uint64_t{1} << kChannelBits) - 1;
static_assert(255 * kWeightOne <= kChannelMask);

// The column taps with one count for every column: a column with fewer taps is padded
// with taps of weight 0 on a pixel it already reads, so the filter runs a fixed number of
// taps per column. Pixels are counted from `firstPixel`, the leftmost source pixel read.
struct ColumnTaps {
    std::size_t count = 0;              // taps per column
    std::size_t firstPixel = 0;         // source column of pixel 0
    std::size_t pixels = 0;             // source pixels read, from firstPixel on
    std::vector<std::uint32_t> pixel;   // column n's taps at [n * count, (n + 1) * count)
    std::vector<std::uint32_t> weight;
};

// Pads the taps of every column to the largest count among them.
ColumnTaps PadColumns(const AxisTaps& taps) {
    ColumnTaps padded;
    const std::size_t columns = taps.first.size() - 1;
    for (std::size_t n = 0; n < columns; ++n) {
        padded.count = std::max<std::size_t>(padded.count, taps.first[n + 1] - taps.first[n]);
    }
    const auto [lowest, highest] = std::minmax_element(taps.source.begin(), taps.source.end());
    padded.firstPixel = static_cast<std::size_t>(*lowest);
    padded.pixels = static_cast<std::size_t>(*highest - *lowest) + 1;
    padded.pixel.resize(columns * padded.count);
    padded.weight.resize(columns * padded.count);
    for (std::size_t n = 0; n < columns; ++n) {
        std::size_t k = n * padded.count;
        std::uint32_t last = 0;
        for (std::uint32_t t = taps.first[n]; t < taps.first[n + 1]; ++t, ++k) {
            last = static_cast<std::uint32_t>(static_cast<std::size_t>(taps.source[t]) - padded.firstPixel);
            padded.pixel[k] = last;
            padded.weight[k] = taps.weight[t];
        }
        for (; k < (n + 1) * padded.count; ++k) padded.pixel[k] = last;  // weight stays 0
    }
    return padded;
}

// Packs `count` pixels of `bytesPerPixel` bytes (blue, green, red first) for the filter.
template <std::size_t kBytesPerPixel>
void PackRow(const BYTE* from, std::size_t count, std::uint64_t* to) {
    for (std::size_t i = 0; i < count; ++i, from += kBytesPerPixel) {
        to[i] = from[0] | (std::uint64_t{from[1]} << kChannelBits) | (std::uint64_t{from[2]} << (2 * kChannelBits));
    }
}

// Filters one packed source row: blue, green, red of every column, each out of
// 255 * kWeightOne. kTaps is the column's tap count, or 0 to take it from `taps`.
template <std::size_t kTaps>
void FilterRow(const std::uint64_t* packed, const ColumnTaps& taps, std::uint32_t* out, std::size_t columns) {
    const std::size_t count = kTaps != 0 ? kTaps : taps.count;
    const std::uint32_t* pixel = taps.pixel.data();
    const std::uint32_t* weight = taps.weight.data();
    for (std::size_t n = 0; n < columns; ++n, pixel += count, weight += count) {
        std::uint64_t total = 0;
        for (std::size_t t = 0; t < count; ++t) total += weight[t] * packed[pixel[t]];
        out[3 * n] = static_cast<std::uint32_t>(total & kChannelMask);
        out[3 * n + 1] = static_cast<std::uint32_t>((total >> kChannelBits) & kChannelMask);
        out[3 * n + 2] = static_cast<std::uint32_t>(total >> (2 * kChannelBits));
    }
}

using FilterFunction = void (*)(const std::uint64_t*, const ColumnTaps&, std::uint32_t*, std::size_t);

// The filter for the tap count: unrolled for the few taps of mild scaling.
FilterFunction FilterFor(std::size_t taps) {
    switch (taps) {
        case 1: return FilterRow<1>;
        case 2: return FilterRow<2>;
        case 3: return FilterRow<3>;
        case 4: return FilterRow<4>;
        case 5: return FilterRow<5>;
        case 6: return FilterRow<6>;
        default: return FilterRow<0>;
    }
}

// Source rows filtered horizontally, per destination column. Keeps the last two rows,
// which is all that consecutive destination rows share.
class FilteredRows {
public:
    FilteredRows(const RasterView& source, const ColumnTaps& columns, std::size_t width)
        : source_(source),
          columns_(columns),
          width_(width),
          filter_(FilterFor(columns.count)),
          packed_(columns.pixels) {
        for (Slot& slot : slots_) slot.values.resize(width * 3);
    }

    const std::uint32_t* Row(std::int32_t row) {
        for (Slot& slot : slots_) {
            if (slot.row == row) {
                slot.used = ++clock_;
                return slot.values.data();
            }
        }
        Slot& slot = slots_[0].used <= slots_[1].used ? slots_[0] : slots_[1];
        const std::size_t bytesPerPixel = source_.bitsPerPixel / 8;
        const BYTE* pixels = source_.Row(row) + columns_.firstPixel * bytesPerPixel;
        if (bytesPerPixel == 4) {
            PackRow<4>(pixels, packed_.size(), packed_.data());
        } else {
            PackRow<3>(pixels, packed_.size(), packed_.data());
        }
        filter_(packed_.data(), columns_, slot.values.data(), width_);
        slot.row = row;
        slot.used = ++clock_;
        return slot.values.data();
    }

private:
    struct Slot {
        std::int32_t row = -1;
        unsigned long long used = 0;
        std::vector<std::uint32_t> values;
    };

    const RasterView& source_;
    const ColumnTaps& columns_;
    const std::size_t width_;
    const FilterFunction filter_;
    std::vector<std::uint64_t> packed_;  // the source row being filtered
    Slot slots_[2];
    unsigned long long clock_ = 0;
};

// The vector loops below run over groups of this many values, then over the rest one by
// one: a fixed group size lets the compiler vectorise them.
constexpr std::size_t kLanes = 8;

// sum[i] = start + weight * values[i] for the first `count` values.
void SetScaled(std::uint32_t* __restrict sum, const std::uint32_t* __restrict values, std::uint32_t weight,
               std::uint32_t start, std::size_t count) {
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) sum[i + k] = start + weight * values[i + k];
    }
    for (; i < count; ++i) sum[i] = start + weight * values[i];
}

// sum[i] += weight * values[i] for the first `count` values.
void AddScaled(std::uint32_t* __restrict sum, const std::uint32_t* __restrict values, std::uint32_t weight,
               std::size_t count) {
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) sum[i + k] += weight * values[i + k];
    }
    for (; i < count; ++i) sum[i] += weight * values[i];
}

// sum[i] (+)= weight * bytes[i] for the first `count` bytes; starts the sums when `first`.
void ScaleBytesPlain(std::uint32_t* sum, const BYTE* bytes, std::uint32_t weight, bool first, std::size_t count) {
    if (first) {
        for (std::size_t i = 0; i < count; ++i) sum[i] = bytes[i] * weight;
    } else {
        for (std::size_t i = 0; i < count; ++i) sum[i] += bytes[i] * weight;
    }
}

#if defined(__x86_64__)
// The same, sixteen bytes a step: widened to 32 bits and multiplied in the vector unit.
__attribute__((target("avx2"))) void ScaleBytesVector(std::uint32_t* sum, const BYTE* bytes, std::uint32_t weight,
                                                      bool first, std::size_t count) {
    constexpr std::size_t kStep = 16;
    const __m256i w = _mm256_set1_epi32(static_cast<int>(weight));
    std::size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m256i low = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(in), w);
        __m256i high = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(in, 8)), w);
        auto* at = reinterpret_cast<__m256i*>(sum + i);
        if (!first) {
            low = _mm256_add_epi32(low, _mm256_loadu_si256(at));
            high = _mm256_add_epi32(high, _mm256_loadu_si256(at + 1));
        }
        _mm256_storeu_si256(at, low);
        _mm256_storeu_si256(at + 1, high);
    }
    ScaleBytesPlain(sum + i, bytes + i, weight, first, count - i);
}
#endif

// The fastest form of ScaleBytes this processor has.
void ScaleBytes(std::uint32_t* sum, const BYTE* bytes, std::uint32_t weight, bool first, std::size_t count) {
#if defined(__x86_64__)
    static const bool vectors = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
    if (vectors) return ScaleBytesVector(sum, bytes, weight, first, count);
#endif
    ScaleBytesPlain(sum, bytes, weight, first, count);
}

// The blue, green and red bytes of `count` 32-bit pixels, packed as 24-bit pixels.
void PackColourBytes(const BYTE* from, std::size_t count, BYTE* to) {
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

// sum[3n + c] = start + the column taps of n over channel c of `values` (three a pixel,
// counted from the columns' first pixel).
template <std::size_t kTaps>
void FilterChannels(const std::uint32_t* values, const ColumnTaps& taps, std::uint32_t start, std::uint32_t* sum,
                    std::size_t columns) {
    const std::size_t count = kTaps != 0 ? kTaps : taps.count;
    const std::uint32_t* pixel = taps.pixel.data();
    const std::uint32_t* weight = taps.weight.data();
    for (std::size_t n = 0; n < columns; ++n, pixel += count, weight += count) {
        std::uint32_t blue = start, green = start, red = start;
        for (std::size_t t = 0; t < count; ++t) {
            const std::uint32_t* v = values + 3 * std::size_t{pixel[t]};
            blue += weight[t] * v[0];
            green += weight[t] * v[1];
            red += weight[t] * v[2];
        }
        sum[3 * n] = blue;
        sum[3 * n + 1] = green;
        sum[3 * n + 2] = red;
    }
}

using ChannelFilter = void (*)(const std::uint32_t*, const ColumnTaps&, std::uint32_t, std::uint32_t*, std::size_t);

// The channel filter for the tap count: unrolled for the few taps of mild scaling.
ChannelFilter ChannelFilterFor(std::size_t taps) {
    switch (taps) {
        case 1: return FilterChannels<1>;
        case 2: return FilterChannels<2>;
        case 3: return FilterChannels<3>;
        case 4: return FilterChannels<4>;
        case 5: return FilterChannels<5>;
        case 6: return FilterChannels<6>;
        default: return FilterChannels<0>;
    }
}

// The scaled colours of a destination row when the source rows are combined first: the
// rows' weighed bytes are summed for every source pixel the columns read, then filtered
// along the row. The sums are those of filtering each row first: exact integers, in
// another order.
class CombinedRows {
public:
    CombinedRows(const RasterView& source, const ColumnTaps& columns, std::size_t width)
        : source_(source),
          columns_(columns),
          width_(width),
          filter_(ChannelFilterFor(columns.count)),
          combined_(columns.pixels * 3),
          packed_(source.bitsPerPixel == 32 ? columns.pixels * 3 : 0) {}

    // Fills `sum` (three a column) for the taps [first, end) of `rows`.
    void Scale(const AxisTaps& rows, std::uint32_t first, std::uint32_t end, std::uint32_t start, std::uint32_t* sum) {
        const std::size_t bytesPerPixel = source_.bitsPerPixel / 8;
        const std::size_t bytes = columns_.pixels * 3;
        for (std::uint32_t t = first; t < end; ++t) {
            const BYTE* pixels = source_.Row(rows.source[t]) + columns_.firstPixel * bytesPerPixel;
            if (bytesPerPixel == 4) {
                PackColourBytes(pixels, columns_.pixels, packed_.data());
                pixels = packed_.data();
            }
            ScaleBytes(combined_.data(), pixels, rows.weight[t], t == first, bytes);
        }
        filter_(combined_.data(), columns_, start, sum, width_);
    }

private:
    const RasterView& source_;
    const ColumnTaps& columns_;
    const std::size_t width_;
    const ChannelFilter filter_;
    std::vector<std::uint32_t> combined_;  // per source pixel read, blue, green, red
    std::vector<BYTE> packed_;             // a 32-bit source row as 24-bit pixels
};

// Writes the scaled colours of a row: blue, green, red (and 0 in a 32-bit pixel's fourth byte).
template <std::size_t kDestBytes>
void WriteColourRow(const std::uint32_t* sum, std::size_t width, BYTE* p) {
    for (std::size_t n = 0; n < width; ++n, p += kDestBytes) {
        p[0] = static_cast<BYTE>(sum[3 * n] >> (2 * kWeightBits));
        p[1] = static_cast<BYTE>(sum[3 * n + 1] >> (2 * kWeightBits));
        p[2] = static_cast<BYTE>(sum[3 * n + 2] >> (2 * kWeightBits));
        if constexpr (kDestBytes == 4) p[3] = 0;
    }
}

// Normalises a rectangle whose edges come in reverse order; says whether they did.
bool Normalise(const RECTL& in, long long* left, long long* top, long long* right, long long* bottom, bool* mirrorX,
               bool* mirrorY) {
    *mirrorX = in.left > in.right;
    *mirrorY = in.top > in.bottom;
    *left = std::min(in.left, in.right);
    *right = std::max(in.left, in.right);
    *top = std::min(in.top, in.bottom);
    *bottom = std::max(in.top, in.bottom);
    return *right - *left <= kMaxExtent && *bottom - *top <= kMaxExtent;
}


struct StretchJob {
    RasterView dest;
    RasterView source;
    RECTL area;        // the destination pixels to draw (clipped)
    AxisTaps columns;  // per column of `area`
    AxisTaps rows;     // per row of `area`
    bool halftone;
    platform::engine::HalftoneCell cell;
    POINTL origin;
};

// Whether destination row r (of the job's area) takes the same source rows with the same
// weights as the row above it, and so the same scaled colours.
bool SameTapsAsRowAbove(const AxisTaps& rows, std::size_t r) {
    if (r == 0) return false;
    const std::uint32_t above = rows.first[r - 1];
    const std::uint32_t begin = rows.first[r];
    if (rows.first[r + 1] - begin != begin - above) return false;
    for (std::uint32_t t = 0; t < begin - above; ++t) {
        if (rows.source[begin + t] != rows.source[above + t] || rows.weight[begin + t] != rows.weight[above + t])
            return false;
    }
    return true;
}

// The bytes that a view's rows lie in.
std::pair<const BYTE*, const BYTE*> BytesOf(const RasterView& view) {
    const BYTE* first = view.Row(0);
    const BYTE* last = view.Row(view.height - 1);
    const auto rowBytes = static_cast<std::size_t>(view.delta < 0 ? -view.delta : view.delta);
    return {std::min(first, last), std::max(first, last) + rowBytes};
}

// Whether drawing into the destination can change the source (a surface drawn onto itself).
bool SourceMayChange(const StretchJob& job) {
    const auto [sourceBegin, sourceEnd] = BytesOf(job.source);
    const auto [destBegin, destEnd] = BytesOf(job.dest);
    return sourceBegin < destEnd && destBegin < sourceEnd;
}

// Scales and writes every pixel of the job's area. A row with the same taps as the one above
// has the same scaled colours: a colour row is copied from the row above, a halftoned row
// halftones them again with its own pattern row (unless the source may have changed since).
void RunStretch(StretchJob& job, bool rowsFirst) {
    const auto width = static_cast<std::size_t>(job.area.right - job.area.left);
    const ColumnTaps columns = PadColumns(job.columns);
    std::optional<FilteredRows> filtered;
    std::optional<CombinedRows> combined;
    if (rowsFirst) {
        combined.emplace(job.source, columns, width);
    } else {
        filtered.emplace(job.source, columns, width);
    }
    std::vector<std::uint32_t> sum(width * 3);
    std::vector<PatternRows> pattern;  // one when halftoning
    if (job.halftone) pattern.emplace_back(job.cell, job.origin, job.area.left, width);
    constexpr std::uint32_t kRound = 1u << (2 * kWeightBits - 1);  // rounds the final shift
    const bool mayRepeat = !SourceMayChange(job);
    const std::size_t pixelBytes = job.dest.bitsPerPixel / 8;
    for (LONG y = job.area.top; y < job.area.bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - job.area.top);
        const bool repeated = mayRepeat && SameTapsAsRowAbove(job.rows, r);
        BYTE* out = job.dest.Row(y);
        if (repeated && !job.halftone) {
            const std::size_t left = static_cast<std::size_t>(job.area.left) * pixelBytes;
            std::memcpy(out + left, job.dest.Row(y - 1) + left, width * pixelBytes);
            continue;
        }
        if (!repeated && rowsFirst) {
            combined->Scale(job.rows, job.rows.first[r], job.rows.first[r + 1], kRound, sum.data());
        } else if (!repeated) {
            const std::uint32_t firstTap = job.rows.first[r];
            SetScaled(sum.data(), filtered->Row(job.rows.source[firstTap]), job.rows.weight[firstTap], kRound,
                      width * 3);
            for (std::uint32_t t = firstTap + 1; t < job.rows.first[r + 1]; ++t) {
                AddScaled(sum.data(), filtered->Row(job.rows.source[t]), job.rows.weight[t], width * 3);
            }
        }
        if (!job.halftone) {
            BYTE* p = out + static_cast<std::size_t>(job.area.left) * pixelBytes;
            if (job.dest.bitsPerPixel == 32) {
                WriteColourRow<4>(sum.data(), width, p);
            } else {
                WriteColourRow<3>(sum.data(), width, p);
            }
            continue;
        }
        const std::uint32_t* scaled = sum.data();
        WriteHalftoneRow(out, static_cast<std::size_t>(job.area.left), width, pattern[0].Row(y), [scaled](std::size_t n) {
            const std::uint32_t* v = scaled + 3 * n;
            return WeightedLuminance(v[0] >> (2 * kWeightBits), v[1] >> (2 * kWeightBits), v[2] >> (2 * kWeightBits));
        });
    }
}

// Copies a row of pixels between 24- and 32-bit formats; a 32-bit pixel's fourth byte is 0.
template <std::size_t kFromBytes, std::size_t kToBytes>
void ConvertRow(const BYTE* from, BYTE* to, std::size_t width) {
    for (std::size_t n = 0; n < width; ++n, from += kFromBytes, to += kToBytes) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        if constexpr (kToBytes == 4) to[3] = 0;
    }
}

// Draws the job's area one to one: destination pixel (x, y) shows source pixel
// (x + dx, y + dy). Rows go top to bottom, each read whole before it is written, as in the
// filtered path, so a surface drawn onto itself ends the same way.
void CopyOneToOne(const StretchJob& job, long long dx, long long dy) {
    const auto width = static_cast<std::size_t>(job.area.right - job.area.left);
    const std::size_t fromBytes = job.source.bitsPerPixel / 8;
    const auto sourceLeft = static_cast<std::size_t>(job.area.left + dx);
    const auto sourceRow = [&](LONG y) { return job.source.Row(static_cast<LONG>(y + dy)) + sourceLeft * fromBytes; };
    if (!job.halftone) {
        const std::size_t toBytes = job.dest.bitsPerPixel / 8;
        for (LONG y = job.area.top; y < job.area.bottom; ++y) {
            const BYTE* from = sourceRow(y);
            BYTE* to = job.dest.Row(y) + static_cast<std::size_t>(job.area.left) * toBytes;
            if (fromBytes == 3 && toBytes == 3) {
                std::memmove(to, from, width * 3);
            } else if (fromBytes == 3) {
                ConvertRow<3, 4>(from, to, width);
            } else if (toBytes == 3) {
                ConvertRow<4, 3>(from, to, width);
            } else {
                ConvertRow<4, 4>(from, to, width);
            }
        }
        return;
    }
    const PatternRows pattern(job.cell, job.origin, job.area.left, width);
    const auto left = static_cast<std::size_t>(job.area.left);
    for (LONG y = job.area.top; y < job.area.bottom; ++y) {
        const BYTE* from = sourceRow(y);
        BYTE* out = job.dest.Row(y);
        if (fromBytes == 3) {
            WriteHalftoneRow(out, left, width, pattern.Row(y), [from](std::size_t n) {
                const BYTE* p = from + 3 * n;
                return WeightedLuminance(p[0], p[1], p[2]);
            });
        } else {
            WriteHalftoneRow(out, left, width, pattern.Row(y), [from](std::size_t n) {
                const BYTE* p = from + 4 * n;
                return WeightedLuminance(p[0], p[1], p[2]);
            });
        }
    }
}

// The order the tests ask for (qtest::SetStretchOrder), as an int of qtest::StretchOrder.
std::atomic<int> g_order{0};

void ResetOrder() { g_order = static_cast<int>(qtest::StretchOrder::Chosen); }
const bool g_orderResetRegistered = (platform::RegisterResetHook(&ResetOrder), true);

// Whether to combine the source rows first: where the picture shrinks from top to bottom,
// each destination row then adds its few source rows once instead of filtering every
// source row along its length.
bool CombineRowsFirst(const AxisMapping& down) {
    switch (static_cast<qtest::StretchOrder>(g_order.load())) {
        case qtest::StretchOrder::RowsFirst: return true;
        case qtest::StretchOrder::ColumnsFirst: return false;
        case qtest::StretchOrder::Chosen: break;
    }
    return down.destLength < down.sourceLength;
}

bool IsSourceFormat(ULONG format) { return format == BMF_24BPP || format == BMF_32BPP; }
bool IsDestFormat(ULONG format) { return format == BMF_1BPP || format == BMF_24BPP || format == BMF_32BPP; }

}  // namespace

QTEST_API void qtest::SetStretchOrder(StretchOrder order) { g_order = static_cast<int>(order); }

// The mask, the colour translation and the colour adjustment are not used: sources are
// colour bitmaps that need no translation. Every mode scales by area averaging; a one-bit
// destination is always halftoned.
PLATFORM_API BOOL EngStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* /*xlate*/,
                                COLORADJUSTMENT* /*adjustment*/, POINTL* halftoneOrigin, RECTL* destRect,
                                RECTL* sourceRect, POINTL* /*maskOrigin*/, ULONG /*mode*/) {
    StretchJob job{};
    if (destRect == nullptr || sourceRect == nullptr || !platform::engine::ViewSurface(dest, &job.dest) ||
        !platform::engine::ViewSurface(source, &job.source)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (mask != nullptr || !IsDestFormat(job.dest.format) || !IsSourceFormat(job.source.format)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    long long dl, dt, dr, db, sl, st, sr, sb;
    bool destMirrorX, destMirrorY, sourceMirrorX, sourceMirrorY;
    if (!Normalise(*destRect, &dl, &dt, &dr, &db, &destMirrorX, &destMirrorY) ||
        !Normalise(*sourceRect, &sl, &st, &sr, &sb, &sourceMirrorX, &sourceMirrorY) || sl < 0 || st < 0 ||
        sr > job.source.width || sb > job.source.height || sl == sr || st == sb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    job.area = RECTL{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    if (!platform::engine::ClipToSurface(&job.area, job.dest.width, job.dest.height, clip)) return TRUE;

    job.halftone = job.dest.format == BMF_1BPP;
    if (job.halftone) {
        const ULONG size = platform::engine::CellSizeOf(platform::engine::DevicePatternSize(dest->hdev));
        platform::engine::BuildHalftoneCell(size, &job.cell);
        job.origin = halftoneOrigin != nullptr ? *halftoneOrigin : POINTL{0, 0};
    }
    try {
        const AxisMapping across{sl, sr - sl, dr - dl, destMirrorX != sourceMirrorX};
        const AxisMapping down{st, sb - st, db - dt, destMirrorY != sourceMirrorY};
        if (across.sourceLength == across.destLength && down.sourceLength == down.destLength && !across.mirror &&
            !down.mirror) {
            CopyOneToOne(job, sl - dl, st - dt);
            return TRUE;
        }
        BuildAxis(across, job.area.left - dl, job.area.right - dl, &job.columns);
        BuildAxis(down, job.area.top - dt, job.area.bottom - dt, &job.rows);
        RunStretch(job, CombineRowsFirst(down));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
