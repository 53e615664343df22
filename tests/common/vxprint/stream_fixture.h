// stream_fixture.h — what the command-stream tests share: a printer of the test spooler
// with a PDEV on it, pages built by hand, the expected writes as hex, and a small decoder
// of the line streams for round trips.
#pragma once

#include <functional>
#include <ostream>

#include "tests/support/scoped.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "wingdi.h"
#include "windef.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/pdev.h"

namespace vxtest {

using Bytes = std::vector<BYTE>;
using WriteList = std::vector<std::string>;  // one hex string per write

// A page in its own heap buffer, described by a BITMAPINFOHEADER. Depth 1 and 24 have
// rows padded to 4 bytes; depth 8 is the grey stream's level page (width bytes a row).
struct Page {
    BITMAPINFOHEADER header{};
    Bytes bits;

    static Page Mono(LONG width, LONG height);
    static Page Colour(LONG width, LONG height);  // all white
    static Page Levels(LONG width, LONG height);  // all level 0

    LONG RowBytes() const;
    void SetDot(LONG x, LONG y);                          // depth 1
    bool Dot(LONG x, LONG y) const;                       // depth 1
    void SetColour(LONG x, LONG y, BYTE b, BYTE g, BYTE r);  // depth 24
    void SetLevel(LONG x, LONG y, BYTE level);            // depth 8
    BYTE Level(LONG x, LONG y) const;                     // depth 8
};

// A printer of the test spooler (in-memory port, optional data values) and a PDEV on it
// with a default device mode; the drive c: of the process is an empty folder, so that no
// dump is written.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the PDEV to a new printer that stores these data values.
    void UsePrinterWithData(const std::map<std::u16string, Bytes>& values);
    // Sets the page the next stream call sends.
    void UsePage(Page& page);
    void SetOrientation(SHORT orientation) { devmode_.dm.dmOrientation = orientation; }

    // An empty drive c: for the diagnostic dumps, put back at the end.
    testsupport::TempDir driveFolder_{"qvx"};
    testsupport::ScopedEnv driveSetting_{"QUORL_DRIVE_C", driveFolder_.path()};
    std::filesystem::path drive_{driveFolder_.path()};
    DriverDevmode devmode_{};
    PDEV pdev_{};
    HANDLE printer_ = nullptr;
    int printers_ = 0;
};

// A number as the configuration data stores it: 4 bytes, little-endian.
Bytes Number(LONG value);

// Hex of every write since the last ClearEvents, failed ones included.
WriteList RecordedWrites();
// Compares write by write; reports the first that differs.
::testing::AssertionResult SameWrites(const WriteList& expected, const WriteList& actual);

// Builders of expected writes.
std::string Hex(const Bytes& bytes);
void Append(WriteList& list, const WriteList& more);
WriteList Feed(BYTE count);                                   // 1B 4A / count
WriteList MonoLine(int lead, const Bytes& data);              // 1B 51 / L / lead / data
WriteList GreyLine(int lead, const Bytes& high, const Bytes& low);
inline const std::string kVerticalAdjust = "1B 25 79 30 31 30 30";
inline const std::string kEndOfCard = "0C 1B 32";

// One worked example of a line stream: a page drawn by `draw` and the writes it must give.
struct StreamCase {
    const char* name;
    SHORT orientation;
    LONG width;
    LONG height;
    std::function<void(Page&)> draw;
    WriteList expected;
};

inline void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

// What a decoded stream printed: line bytes (mono) or the two planes (grey) by the
// printer's line position. The decoder fails the test on any byte it does not expect.
struct Printed {
    std::map<int, Bytes> mono;
    std::map<int, std::pair<Bytes, Bytes>> grey;
    int cards = 0;
};
Printed DecodeMono(const Bytes& stream, int lead);
Printed DecodeGrey(const Bytes& stream, int lead);

}  // namespace vxtest
