// stream_fixture.cpp — pages, the printer fixture, expected writes and the stream decoder.
#include "tests/common/vxprint/stream_fixture.h"

#include <unistd.h>

#include <cstdio>

#include "winspool.h"

namespace vxtest {

namespace {
// Builds hand-made bitmaps, points a PDEV at a test-spooler printer, and turns what the code under
// test writes into something comparable. SetUp must run before UsePage or a send, since it fills
// the PDEV and device mode and then clears the event log. After a send, a test either compares the
// recorded writes one by one with lists made by Feed, MonoLine and GreyLine, or hands the joined
// bytes to a decoder that maps line data to printer positions.
constexpr char16_t kPrinterName[] = u"Card Test";

// Adds a printer of the test spooler with an in-memory port, opens it and starts a
// document on it, so that it takes writes.
HANDLE AddAndOpen(const std::u16string& name, const std::map<std::u16string, Bytes>& values) {
    qtest::PrinterEntry stored;
    stored.name = name;
    for (const auto& [valueName, bytes] : values) stored.data[valueName].bytes = bytes;
    qtest::AddPrinter(stored);
    // OpenPrinterW takes a non-const name, so it gets its own mutable copy; the document strings
    // below are copied for the same reason.
    std::u16string writable = name;
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(writable.data(), &printer, nullptr));
    std::u16string docName = u"card";
    std::u16string dataType = u"RAW";
    DOC_INFO_1W doc = {docName.data(), nullptr, dataType.data()};
    EXPECT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    return printer;
}

// Ends the document and closes the printer.
void Close(HANDLE printer) {
    // gtest runs TearDown even after a fatal failure in SetUp, so the handle may still be null
    // here.
    if (printer == nullptr) return;
    EndDocPrinter(printer);
    ClosePrinter(printer);
}
}  // namespace

// ---- Pages ----

Page Page::Mono(LONG width, LONG height) {
    Page page;
    page.header.biSize = sizeof(BITMAPINFOHEADER);
    page.header.biWidth = width;
    page.header.biHeight = height;
    page.header.biPlanes = 1;
    page.header.biBitCount = 1;
    // The depth must be set before this line, because RowBytes reads it from the header.
    page.bits.assign(static_cast<size_t>(page.RowBytes()) * height, 0);
    return page;
}

Page Page::Colour(LONG width, LONG height) {
    Page page = Mono(width, height);
    page.header.biBitCount = 24;
    // Mono sized the buffer for one bit a pixel, so it is assigned again at the new depth; 0xFF in
    // all three channels is white.
    page.bits.assign(static_cast<size_t>(page.RowBytes()) * height, 0xFF);
    return page;
}

Page Page::Levels(LONG width, LONG height) {
    Page page = Mono(width, height);
    page.header.biBitCount = 8;
    page.bits.assign(static_cast<size_t>(width) * height, 0);
    return page;
}

LONG Page::RowBytes() const {
    if (header.biBitCount == 8) return header.biWidth;
    // Rounds the row's bits up to whole 32-bit units: 560 dots give 591 / 32 = 18 units, or 72
    // bytes, of which 70 hold pixels.
    return (header.biBitCount * header.biWidth + 31) / 32 * 4;
}

// The leftmost pixel is the high bit of its byte: x = 17 sets 0x40 in byte 2 of the row.
// Coordinates are not checked, so the caller must stay inside the page.
void Page::SetDot(LONG x, LONG y) { bits[y * RowBytes() + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); }

bool Page::Dot(LONG x, LONG y) const { return (bits[y * RowBytes() + x / 8] & (0x80 >> (x % 8))) != 0; }

void Page::SetColour(LONG x, LONG y, BYTE b, BYTE g, BYTE r) {
    // Pixels are stored blue, green, red, three bytes each, with row 0 at the start of the buffer.
    BYTE* pixel = &bits[y * RowBytes() + 3 * x];
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
}

void Page::SetLevel(LONG x, LONG y, BYTE level) { bits[y * RowBytes() + x] = level; }

BYTE Page::Level(LONG x, LONG y) const { return bits[y * RowBytes() + x]; }

// ---- Fixture ----

