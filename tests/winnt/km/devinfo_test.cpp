// The device description DrvEnablePDEV hands to the engine: GDIINFO, DEVINFO and the
// printer's halftone setup.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "enghost.h"
#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/devinfo.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

using kmtest::CardPrinter;
using kmtest::EngineSession;
using kmtest::GraphicsDriverTest;
using kmtest::JobSettings;
using kmtest::kGrey;
using kmtest::kMono;
using kmtest::kOneBit;

// The built-in halftone colours: x, y, Y of the seven colours, three gammas, six dyes.
constexpr LONG kDefaultColors[30] = {6810, 3050, 289700, 2260, 6550,  605600, 1810,  500,   104700, 2000,
                                     2450, 691200, 5210, 2100, 373200, 4750,  5100,  912000, 3324,  3474,
                                     1000000, 10000, 10000, 10000, 787,  324,   1422,  248,   952,    495};
// Both the copy into the expected record and the comparison below run over sizeof(COLORINFO), so
// the 30 words must fill it exactly.
static_assert(sizeof kDefaultColors == sizeof(COLORINFO));

// Word-by-word differences of two records, one "offset N: actual != expected" each.
std::string WordDiff(const void* actual, const void* expected, size_t bytes) {
    // Both records must hold at least the given number of bytes. Words are copied out rather than
    // read through a cast pointer, so alignment does not matter; an empty result means equal.
    std::ostringstream out;
    // Only whole words are compared; with a size that is not a multiple of 4, the last 1 to 3
    // bytes would go unchecked.
    for (size_t offset = 0; offset + 4 <= bytes; offset += 4) {
        ULONG a = 0, e = 0;
        std::memcpy(&a, static_cast<const BYTE*>(actual) + offset, 4);
        std::memcpy(&e, static_cast<const BYTE*>(expected) + offset, 4);
        if (a != e) out << "offset " << offset << ": " << a << " != " << e << "\n";
    }
    return out.str();
}

// Works on a copy, so the shared settings constants stay as they are for other cases.
JobSettings Oriented(JobSettings settings, SHORT orientation) {
    settings.orientation = orientation;
    return settings;
}

// One row of expected values; what is the same in every case, or follows from the row, is filled
// in by Expected.
struct GdiCase {
    const char* name;
    JobSettings settings;
    ULONG horzSize, vertSize, horzRes, vertRes, logX, logY;
    POINTL offset;
    SIZEL phys;
    ULONG bits, colors, pelsDpi, pattern, format, flags;
    bool defaultColors;
};

// Starts from a zeroed record, so a word not set here is expected to be zero in the driver's
// answer too.
GDIINFO Expected(const GdiCase& c) {
    GDIINFO info{};
    info.ulVersion = 0x400;
    info.ulTechnology = 2;
    info.ulHorzSize = c.horzSize;
    info.ulVertSize = c.vertSize;
    info.ulHorzRes = c.horzRes;
    info.ulVertRes = c.vertRes;
    info.cBitsPixel = c.bits;
    info.cPlanes = 1;
    info.ulNumColors = c.colors;
    info.ulLogPixelsX = c.logX;
    info.ulLogPixelsY = c.logY;
    info.flTextCaps = 0x10000;
    // The aspect values are the resolutions crosswise: portrait has 296 by 312 dots per inch, so
    // the X aspect is 312 and the Y aspect 296.
    info.ulAspectX = c.logY;
    info.ulAspectY = c.logX;
    // The diagonal of the two aspects: the root of 296² + 312² = 184960 is about 430.07. Swapping
    // the axes leaves the sum alone, so one value serves both orientations.
    info.ulAspectXY = 430;
    info.xStyleStep = 1;
    info.yStyleStep = 1;
    info.denStyleStep = 8;
    info.ptlPhysOffset = c.offset;
    info.szlPhysSize = c.phys;
    // Without the built-in colours the block stays zero, which is what the 24-bit cases expect.
    if (c.defaultColors) std::memcpy(&info.ciDevice, kDefaultColors, sizeof info.ciDevice);
    info.ulDevicePelsDPI = c.pelsDpi;
    info.ulHTPatternSize = c.pattern;
    info.ulHTOutputFormat = c.format;
    info.flHTFlags = c.flags;
    return info;
}

