// StretchDIBits into a window's picture: packed bitmaps of every depth, both row orders, at
// offsets that cross each edge of the window, compared pixel by pixel with what the logical
// picture says each window pixel must show. The bitmaps live in buffers of exactly their
// size, so a read or write outside either shows under AddressSanitizer.
#include <cstring>

#include "tests/platform/user/user_test_support.h"

namespace {

constexpr LONG kClientWidth = 16;
constexpr LONG kClientHeight = 12;
constexpr std::uint32_t kBackground = 0xF0F0F0;  // the face colour windows are erased with
constexpr std::uint32_t kBeyondTable = 0x000000;  // an index past the colour table

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A picture as the test means it: per pixel a colour index (depths up to 8) or a colour.
struct Logical {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> values;  // rows top-down
    std::uint32_t At(LONG x, LONG y) const { return values[static_cast<std::size_t>(y * width + x)]; }
};

// The packed bitmap (header, colour table, rows) of a logical picture.
struct Packed {
    std::vector<BYTE> info;  // header and colour table, exactly
    std::vector<BYTE> bits;  // the rows, exactly
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

std::uint32_t TableColour(std::size_t i) {
    return static_cast<std::uint32_t>(((i * 37 + 11) & 0xFF) << 16 | ((i * 91 + 5) & 0xFF) << 8 | ((i * 53 + 200) & 0xFF));
}

Packed Pack(const Logical& picture, int depth, bool topDown, std::size_t tableSize) {
    Packed p;
    p.info.resize(sizeof(BITMAPINFOHEADER) + tableSize * sizeof(RGBQUAD));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = picture.width;
    h.biHeight = topDown ? -picture.height : picture.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(tableSize);
    std::memcpy(p.info.data(), &h, sizeof h);
    for (std::size_t i = 0; i < tableSize; ++i) {
        const std::uint32_t c = TableColour(i);
        const RGBQUAD q{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        std::memcpy(p.info.data() + sizeof h + i * sizeof q, &q, sizeof q);
    }
    const std::size_t stride = ((static_cast<std::size_t>(picture.width) * depth + 31) / 32) * 4;
    p.bits.assign(stride * static_cast<std::size_t>(picture.height), 0);
    for (LONG y = 0; y < picture.height; ++y) {
        BYTE* row = p.bits.data() + stride * static_cast<std::size_t>(topDown ? y : picture.height - 1 - y);
        for (LONG x = 0; x < picture.width; ++x) {
            const std::uint32_t v = picture.At(x, y);
            switch (depth) {
                case 1: row[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<BYTE>((v & 0xF) << (x % 2 == 0 ? 4 : 0)); break;
                case 8: row[x] = static_cast<BYTE>(v); break;
                default:
                    row[3 * x] = static_cast<BYTE>(v);
                    row[3 * x + 1] = static_cast<BYTE>(v >> 8);
                    row[3 * x + 2] = static_cast<BYTE>(v >> 16);
            }
        }
    }
    return p;
}

// Every index of the depth appears; 24-bit pixels get colours of their own.
Logical MakePicture(LONG width, LONG height, int depth) {
    Logical l{width, height, {}};
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t n = static_cast<std::uint32_t>(y * width + x);
            l.values.push_back(depth == 24 ? (n * 0x010307u + 0x102030u) & 0xFFFFFF : n % (1u << depth));
        }
    return l;
}

std::uint32_t ColourOf(std::uint32_t value, int depth, std::size_t tableSize) {
    if (depth == 24) return value;
    return value < tableSize ? TableColour(value) : kBeyondTable;
}

std::uint32_t PixelOf(const uihost::Picture& picture, LONG x, LONG y) {
    const BYTE* p = picture.rgb.data() + 3 * static_cast<std::size_t>(y * picture.width + x);
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

class StretchTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        ASSERT_TRUE(canvasClass_.registered());
        window_ = CreateWindowExW(0, u"QuorlTestCanvas", u"canvas", WS_POPUP | WS_VISIBLE, 0, 0, kClientWidth, kClientHeight,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        UpdateWindow(window_);  // the first painting erases it; drawing through GetDC then stays
    }
    void TearDown() override { DestroyWindow(window_); }
    usertest::TestClass canvasClass_{u"QuorlTestCanvas", &PlainProc};
    HWND window_ = nullptr;
};

struct Draw {
    int xDest, yDest, destWidth, destHeight;
    int xSrc, ySrc, srcWidth, srcHeight;
};

// The window pixel's expected colour: which source pixel the destination pixel's centre
// falls on (source rows counted from the bottom for a bottom-up bitmap), or the background.
std::uint32_t Expected(const Logical& l, const Draw& d, LONG x, LONG y, int depth, bool topDown, std::size_t tableSize) {
    if (x < d.xDest || y < d.yDest || x >= d.xDest + d.destWidth || y >= d.yDest + d.destHeight) return kBackground;
    const LONG sx = d.xSrc + ((x - d.xDest) * d.srcWidth) / d.destWidth;
    const LONG down = ((y - d.yDest) * d.srcHeight) / d.destHeight;  // rows down from the source rectangle's top
    const LONG sy = topDown ? d.ySrc + down : l.height - d.ySrc - d.srcHeight + down;
    if (sx < 0 || sy < 0 || sx >= l.width || sy >= l.height) return kBackground;
    return ColourOf(l.At(sx, sy), depth, tableSize);
}

TEST_F(StretchTest, EveryDepthAndRowOrderLandsPixelForPixelAtAnyOffset) {
    constexpr LONG kWidth = 10;
    constexpr LONG kHeight = 7;
    const Draw draws[] = {
        {3, 2, kWidth, kHeight, 0, 0, kWidth, kHeight},     // inside
        {-5, -3, kWidth, kHeight, 0, 0, kWidth, kHeight},   // across the left and top edges
        {11, 8, kWidth, kHeight, 0, 0, kWidth, kHeight},    // across the right and bottom edges
        {-4, 9, kWidth, kHeight, 0, 0, kWidth, kHeight},    // left and bottom
        {12, -6, kWidth, kHeight, 0, 0, kWidth, kHeight},   // right and top
        {-30, -30, kWidth, kHeight, 0, 0, kWidth, kHeight}, // wholly outside
        {16, 12, kWidth, kHeight, 0, 0, kWidth, kHeight},   // starting just past the corner
        {-7, -9, 4 * kWidth, 4 * kHeight, 0, 0, kWidth, kHeight},  // larger than the window, stretched
        {2, 1, 6, 4, 2, 1, 6, 4},                           // a part of the source
        {0, 0, 12, 8, 2, 1, 6, 4},                          // a part, doubled
    };
    struct Depth {
        int bits;
        std::size_t table;
    };
    const Depth depths[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
    for (const Depth& depth : depths)
        for (bool topDown : {false, true}) {
            const Logical picture = MakePicture(kWidth, kHeight, depth.bits);
            const Packed packed = Pack(picture, depth.bits, topDown, depth.table);
            for (const Draw& d : draws) {
                SCOPED_TRACE(std::to_string(depth.bits) + " bits " + (topDown ? "top-down" : "bottom-up") + " at " +
                             std::to_string(d.xDest) + "," + std::to_string(d.yDest) + " size " +
                             std::to_string(d.destWidth) + "x" + std::to_string(d.destHeight));
                HDC dc = GetDC(window_);
                ASSERT_NE(dc, nullptr);
                // Clear to the background first, then draw.
                const Logical blank{1, 1, {kBackground}};
                const Packed clear = Pack(blank, 24, false, 0);
                ASSERT_EQ(StretchDIBits(dc, 0, 0, kClientWidth, kClientHeight, 0, 0, 1, 1, clear.bits.data(), clear.Info(),
                                        DIB_RGB_COLORS, SRCCOPY), 1);
                EXPECT_EQ(StretchDIBits(dc, d.xDest, d.yDest, d.destWidth, d.destHeight, d.xSrc, d.ySrc, d.srcWidth,
                                        d.srcHeight, packed.bits.data(), packed.Info(), DIB_RGB_COLORS, SRCCOPY),
                          d.srcHeight);
                ReleaseDC(window_, dc);
                uihost::Picture shot;
                ASSERT_TRUE(uihost::TakeClientPicture(window_, &shot));
                ASSERT_EQ(shot.width, kClientWidth);
                ASSERT_EQ(shot.height, kClientHeight);
                int wrong = 0;
                for (LONG y = 0; y < kClientHeight; ++y)
                    for (LONG x = 0; x < kClientWidth; ++x) {
                        const std::uint32_t want = Expected(picture, d, x, y, depth.bits, topDown, depth.table);
                        const std::uint32_t got = PixelOf(shot, x, y);
                        if (got != want && ++wrong <= 3)
                            ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << ", expected " << want;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
}

// Indexes past a short colour table (biClrUsed below 2^bits) draw black and read nothing
// past the table's end.
TEST_F(StretchTest, IndexesBeyondAShortColourTableAreBlack) {
    struct Case {
        int bits;
        std::size_t table;
    };
    for (const Case c : {Case{8, 3}, Case{4, 2}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.table) + " colours");
        const Logical picture = MakePicture(kClientWidth, kClientHeight, c.bits);
        const Packed packed = Pack(picture, c.bits, false, c.table);
        HDC dc = GetDC(window_);
        ASSERT_EQ(StretchDIBits(dc, 0, 0, kClientWidth, kClientHeight, 0, 0, kClientWidth, kClientHeight, packed.bits.data(),
                                packed.Info(), DIB_RGB_COLORS, SRCCOPY),
                  kClientHeight);
        ReleaseDC(window_, dc);
        uihost::Picture shot;
        ASSERT_TRUE(uihost::TakeClientPicture(window_, &shot));
        for (LONG y = 0; y < kClientHeight; ++y)
            for (LONG x = 0; x < kClientWidth; ++x)
                ASSERT_EQ(PixelOf(shot, x, y), ColourOf(picture.At(x, y), c.bits, c.table)) << x << "," << y;
    }
}

TEST_F(StretchTest, CallsItCannotDrawFailAndLeaveThePictureAlone) {
    const Logical picture = MakePicture(4, 4, 24);
    Packed packed = Pack(picture, 24, false, 0);
    HDC dc = GetDC(window_);
    uihost::Picture before;
    ASSERT_TRUE(uihost::TakeClientPicture(window_, &before));
    struct Case {
        const char* name;
        int destWidth, srcWidth;
        UINT usage;
        DWORD rop;
        WORD bits;
        DWORD compression;
        bool ownDc;
    };
    const Case cases[] = {
        {"zero destination width", 0, 4, DIB_RGB_COLORS, SRCCOPY, 24, BI_RGB, true},
        {"negative source width", 4, -4, DIB_RGB_COLORS, SRCCOPY, 24, BI_RGB, true},
        {"palette indexes", 4, 4, DIB_PAL_COLORS, SRCCOPY, 24, BI_RGB, true},
        {"another raster operation", 4, 4, DIB_RGB_COLORS, 0x00EE0086, 24, BI_RGB, true},
        {"16 bits", 4, 4, DIB_RGB_COLORS, SRCCOPY, 16, BI_RGB, true},
        {"compressed", 4, 4, DIB_RGB_COLORS, SRCCOPY, 24, 1, true},
        {"no such device context", 4, 4, DIB_RGB_COLORS, SRCCOPY, 24, BI_RGB, false},
    };
    for (const Case& c : cases) {
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.info.data());
        header->biBitCount = c.bits;
        header->biCompression = c.compression;
        SetLastError(0xdeadbeef);
        EXPECT_EQ(StretchDIBits(c.ownDc ? dc : reinterpret_cast<HDC>(0x77), 0, 0, c.destWidth, 4, 0, 0, c.srcWidth, 4,
                                packed.bits.data(), packed.Info(), c.usage, c.rop),
                  0)
            << c.name;
        EXPECT_NE(GetLastError(), 0xdeadbeefu) << c.name;
    }
    ReleaseDC(window_, dc);
    uihost::Picture after;
    ASSERT_TRUE(uihost::TakeClientPicture(window_, &after));
    EXPECT_EQ(after.rgb, before.rgb);
}

}  // namespace
