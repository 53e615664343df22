// quorl_test_support.cpp — the shared helpers of quorl's tests.
#include "quorl_test_support.h"

#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>


namespace quorltest {

namespace {

// The build's bin folder: $QUORL_BIN under ctest, else the test program's own folder.
std::string Bin() {
    // An empty QUORL_BIN counts as unset, so the paths built from it never silently start at the
    // file system's root for that reason.
    if (const char* bin = std::getenv("QUORL_BIN"); bin != nullptr && bin[0] != '\0') return bin;
    // The error code overload keeps a failed read of the link from throwing; the folder is then an
    // empty string.
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

// Low byte first, bits above 16 dropped: 11811, which is 0x2E23, goes out as 23 2E.
void PutLe16(Bytes* out, std::uint32_t value) {
    out->push_back(static_cast<std::uint8_t>(value));
    out->push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutLe32(Bytes* out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

}  // namespace

std::u16string DriverPath() {
    const std::string path = Bin() + "/quorldrv.so";
    // Each char is widened to one UTF-16 unit without decoding, which is right only while the
    // folder's path is ASCII.
    return std::u16string(path.begin(), path.end());
}

std::string QuorlPath() { return Bin() + "/quorl"; }

// Returns void because ASSERT_TRUE can only be used in such a function. A failure leaves this
// function alone; the calling test goes on unless it checks for it.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as empty and fails no assertion, so a caller sees the same
// result as for an empty file.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TestPicture::Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Three bytes a pixel without padding: in a picture 560 wide, (2, 1) starts at byte (560 + 2)
    // * 3 = 1686. Nothing checks the range, and an x past the right edge would land in the next
    // row.
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// The right and bottom edges are exclusive: (100, 40, 103, 90) fills 3 columns and 50 rows.
void TestPicture::FillBlack(int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Black(x, y);
}

// Only an exact 0, 0, 0 counts, so a dark grey pixel is left out of the set.
std::set<std::pair<int, int>> TestPicture::BlackPixels() const {
    std::set<std::pair<int, int>> black;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (At(x, y)[0] == 0 && At(x, y)[1] == 0 && At(x, y)[2] == 0) black.insert({x, y});
    return black;
}

TestPicture MarkedPage(bool landscape) {
    // The marks below stay under x = 302 and y = 201, so the same coordinates fit both
    // orientations; only the corner dots depend on the size.
    TestPicture page(landscape ? 982 : 560, landscape ? 560 : 982);
    const int right = page.width - 1;
    const int bottom = page.height - 1;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {right, 0}, {0, bottom}, {right, bottom}})
        page.Black(x, y);
    // An L: a long bar down and a short foot to the right, away from the centre.
    page.FillBlack(100, 40, 103, 90);
    page.FillBlack(103, 87, 120, 90);
    // Lone dots on both sides of every byte boundary of a line.
    for (int x : {7, 8, 15, 16, 300, 301})
        page.Black(x, 200);
    return page;
}

Bytes PngOf(const TestPicture& picture, bool grey, bool alpha) {
    png_image image;
    // The simplified libpng interface wants the structure cleared and its version set before any
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    const int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    image.format = grey ? (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY) : (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
    // With alpha every pixel that is not white is drawn opaque and the white ones are
    // left fully transparent, so that they must come out white through the background.
    Bytes pixels;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            if (grey) {
                // Grey takes the red byte alone, which keeps the picture's values only where the
                // three channels are equal.
                pixels.push_back(p[0]);
            } else {
                pixels.insert(pixels.end(), p, p + 3);
            }
            if (alpha) pixels.push_back(p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF ? 0 : 0xFF);
        }
    }
    png_alloc_size_t size = 0;
    const png_int_32 stride = picture.width * channels;
    // With no buffer the call only reports the size needed; the second call then writes into a
    // buffer of that size.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), stride, nullptr), 0);
    Bytes out(size);
    EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr), 0)
        << image.message;
    // The second call sets size to the bytes really written, so any spare end of the buffer is cut
    // off.
    out.resize(size);
    return out;
}

Bytes PpmOf(const TestPicture& picture) {
    const std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), picture.rgb.begin(), picture.rgb.end());
    return out;
}