TEST_F(GraphicsDriverTest, GdiInfo_DescribesEachOrientationAndDepth) {
    // Turning the card swaps each horizontal and vertical pair. The sizes agree with the pixels:
    // 560 at 296 per inch is about 48 mm, 982 at 312 about 80 mm. The halftone density follows the
    // horizontal resolution at one bit but the vertical one at 24 bits, so portrait gives 296 and
    // 312.
    const GdiCase cases[] = {
        {"portrait, one bit", Oriented(kOneBit, DMORIENT_PORTRAIT), 48, 80, 560, 982, 296, 312, {35, 38}, {630, 1056},
         1, 2, 296, 3, 0, 2, true},
        {"landscape, one bit", Oriented(kOneBit, DMORIENT_LANDSCAPE), 80, 48, 982, 560, 312, 296, {38, 35},
         {1056, 630}, 1, 2, 312, 3, 0, 2, true},
        {"portrait, 24 bits", Oriented(kMono, DMORIENT_PORTRAIT), 48, 80, 560, 982, 296, 312, {35, 38}, {630, 1056},
         24, 0xFFFFFFFF, 312, 5, 6, 0, false},
        {"landscape, 24 bits grey", Oriented(kGrey, DMORIENT_LANDSCAPE), 80, 48, 982, 560, 312, 296, {38, 35},
         {1056, 630}, 24, 0xFFFFFFFF, 296, 5, 6, 0, false},
    };
    for (const GdiCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        const DriverDevmode caller = kmtest::MakeDevmode(c.settings);
        ASSERT_TRUE(session.EnablePdev(&caller.dm));
        const GDIINFO expected = Expected(c);
        EXPECT_EQ(WordDiff(&session.gdiInfo(), &expected, sizeof expected), "");
    }
}

TEST_F(GraphicsDriverTest, DevInfo_DescribesEachDepthWithItsOwnPalette) {
    // At one bit, palette index 0 is white and index 1 black, so a set bit means black; the 24-bit
    // palettes have a mode but no entries.
    const struct {
        const char* name;
        JobSettings settings;
        FLONG caps;
        ULONG ditherFormat;
        USHORT dither;
        ULONG paletteMode;
        std::vector<ULONG> entries;
    } cases[] = {
        {"one bit", kOneBit, 0x422, 1, 8, PAL_INDEXED, {0x00FFFFFF, 0x00000000}},
        {"24 bits, black and white stream", kMono, 0, 5, 0, PAL_BGR, {}},
        {"24 bits, grey stream", kGrey, 0, 5, 0, PAL_BGR, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        const DriverDevmode caller = kmtest::MakeDevmode(c.settings);
        ASSERT_TRUE(session.EnablePdev(&caller.dm));
        // A copy, because the palette handle is cleared in it before the comparison; the session's
        // own record keeps the handle.
        DEVINFO actual = session.devInfo();
        ASSERT_NE(actual.hpalDefault, nullptr);
        EXPECT_EQ(actual.hpalDefault, reinterpret_cast<PDEV*>(session.pdev())->hpalDefault);
        ULONG mode = 0;
        // The filler makes a count returned without written entries visible. Resizing to that
        // count leaves an empty list for the 24-bit cases.
        std::vector<ULONG> entries(4, 0xdeadbeef);
        entries.resize(EngHostGetPalette(actual.hpalDefault, &mode, 4, entries.data()));
        EXPECT_EQ(mode, c.paletteMode);
        EXPECT_EQ(entries, c.entries);
        // The handle's value cannot be predicted and was checked above; with it cleared, the
        // remaining words can be compared with a fixed record.
        actual.hpalDefault = nullptr;
        DEVINFO expected{};
        expected.flGraphicsCaps = c.caps;
        expected.iDitherFormat = c.ditherFormat;
        expected.cxDither = c.dither;
        expected.cyDither = c.dither;
        EXPECT_EQ(WordDiff(&actual, &expected, sizeof expected), "");
    }
}

TEST_F(GraphicsDriverTest, DeviceDescription_WritesNoMoreThanTheEngineAsksOrTheRecordHolds) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(std::u16string(kmtest::kPrinterName).data(), &printer, nullptr));
    // A modifiable copy, since the driver entry point takes non-const string pointers.
    std::u16string name = kmtest::kPrinterName;
    const struct {
        const char* name;
        ULONG gdiSize;
        ULONG devSize;
    } cases[] = {
        {"eight bytes each", 8, 8},
        {"more than the records", sizeof(GDIINFO) + 16, sizeof(DEVINFO) + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each buffer is 16 bytes longer than its record, so even the case that claims the larger
        // size stays within memory the test owns.
        std::vector<BYTE> gdi(sizeof(GDIINFO) + 16, 0xCC);
        std::vector<BYTE> dev(sizeof(DEVINFO) + 16, 0xCC);
        // Called directly rather than through a session so that the test can choose the two sizes.
        // No device mode is passed, so the driver's defaults apply.
        const DHPDEV handle = DrvEnablePDEV(nullptr, name.data(), 0, nullptr, c.gdiSize,
                                            reinterpret_cast<ULONG*>(gdi.data()), c.devSize,
                                            reinterpret_cast<DEVINFO*>(dev.data()), nullptr, name.data(), printer);
        ASSERT_NE(handle, nullptr);
        // The smaller of the two limits: 8 bytes in the first case, the record's own size in the
        // second, where the last 16 bytes must keep their filler.
        const size_t gdiWritten = std::min<size_t>(c.gdiSize, sizeof(GDIINFO));
        const size_t devWritten = std::min<size_t>(c.devSize, sizeof(DEVINFO));
        for (size_t i = gdiWritten; i < gdi.size(); ++i) ASSERT_EQ(gdi[i], 0xCC) << "GDIINFO byte " << i;
        for (size_t i = devWritten; i < dev.size(); ++i) ASSERT_EQ(dev[i], 0xCC) << "DEVINFO byte " << i;
        // Landscape defaults: version 0x400, raster printer; no caps, dither format 24 bits.
        EXPECT_EQ(qtest::Hex({gdi.begin(), gdi.begin() + 8}), "00 04 00 00 02 00 00 00");
        EXPECT_EQ(qtest::Hex({dev.begin(), dev.begin() + 8}), "00 00 00 00 00 00 00 00");
        DrvDisablePDEV(handle);
    }
    ClosePrinter(printer);
}

