// engine_test_support.h — surfaces, pixel access and a fake driver for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enghost.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

namespace enginetest {

// Starts every test from a clean platform state.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
};

// An engine bitmap surface, locked for the test's lifetime and deleted at the end.
class Surface {
public:
    Surface(ULONG format, LONG width, LONG height, FLONG flags = BMF_TOPDOWN) {
        handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, 0, format, flags, nullptr));
        if (handle_ != nullptr) so_ = EngLockSurface(handle_);
    }
    ~Surface() {
        if (so_ != nullptr) EngUnlockSurface(so_);
        if (handle_ != nullptr) EngDeleteSurface(handle_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HSURF handle() const { return handle_; }
    SURFOBJ* so() const { return so_; }
    // Row y of the picture (0 is the top row), whatever the row order in memory.
    BYTE* Row(LONG y) const { return static_cast<BYTE*>(so_->pvScan0) + static_cast<std::ptrdiff_t>(y) * so_->lDelta; }
    // The blue, green, red bytes of a 24- or 32-bit pixel, as hex ("33 22 11").
    std::string Pixel(LONG x, LONG y) const {
        const std::size_t bytes = so_->iBitmapFormat == BMF_32BPP ? 4 : 3;
        const BYTE* p = Row(y) + static_cast<std::size_t>(x) * bytes;
        return qtest::Hex(std::vector<BYTE>(p, p + 3));
    }
    BYTE Blue(LONG x, LONG y) const { return Row(y)[3 * x]; }
    bool Dot(LONG x, LONG y) const { return (Row(y)[x / 8] & (0x80 >> (x % 8))) != 0; }
    // Fills every byte of the bits, padding included.
    void Fill(BYTE value) const { std::memset(so_->pvBits, value, so_->cjBits); }
    std::vector<BYTE> Bits() const {
        const BYTE* p = static_cast<const BYTE*>(so_->pvBits);
        return std::vector<BYTE>(p, p + so_->cjBits);
    }
    std::vector<BYTE> RowBytes(LONG y, std::size_t count) const { return std::vector<BYTE>(Row(y), Row(y) + count); }

private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// A 24-bit source picture in memory, rows padded to 4 bytes, top row first.
struct Picture {
    LONG width;
    LONG height;
    LONG stride;
    std::vector<BYTE> bits;

    Picture(LONG w, LONG h)
        : width(w), height(h), stride((w * 3 + 3) / 4 * 4), bits(static_cast<std::size_t>(stride) * h) {}
    void Set(LONG x, LONG y, BYTE blue, BYTE green, BYTE red) {
        BYTE* p = &bits[static_cast<std::size_t>(y) * stride + 3 * x];
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
    void SetGrey(LONG x, LONG y, BYTE level) { Set(x, y, level, level, level); }
    // A top-down SURFOBJ over the bits, as a driver would hand a source to EngStretchBlt.
    SURFOBJ View() {
        SURFOBJ so{};
        so.sizlBitmap = SIZEL{width, height};
        so.cjBits = static_cast<ULONG>(bits.size());
        so.pvBits = bits.data();
        so.pvScan0 = bits.data();
        so.lDelta = stride;
        so.iBitmapFormat = BMF_24BPP;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = BMF_TOPDOWN;
        return so;
    }
};

// Every pixel of the picture one grey level.
inline Picture UniformGrey(LONG w, LONG h, BYTE level) {
    Picture p(w, h);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) p.SetGrey(x, y, level);
    return p;
}

// Scales the whole source onto `destRect` of the surface with the engine's own blit.
inline BOOL Stretch(const Surface& dest, SURFOBJ source, RECTL destRect, POINTL origin = POINTL{0, 0},
                    CLIPOBJ* clip = nullptr) {
    RECTL sourceRect{0, 0, source.sizlBitmap.cx, source.sizlBitmap.cy};
    return EngStretchBlt(dest.so(), &source, nullptr, clip, nullptr, nullptr, &origin, &destRect, &sourceRect,
                         nullptr, HALFTONE);
}

// An engine device for a driver whose function table holds only `stretchBlt` (may be none).
class Device {
public:
    explicit Device(PFN stretchBlt = nullptr, ULONG patternSize = HT_PATSIZE_4x4_M, DHPDEV pdev = nullptr) {
        DRVFN functions[] = {{INDEX_DrvStretchBlt, stretchBlt}};
        DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, stretchBlt != nullptr ? 1u : 0u, functions};
        handle_ = EngHostCreateDevice(&data);
        GDIINFO gdi{};
        gdi.ulHTPatternSize = patternSize;
        EngHostSetDeviceInfo(handle_, pdev, &gdi, nullptr);
    }
    ~Device() {
        if (handle_ != nullptr) EngHostDeleteDevice(handle_);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    HDEV handle() const { return handle_; }

private:
    HDEV handle_ = nullptr;
};

}  // namespace enginetest