void StreamTest::SetUp() {
    qtest::Reset();

    printer_ = AddAndOpen(kPrinterName, {});
    ASSERT_NE(printer_, nullptr);

    BuildDefaultDevmode(&devmode_, kPrinterName);
    devmode_.dm.dmDefaultSource = kCardTray;
    devmode_.dm.dmOrientation = DMORIENT_PORTRAIT;
    devmode_.priv.printheadId = 101;
    devmode_.priv.halftoneMethod = Threshold;
    devmode_.priv.gamma = 0;

    pdev_.headSignature = kPdevSignature;
    pdev_.tailSignature = kPdevSignature;
    pdev_.hPrinter = printer_;
    pdev_.devmode = &devmode_;
    pdev_.pageCount = 1;
    // Opening the printer and starting the document must not show up among the events a test
    // examines.
    qtest::ClearEvents();
    qtest::ClearDebugLines();
}

void StreamTest::TearDown() {
    Close(printer_);
}

void StreamTest::UsePrinterWithData(const std::map<std::u16string, Bytes>& values) {
    Close(printer_);
    // The counter gives each printer its own name, "Card Test A", then "Card Test B".
    printer_ = AddAndOpen(kPrinterName + std::u16string(u" ") + static_cast<char16_t>(u'A' + printers_++), values);
    // The PDEV still holds the handle just closed, so it has to follow the new printer before
    // anything is sent.
    pdev_.hPrinter = printer_;
    qtest::ClearEvents();
}

Bytes Number(LONG value) {
    // Shifting the unsigned form keeps negative values well defined: -2 becomes FE FF FF FF.
    const auto v = static_cast<DWORD>(value);
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

void StreamTest::UsePage(Page& page) {
    // The header is copied but the bits are only pointed to. The page must therefore outlive the
    // sends, and an in-place conversion changes page.bits while page.header keeps its old depth.
    pdev_.pageHeader = page.header;
    pdev_.pageBits = page.bits.data();
}

// ---- Writes ----

WriteList RecordedWrites() {
    WriteList list;
    for (const Bytes& write : qtest::Writes()) list.push_back(qtest::Hex(write));
    return list;
}

::testing::AssertionResult SameWrites(const WriteList& expected, const WriteList& actual) {
    // The shared part is compared first, so a wrong write is reported by its place before any
    // difference in count.
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i]) {
            return ::testing::AssertionFailure() << "write " << i + 1 << " of " << actual.size()
                                                 << " differs:\n  expected " << expected[i] << "\n  actual   "
                                                 << actual[i];
        }
    }
    if (expected.size() != actual.size()) {
        auto failure = ::testing::AssertionFailure();
        failure << expected.size() << " writes expected, " << actual.size() << " made";
        if (actual.size() > common) failure << "; first extra: " << actual[common];
        if (expected.size() > common) failure << "; first missing: " << expected[common];
        return failure;
    }
    return ::testing::AssertionSuccess();
}

std::string Hex(const Bytes& bytes) { return qtest::Hex(bytes); }

void Append(WriteList& list, const WriteList& more) { list.insert(list.end(), more.begin(), more.end()); }

// Command and count are two separate writes, so a stream that joined them would not match.
WriteList Feed(BYTE count) { return {"1B 4A", Hex({count})}; }

WriteList MonoLine(int lead, const Bytes& data) {
    // The length byte counts lead and data together: 13 + 70 gives 53 in hex. The sum must stay
    // within 255, or the cast wraps.
    WriteList list = {"1B 51", Hex({static_cast<BYTE>(lead + data.size())})};
    if (lead > 0) list.push_back(Hex(Bytes(lead, 0)));
    list.push_back(Hex(data));
    return list;
}

WriteList GreyLine(int lead, const Bytes& high, const Bytes& low) {
    // One length serves both planes, so high and low must have the same size.
    const std::string length = Hex({static_cast<BYTE>(lead + high.size())});
    WriteList list = {"1B 47", length};
    if (lead > 0) list.push_back(Hex(Bytes(lead, 0)));
    list.push_back(Hex(high));
    list.push_back("1B 24 47");
    list.push_back(length);
    if (lead > 0) list.push_back(Hex(Bytes(lead, 0)));
    list.push_back(Hex(low));
    return list;
}