// "Halftone setup" bytes: the three words, then 30 colour words 1000 + i (as many as fit).
std::vector<BYTE> SetupBytes(DWORD flags, DWORD pattern, DWORD dpi, size_t length) {
    std::vector<BYTE> bytes;
    auto put = [&bytes](DWORD value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
    };
    // The three words take 12 bytes and the 30 colours 120, so a complete value is 132 bytes long.
    put(flags);
    put(pattern);
    put(dpi);
    for (DWORD i = 0; i < 30; ++i) put(1000 + i);
    // Runs only for lengths above 132; 140 gets 8 extra bytes.
    for (size_t i = 132; i < length; ++i) bytes.push_back(0x77);
    // Cuts a short value down: length 12 keeps the three words and drops every colour.
    bytes.resize(length);
    return bytes;
}

TEST_F(GraphicsDriverTest, HalftoneSetup_StoredValueSetsOneBitHalftoningOnly) {
    // The same 1000 + i sequence SetupBytes writes, so a colour taken from the stored value can be
    // told from a built-in one.
    LONG stored[30];
    for (int i = 0; i < 30; ++i) stored[i] = 1000 + i;
    LONG none[30] = {};
    // Flags 2, pattern 3 and density 296 are the built-in one-bit setup, so a row expecting them
    // shows that the stored value was not used. That holds for the 140-byte value, which is
    // refused whole instead of being cut to 132.
    const struct {
        const char* name;
        JobSettings settings;
        std::vector<BYTE> value;  // empty: no value stored
        ULONG flags, pattern, dpi;
        const LONG* colors;
    } cases[] = {
        {"no value", kOneBit, {}, 2, 3, 296, kDefaultColors},
        {"density 600", kOneBit, SetupBytes(1, 7, 600, 132), 1, 7, 600, stored},
        {"density 0 takes the print quality", kOneBit, SetupBytes(1, 7, 0, 132), 1, 7, 296, stored},
        {"longer than the record", kOneBit, SetupBytes(1, 7, 600, 140), 2, 3, 296, kDefaultColors},
        // A short value sets its own bytes; the built-in default fills the rest.
        {"only the three words", kOneBit, SetupBytes(1, 7, 600, 12), 1, 7, 600, kDefaultColors},
        {"24 bits ignore it", kMono, SetupBytes(1, 7, 600, 132), 0, 5, 312, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Printer data lives in the simulated spooler, so without the reset a value stored for one
        // case would reach the next.
        qtest::Reset();
        qtest::PrinterEntry printer = CardPrinter();
        // The map's index operator creates the entry, so it must not run for the first case: that
        // would store an empty value instead of none.
        if (!c.value.empty()) printer.data[u"Halftone setup"].bytes = c.value;
        qtest::AddPrinter(printer);
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        const DriverDevmode caller = kmtest::MakeDevmode(c.settings);
        ASSERT_TRUE(session.EnablePdev(&caller.dm));
        const GDIINFO& info = session.gdiInfo();
        EXPECT_EQ(info.flHTFlags, c.flags);
        EXPECT_EQ(info.ulHTPatternSize, c.pattern);
        EXPECT_EQ(info.ulDevicePelsDPI, c.dpi);
        EXPECT_EQ(WordDiff(&info.ciDevice, c.colors, sizeof info.ciDevice), "");
    }
}

}  // namespace