namespace {

// One row of colour-table indices run-length encoded (RLE8, or RLE4 with both indices of a
// run the same): runs of two or more as counts, stretches of three or more different indices
// as they are (padded to a 16-bit word), the rest as runs of one.
void PutRleRow(const std::vector<std::uint8_t>& indices, int bits, Bytes* out) {
    const auto packed = [bits](std::uint8_t index) {
        return bits == 8 ? index : static_cast<std::uint8_t>(index << 4 | index);
    };
    std::size_t i = 0;
    while (i < indices.size()) {
        std::size_t run = 1;
        while (i + run < indices.size() && indices[i + run] == indices[i] && run < 255) ++run;
        if (run >= 2) {
            out->insert(out->end(), {static_cast<std::uint8_t>(run), packed(indices[i])});
            i += run;
            continue;
        }
        std::size_t end = i;
        while (end < indices.size() && end - i < 255 && (end + 1 == indices.size() || indices[end] != indices[end + 1]))
            ++end;
        const std::size_t count = end - i;
        if (count < 3) {
            for (; i < end; ++i) out->insert(out->end(), {1, packed(indices[i])});
            continue;
        }
        out->insert(out->end(), {0, static_cast<std::uint8_t>(count)});
        Bytes data;
        for (std::size_t k = 0; k < count; ++k) {
            if (bits == 8) {
                data.push_back(indices[i + k]);
            } else if (k % 2 == 0) {
                data.push_back(static_cast<std::uint8_t>(indices[i + k] << 4));
            } else {
                data.back() |= indices[i + k];
            }
        }
        if (data.size() % 2 != 0) data.push_back(0);
        out->insert(out->end(), data.begin(), data.end());
        i = end;
    }
}

}  // namespace

