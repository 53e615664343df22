// stream.cpp — speed of the card image streams: SendMonoPage and SendGreyPage on a full
// 982 x 560 card, both orientations, for a photo and for a typical ID-card design, the
// writes going to an in-memory printer of the test spooler, which keeps no record of them
// while the sends are timed.
//
// "stream" runs on a page that is already converted (one bit, or the grey levels), so it
// measures the line stream alone; "card" re-makes the 24-bit page before every iteration
// (outside the timing) and measures conversion and stream together.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/vxprint/vxprint.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

constexpr LONG kLongSide = 982;
constexpr LONG kShortSide = 560;
constexpr char16_t kPrinterName[] = u"Bench Card";

enum class Content { Photo, IdCard };
enum class Stream { Mono, Grey };

// A 24-bit page, rows padded to 4 bytes, blue-green-red.
struct ColourPage {
    LONG width;
    LONG height;
    LONG rowBytes;
    std::vector<BYTE> bits;

    ColourPage(LONG w, LONG h) : width(w), height(h), rowBytes((24 * w + 31) / 32 * 4), bits(rowBytes * h, 0xFF) {}
    void Set(LONG x, LONG y, BYTE grey) {
        BYTE* pixel = &bits[static_cast<size_t>(y) * rowBytes + 3 * x];
        pixel[0] = pixel[1] = pixel[2] = grey;
    }
};

// Small deterministic noise, so that the photo has texture.
BYTE Noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<BYTE>(state >> 24);
}

// Smooth shading with texture over the rectangle, like a portrait photo.
void DrawPhoto(ColourPage& page, LONG left, LONG top, LONG right, LONG bottom) {
    std::uint32_t state = 12345;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    for (LONG y = top; y < bottom; ++y) {
        for (LONG x = left; x < right; ++x) {
            const double d = std::hypot((x - cx) / (right - left), (y - cy) / (bottom - top));
            const int shade = static_cast<int>(60 + 150 * d + 40 * std::sin(x / 17.0) * std::cos(y / 23.0));
            const int value = shade + (Noise(state) % 32) - 16;
            page.Set(x, y, static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value));
        }
    }
}

// An ID card in the card's own layout (982 wide, 560 high): white ground, a photo at the
// left, lines of text-like strokes at the right, a logo bar at the top.
void DrawIdCard(ColourPage& page) {
    DrawPhoto(page, 40, 120, 300, 480);
    for (LONG y = 30; y < 70; ++y) {
        for (LONG x = 40; x < 940; ++x) page.Set(x, y, 90);
    }
    std::uint32_t state = 777;
    for (LONG line = 0; line < 8; ++line) {
        const LONG top = 140 + 40 * line;
        LONG x = 340;
        while (x < 900) {
            const LONG glyph = 8 + Noise(state) % 10;
            for (LONG y = top; y < top + 18; ++y) {
                for (LONG dx = 0; dx < glyph; ++dx) {
                    // Two vertical strokes and a bar: enough to look like lettering.
                    if (dx < 2 || dx >= glyph - 2 || y == top + 8 || y == top + 9) page.Set(x + dx, y, 0);
                }
            }
            x += glyph + 4 + (Noise(state) % 8 == 0 ? 14 : 0);
        }
    }
}

// The card drawn for the orientation: a landscape page is the layout as drawn, a portrait
// page the same layout turned a quarter.
ColourPage MakeCard(Content content, bool portrait) {
    ColourPage layout(kLongSide, kShortSide);
    if (content == Content::Photo) {
        DrawPhoto(layout, 0, 0, kLongSide, kShortSide);
    } else {
        DrawIdCard(layout);
    }
    if (!portrait) return layout;
    ColourPage page(kShortSide, kLongSide);
    for (LONG y = 0; y < kLongSide; ++y) {
        for (LONG x = 0; x < kShortSide; ++x) {
            page.Set(x, y, layout.bits[static_cast<size_t>(x) * layout.rowBytes + 3 * y]);
        }
    }
    return page;
}

