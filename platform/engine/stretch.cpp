// stretch.cpp — EngStretchBlt: scaling a colour source into a colour or one-bit surface.
//
// Scaling is separable. Along an axis that shrinks, every destination pixel is the
// average of the exact source span it covers (a box filter; source pixels cut by the
// span's ends count with the part that is covered). Along an axis that grows or stays,
// every destination pixel interpolates linearly between the two source pixels around its
// centre; at 1:1 that is the source pixel itself. The weights of each destination column
// and row are worked out once per call, then every source row is filtered horizontally
// (each row at most twice) and the filtered rows are combined vertically.
//
// Into a one-bit surface, the scaled colour's luminance is halftoned with the device's
// clustered-dot pattern (halftone.h), its phase taken from the halftone origin; a dot is
// a set bit (palette index 1, black).
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/halftone.h"
#include "engine/objects.h"
#include "engine/raster.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::RasterView;

// The widest source or destination run one call scales; keeps the weight arithmetic in 64 bits.
constexpr long long kMaxExtent = 1LL << 28;

// Weights along one axis add up to this; two axes give 2^24, which with 8-bit samples
// still fits the 32-bit accumulators (255 * 2^24 + 2^23 < 2^32).
constexpr std::uint32_t kWeightBits = 12;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

// Luminance weights of red, green and blue, in 256ths.
constexpr std::uint32_t kLumaRed = 77;
constexpr std::uint32_t kLumaGreen = 150;
constexpr std::uint32_t kLumaBlue = 29;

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

// Source rows filtered horizontally: blue, green, red per destination column, each out of
// 255 * kWeightOne. Keeps the last two rows, which is all that consecutive destination
// rows share.
class FilteredRows {
public:
    FilteredRows(const RasterView& source, const AxisTaps& columns)
        : source_(source), columns_(columns), bytesPerPixel_(source.bitsPerPixel / 8) {
        const std::size_t samples = (columns.first.size() - 1) * 3;
        for (Slot& slot : slots_) slot.values.resize(samples);
    }

    const std::uint32_t* Row(std::int32_t row) {
        for (Slot& slot : slots_) {
            if (slot.row == row) {
                slot.used = ++clock_;
                return slot.values.data();
            }
        }
        Slot& slot = slots_[0].used <= slots_[1].used ? slots_[0] : slots_[1];
        Filter(source_.Row(row), slot.values.data());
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

    void Filter(const BYTE* pixels, std::uint32_t* out) const {
        const std::size_t columns = columns_.first.size() - 1;
        for (std::size_t n = 0; n < columns; ++n) {
            std::uint32_t blue = 0, green = 0, red = 0;
            for (std::uint32_t t = columns_.first[n]; t < columns_.first[n + 1]; ++t) {
                const BYTE* p = pixels + static_cast<std::size_t>(columns_.source[t]) * bytesPerPixel_;
                const std::uint32_t w = columns_.weight[t];
                blue += w * p[0];
                green += w * p[1];
                red += w * p[2];
            }
            out[3 * n] = blue;
            out[3 * n + 1] = green;
            out[3 * n + 2] = red;
        }
    }

    const RasterView& source_;
    const AxisTaps& columns_;
    const std::size_t bytesPerPixel_;
    Slot slots_[2];
    unsigned long long clock_ = 0;
};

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

// Where a destination pixel's halftone cell position starts: (value - origin) mod size.
ULONG CellPhase(long long value, long long origin, ULONG size) {
    const long long phase = (value - origin) % static_cast<long long>(size);
    return static_cast<ULONG>(phase < 0 ? phase + size : phase);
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

// Scales and writes every pixel of the job's area.
void RunStretch(StretchJob& job) {
    FilteredRows filtered(job.source, job.columns);
    const auto width = static_cast<std::size_t>(job.area.right - job.area.left);
    std::vector<std::uint32_t> sum(width * 3);
    const ULONG cellSize = job.cell.size;
    const ULONG cellSquare2 = 2 * cellSize * cellSize;
    for (LONG y = job.area.top; y < job.area.bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - job.area.top);
        std::fill(sum.begin(), sum.end(), 1u << (2 * kWeightBits - 1));  // rounds the final shift
        for (std::uint32_t t = job.rows.first[r]; t < job.rows.first[r + 1]; ++t) {
            const std::uint32_t* values = filtered.Row(job.rows.source[t]);
            const std::uint32_t w = job.rows.weight[t];
            for (std::size_t i = 0; i < width * 3; ++i) sum[i] += w * values[i];
        }
        BYTE* out = job.dest.Row(y);
        if (!job.halftone) {
            const std::size_t bytesPerPixel = job.dest.bitsPerPixel / 8;
            BYTE* p = out + static_cast<std::size_t>(job.area.left) * bytesPerPixel;
            for (std::size_t n = 0; n < width; ++n, p += bytesPerPixel) {
                p[0] = static_cast<BYTE>(sum[3 * n] >> (2 * kWeightBits));
                p[1] = static_cast<BYTE>(sum[3 * n + 1] >> (2 * kWeightBits));
                p[2] = static_cast<BYTE>(sum[3 * n + 2] >> (2 * kWeightBits));
                if (bytesPerPixel == 4) p[3] = 0;
            }
            continue;
        }
        const ULONG* thresholds = job.cell.threshold + CellPhase(y, job.origin.y, cellSize) * cellSize;
        ULONG cx = CellPhase(job.area.left, job.origin.x, cellSize);
        for (std::size_t n = 0; n < width; ++n) {
            const std::uint32_t blue = sum[3 * n] >> (2 * kWeightBits);
            const std::uint32_t green = sum[3 * n + 1] >> (2 * kWeightBits);
            const std::uint32_t red = sum[3 * n + 2] >> (2 * kWeightBits);
            const std::uint32_t luma = (kLumaRed * red + kLumaGreen * green + kLumaBlue * blue + 128) >> 8;
            const std::size_t x = static_cast<std::size_t>(job.area.left) + n;
            const auto bit = static_cast<BYTE>(0x80u >> (x % 8));
            if (luma * cellSquare2 < thresholds[cx]) {
                out[x / 8] |= bit;
            } else {
                out[x / 8] &= static_cast<BYTE>(~bit);
            }
            if (++cx == cellSize) cx = 0;
        }
    }
}

bool IsSourceFormat(ULONG format) { return format == BMF_24BPP || format == BMF_32BPP; }
bool IsDestFormat(ULONG format) { return format == BMF_1BPP || format == BMF_24BPP || format == BMF_32BPP; }

}  // namespace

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
        BuildAxis(across, job.area.left - dl, job.area.right - dl, &job.columns);
        BuildAxis(down, job.area.top - dt, job.area.bottom - dt, &job.rows);
        RunStretch(job);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