Bytes BmpOf(const TestPicture& picture, const BmpShape& shape) {
    const bool indexed = shape.bits <= 8;
    const std::uint32_t colours = indexed ? 1u << shape.bits : 0;
    const std::uint32_t headerSize = shape.alpha ? 56 : 40;  // the 56-byte one holds the four masks
    const std::uint32_t masks = shape.bitFields && !shape.alpha ? 12 : 0;
    const std::uint32_t offset = 14 + headerSize + masks + 4 * colours;
    const std::size_t stride = (static_cast<std::size_t>(shape.bits) * picture.width + 31) / 32 * 4;
    const auto indexOf = [colours](const std::uint8_t* p) {
        return static_cast<std::uint8_t>((p[0] * (colours - 1) + 127) / 255);
    };
    Bytes pixels;
    for (int r = 0; r < picture.height; ++r) {
        const int y = shape.topDown ? r : picture.height - 1 - r;
        if (shape.rle) {
            std::vector<std::uint8_t> indices;
            for (int x = 0; x < picture.width; ++x) indices.push_back(indexOf(picture.At(x, y)));
            PutRleRow(indices, shape.bits, &pixels);
            pixels.insert(pixels.end(), {0, static_cast<std::uint8_t>(r + 1 == picture.height ? 1 : 0)});
            continue;
        }
        Bytes row(stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            if (indexed) {
                const int bit = x * shape.bits;
                row[bit / 8] |= static_cast<std::uint8_t>(indexOf(p) << (8 - shape.bits - bit % 8));
            } else if (shape.bits == 16) {
                // 5-5-5, or 5-6-5 with bit fields.
                const unsigned value = shape.bitFields ? (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3
                                                       : (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
                row[2 * x] = static_cast<std::uint8_t>(value);
                row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
            } else if (shape.bits == 24) {
                row[3 * x] = p[2];
                row[3 * x + 1] = p[1];
                row[3 * x + 2] = p[0];
            } else if (shape.alpha && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) {
                row[4 * x + 3] = 0xFF;  // red, alpha 0
            } else if (shape.bitFields) {
                row[4 * x] = shape.alpha ? 0xFF : 0;
                row[4 * x + 1] = p[2];
                row[4 * x + 2] = p[1];
                row[4 * x + 3] = p[0];
            } else {
                row[4 * x] = p[2];
                row[4 * x + 1] = p[1];
                row[4 * x + 2] = p[0];
                row[4 * x + 3] = 0x5A;  // not alpha: must not show
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    const std::uint32_t compression = shape.rle ? (shape.bits == 8 ? 1 : 2) : shape.bitFields ? 3 : 0;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    PutLe32(&out, offset + static_cast<std::uint32_t>(pixels.size()));
    PutLe32(&out, 0);
    PutLe32(&out, offset);
    PutLe32(&out, headerSize);
    PutLe32(&out, static_cast<std::uint32_t>(picture.width));
    PutLe32(&out, static_cast<std::uint32_t>(shape.topDown ? -picture.height : picture.height));
    PutLe16(&out, 1);
    PutLe16(&out, static_cast<std::uint32_t>(shape.bits));
    PutLe32(&out, compression);
    PutLe32(&out, static_cast<std::uint32_t>(pixels.size()));
    PutLe32(&out, 11811);
    PutLe32(&out, 11811);
    PutLe32(&out, colours);
    PutLe32(&out, 0);
    if (shape.bitFields && shape.bits == 16) {
        PutLe32(&out, 0xF800);
        PutLe32(&out, 0x07E0);
        PutLe32(&out, 0x001F);
    } else if (shape.bitFields) {
        // Red in the top byte, then green and blue, the low byte unused: not the usual order.
        PutLe32(&out, 0xFF000000);
        PutLe32(&out, 0x00FF0000);
        PutLe32(&out, 0x0000FF00);
        if (shape.alpha) PutLe32(&out, 0x000000FF);
    }
    for (std::uint32_t i = 0; i < colours; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / (colours - 1));
        out.insert(out.end(), {level, level, level, 0});
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<std::uint8_t> PixelOf(const Picture& picture, long x, long y) {
    const std::uint8_t* p = picture.Row(y) + 3 * x;
    // The decoded rows hold blue first, so the bytes are turned round to compare with red, green,
    // blue.
    return {p[2], p[1], p[0]};
}

qtest::PrinterEntry CardPrinter(const std::u16string& name) {
    qtest::PrinterEntry printer;
    printer.name = name;
    return printer;
}

DecodedJob DecodeJob(const Bytes& bytes) { return DecodedJob{vprint::ParseJob(bytes)}; }

int DecodedJob::EndedCards() const {
    int ended = 0;
    // A card that the job breaks off before its end command is in the list but not counted.
    for (const vprint::Card& card : job.cards) ended += card.ended ? 1 : 0;
    return ended;
}

std::set<std::pair<int, int>> DecodedJob::PageDots(std::size_t index, bool landscape) const {
    std::set<std::pair<int, int>> dots;
    // A missing card gives no dots instead of an invalid access, so a comparison with a marked
    // page simply fails.
    if (index >= job.cards.size()) return dots;
    vprint::PageLayout layout;
    layout.orientation = landscape ? vprint::Orientation::Landscape : vprint::Orientation::Portrait;
    const vprint::Bitmap page = vprint::RenderPage(job.cards[index], layout);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) != 0) dots.insert({x, y});
    return dots;
}

std::string DescribeDifference(const std::set<std::pair<int, int>>& expected,
                               const std::set<std::pair<int, int>>& actual) {
    std::ostringstream text;
    int shown = 0;
    for (const auto& p : expected) {
        if (actual.count(p) == 0 && shown++ < 8) text << " missing (" << p.first << "," << p.second << ")";
    }
    for (const auto& p : actual) {
        if (expected.count(p) == 0 && shown++ < 16) text << " extra (" << p.first << "," << p.second << ")";
    }
    // The totals are added even when the sets are equal, so the text is never empty and cannot
    // serve as a test of equality.
    text << " [" << expected.size() << " expected, " << actual.size() << " printed]";
    return text.str();
}

int OpenPrinterHandles() {
    int open = 0;
    for (const qtest::Event& event : qtest::Events()) {
        // A failed open yields no handle to close, so only successful events count; the result is
        // 0 when every opened handle was closed.
        if (event.kind == qtest::EventKind::OpenPrinter && event.ok) ++open;
        if (event.kind == qtest::EventKind::ClosePrinter && event.ok) --open;
    }
    return open;
}

}  // namespace quorltest
