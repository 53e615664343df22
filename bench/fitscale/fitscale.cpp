// fitscale — how far a JPEG decoded at a reduced DCT scale puts the card's grey values from
// those of the whole decode. For each scale M/8 the decoded picture is placed on the card's
// page (982 x 560 at 312 x 296 dpi) the way a job places it and drawn with EngStretchBlt
// into a 24-bit page, before any halftoning; every page pixel's luminance is compared with
// that of the page drawn from the whole decode. A job decodes its pictures whole: at every
// reduced scale, pictures with fine detail or sharp edges come out several levels apart.
//
// Usage: bench_fitscale PICTURE.jpg [contain|cover|stretch]
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/dib/dib.h"
#include "fit.h"
#include "image.h"
#include "winddi.h"

namespace {

constexpr LONG kPageWidth = 982;
constexpr LONG kPageHeight = 560;
constexpr LONG kDpiX = 312;
constexpr LONG kDpiY = 296;
constexpr unsigned kEighths = 8;

struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The picture decoded by libjpeg at scale m / 8, blue, green, red; false on any fault.
bool DecodeAtScale(const ByteBuffer& bytes, unsigned m, Picture* picture) {
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JumpingErrors*>(common->err)->jump, 1);
    };
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = m;
    info.scale_denom = kEighths;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    picture->width = static_cast<long>(info.output_width);
    picture->height = static_cast<long>(info.output_height);
    picture->stride = (static_cast<std::size_t>(picture->width) * 3 + 3) / 4 * 4;
    picture->pixels.assign(picture->stride * static_cast<std::size_t>(picture->height), 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture->Row(static_cast<long>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The luminance of every pixel of the card's page with the picture placed on it (white around).
std::vector<BYTE> PageGreys(const Picture& picture, Fit fit) {
    const LONG stride = (kPageWidth * 3 + 3) / 4 * 4;
    std::vector<BYTE> page(static_cast<std::size_t>(stride) * kPageHeight, 0xFF);
    SURFOBJ dest{};
    dest.sizlBitmap = SIZEL{kPageWidth, kPageHeight};
    dest.pvBits = dest.pvScan0 = page.data();
    dest.lDelta = stride;
    dest.cjBits = static_cast<ULONG>(page.size());
    dest.iBitmapFormat = BMF_24BPP;
    dest.iType = STYPE_BITMAP;
    dest.fjBitmap = BMF_TOPDOWN;
    SURFOBJ source = dest;
    source.sizlBitmap = SIZEL{static_cast<LONG>(picture.width), static_cast<LONG>(picture.height)};
    source.pvBits = source.pvScan0 = const_cast<std::uint8_t*>(picture.pixels.data());
    source.lDelta = static_cast<LONG>(picture.stride);
    source.cjBits = static_cast<ULONG>(picture.pixels.size());
    Placement place = PlacePicture(picture.width, picture.height, kPageWidth, kPageHeight, kDpiX, kDpiY, fit);
    POINTL origin{0, 0};
    if (!EngStretchBlt(&dest, &source, nullptr, nullptr, nullptr, nullptr, &origin, &place.dest, &place.source,
                       nullptr, HALFTONE)) {
        std::fprintf(stderr, "fitscale: EngStretchBlt failed\n");
        std::exit(1);
    }
    std::vector<BYTE> greys(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    for (LONG y = 0; y < kPageHeight; ++y) {
        const BYTE* p = page.data() + static_cast<std::size_t>(y) * stride;
        for (LONG x = 0; x < kPageWidth; ++x, p += 3) greys[static_cast<std::size_t>(y) * kPageWidth + x] = Luminance(p[0], p[1], p[2]);
    }
    return greys;
}

// One row of the table: the decoded size and how the page's greys differ from the whole decode's.
void Compare(const char* name, const Picture& picture, const std::vector<BYTE>& whole, Fit fit) {
    const std::vector<BYTE> greys = PageGreys(picture, fit);
    unsigned most = 0;
    unsigned long long total = 0, beyondOne = 0, moved = 0;
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const unsigned d = static_cast<unsigned>(std::abs(int{greys[i]} - int{whole[i]}));
        most = std::max(most, d);
        total += d;
        moved += d != 0;
        beyondOne += d > 1;
    }
    const double n = static_cast<double>(greys.size());
    std::printf("%-10s %5ld x %-5ld %8u %10.3f %11.2f%% %11.3f%%\n", name, picture.width, picture.height, most,
                static_cast<double>(total) / n, 100.0 * static_cast<double>(moved) / n,
                100.0 * static_cast<double>(beyondOne) / n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_fitscale PICTURE.jpg [contain|cover|stretch]\n");
        return 2;
    }
    const std::string_view fitName = argc == 3 ? argv[2] : "contain";
    const Fit fit = fitName == "cover" ? Fit::Cover : fitName == "stretch" ? Fit::Stretch : Fit::Contain;
    std::ifstream file(argv[1], std::ios::binary);
    const ByteBuffer bytes(std::istreambuf_iterator<char>(file), {});
    Picture whole;
    if (!DecodeAtScale(bytes, kEighths, &whole)) {
        std::fprintf(stderr, "fitscale: %s is not a JPEG libjpeg reads\n", argv[1]);
        return 1;
    }
    const std::vector<BYTE> wholeGreys = PageGreys(whole, fit);
    std::printf("%s (%ld x %ld), %s, against the whole decode\n", argv[1], whole.width, whole.height,
                std::string(fitName).c_str());
    std::printf("%-10s %13s %8s %10s %12s %12s\n", "scale", "decoded", "most", "mean", "changed", "beyond 1");
    for (unsigned m = 1; m < kEighths; ++m) {
        Picture scaled;
        if (!DecodeAtScale(bytes, m, &scaled)) return 1;
        const std::string name = std::to_string(m) + "/8";
        Compare(name.c_str(), scaled, wholeGreys, fit);
    }
    return 0;
}