// The printer, device mode and PDEV of one benchmark.
struct Bench {
    DriverDevmode devmode{};
    PDEV pdev{};
    HANDLE printer = nullptr;
    ColourPage source;
    std::vector<BYTE> page;

    Bench(Stream stream, Content content, bool portrait) : source(MakeCard(content, portrait)) {
        qtest::Reset();
        qtest::PrinterEntry stored;
        stored.name = kPrinterName;
        qtest::AddPrinter(stored);
        std::u16string name = kPrinterName;
        OpenPrinterW(name.data(), &printer, nullptr);
        std::u16string docName = u"bench";
        std::u16string dataType = u"RAW";
        DOC_INFO_1W doc = {docName.data(), nullptr, dataType.data()};
        StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        BuildDefaultDevmode(&devmode, kPrinterName);
        devmode.dm.dmOrientation = portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        devmode.priv.colorMode = stream == Stream::Mono ? 1 : 2;
        devmode.priv.halftoneMethod = FloydSteinberg;
        pdev.headSignature = kPdevSignature;
        pdev.tailSignature = kPdevSignature;
        pdev.hPrinter = printer;
        pdev.devmode = &devmode;
        pdev.pageCount = 1;
        Remake();
    }
    ~Bench() {
        if (printer == nullptr) return;
        EndDocPrinter(printer);
        ClosePrinter(printer);
    }

    // The page as DrvSendPage hands it over: 24 bits, the drawing not yet converted.
    void Remake() {
        page = source.bits;
        pdev.pageHeader = BITMAPINFOHEADER{};
        pdev.pageHeader.biSize = sizeof(BITMAPINFOHEADER);
        pdev.pageHeader.biWidth = source.width;
        pdev.pageHeader.biHeight = source.height;
        pdev.pageHeader.biPlanes = 1;
        pdev.pageHeader.biBitCount = 24;
        pdev.pageHeader.biSizeImage = static_cast<DWORD>(page.size());
        pdev.pageBits = page.data();
    }
};

void RunCard(benchmark::State& state, Stream stream, Content content, bool portrait, bool convert) {
    Bench bench(stream, content, portrait);
    const auto send = [&] { return stream == Stream::Mono ? SendMonoPage(&bench.pdev) : SendGreyPage(&bench.pdev); };
    if (!send()) {
        state.SkipWithError("the card was not sent");
        return;
    }
    const size_t bytes = qtest::WrittenBytes().size();
    const size_t writes = qtest::Writes().size();
    qtest::ClearEvents();
    qtest::KeepEvents(false);  // time the stream, not the copies the record would make
    for (auto _ : state) {
        if (convert) {
            state.PauseTiming();
            bench.Remake();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(send());
    }
    state.counters["bytes/card"] = static_cast<double>(bytes);
    state.counters["writes/card"] = static_cast<double>(writes);
}

// The dumps go to a drive c: without a dibs folder, so that no file is written.
char g_driveC[] = "/tmp/qbenchXXXXXX";

void RegisterAll() {
    for (Stream stream : {Stream::Mono, Stream::Grey}) {
        for (bool convert : {false, true}) {
            for (bool portrait : {false, true}) {
                for (Content content : {Content::Photo, Content::IdCard}) {
                    const std::string name = std::string(stream == Stream::Mono ? "SendMonoPage" : "SendGreyPage") +
                                             (convert ? "/card" : "/stream") + (portrait ? "/portrait" : "/landscape") +
                                             (content == Content::Photo ? "/photo" : "/idcard");
                    benchmark::RegisterBenchmark(name.c_str(), RunCard, stream, content, portrait, convert)
                        ->Unit(benchmark::kMicrosecond);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool haveDrive = mkdtemp(g_driveC) != nullptr;
    if (haveDrive) setenv("QUORL_DRIVE_C", g_driveC, 1);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (haveDrive) rmdir(g_driveC);
    return 0;
}