// ---- Decoder ----

namespace {

// Reads one line command's length byte, lead bytes and data from `at`; empty on a fault.
bool ReadLineBody(const Bytes& stream, size_t& at, int lead, Bytes& data) {
    if (at >= stream.size()) return false;
    const int length = stream[at++];
    // Requires at least one data byte after the lead, which lets the decoders call back() on the
    // result.
    if (length <= lead || at + length > stream.size()) return false;
    for (int i = 0; i < lead; ++i) {
        if (stream[at + i] != 0) return false;
    }
    data.assign(stream.begin() + static_cast<std::ptrdiff_t>(at + lead),
                stream.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    return true;
}

bool StartsWith(const Bytes& stream, size_t at, std::initializer_list<BYTE> prefix) {
    if (at + prefix.size() > stream.size()) return false;
    size_t i = at;
    for (BYTE b : prefix) {
        if (stream[i++] != b) return false;
    }
    return true;
}

}  // namespace

Printed DecodeMono(const Bytes& stream, int lead) {
    Printed printed;
    int position = 0;
    size_t at = 0;
    while (at < stream.size()) {
        // Steps over exactly seven bytes, an adjust command with a four-character value such as
        // 0100.
        if (StartsWith(stream, at, {0x1B, 0x25, 0x79}) && at + 7 <= stream.size()) {
            at += 7;
        } else if (StartsWith(stream, at, {0x1B, 0x4A}) && at + 3 <= stream.size()) {
            position += stream[at + 2];
            at += 3;
        } else if (StartsWith(stream, at, {0x1B, 0x51})) {
            at += 2;
            Bytes data;
            if (!ReadLineBody(stream, at, lead, data)) {
                ADD_FAILURE() << "bad line command before offset " << at;
                return printed;
            }
            EXPECT_NE(data.back(), 0) << "line at " << position << " carries trailing zeros";
            EXPECT_EQ(printed.mono.count(position), 0u) << "two lines at " << position;
            printed.mono[position] = data;
            // Printing a line moves the position on by one: after a feed of 24, two adjacent lines
            // land at 24 and 25.
            ++position;
        } else if (StartsWith(stream, at, {0x0C, 0x1B, 0x32})) {
            // The position is not reset here, so lines of a further card would be numbered on from
            // this one.
            ++printed.cards;
            at += 3;
        } else {
            ADD_FAILURE() << "unexpected byte " << Hex({stream[at]}) << " at offset " << at;
            return printed;
        }
    }
    return printed;
}

Printed DecodeGrey(const Bytes& stream, int lead) {
    Printed printed;
    int position = 0;
    size_t at = 0;
    while (at < stream.size()) {
        if (StartsWith(stream, at, {0x1B, 0x4A}) && at + 3 <= stream.size()) {
            position += stream[at + 2];
            at += 3;
        } else if (StartsWith(stream, at, {0x1B, 0x47})) {
            at += 2;
            Bytes high;
            Bytes low;
            // The order of the && operands matters: the comma expression skips the three bytes of
            // the second plane's command only once they have matched, then reads that plane.
            const bool ok = ReadLineBody(stream, at, lead, high) && StartsWith(stream, at, {0x1B, 0x24, 0x47}) &&
                            (at += 3, ReadLineBody(stream, at, lead, low));
            if (!ok || high.size() != low.size()) {
                ADD_FAILURE() << "bad plane pair before offset " << at;
                return printed;
            }
            // Trailing zeros are judged for the pair, since one plane may end in zero where the
            // other still has data.
            EXPECT_TRUE(high.back() != 0 || low.back() != 0) << "planes at " << position << " carry trailing zeros";
            EXPECT_EQ(printed.grey.count(position), 0u) << "two lines at " << position;
            // Unlike a mono line, a plane pair leaves the position alone, so the stream must feed
            // before the next pair or the count check above fails.
            printed.grey[position] = {high, low};
        } else if (StartsWith(stream, at, {0x0C, 0x1B, 0x32})) {
            ++printed.cards;
            at += 3;
        } else {
            ADD_FAILURE() << "unexpected byte " << Hex({stream[at]}) << " at offset " << at;
            return printed;
        }
    }
    return printed;
}

}  // namespace vxtest
