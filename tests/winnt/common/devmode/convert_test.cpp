// ConvertDevmode between the device-mode shapes, and WriteDevmodeOut into a caller's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devmode_support.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"

namespace {

using devmode_test::Bytes;
using devmode_test::DevmodeBuffer;

// Bytes that a call leaves alone keep this value, so a write outside the expected parts shows in
// the comparison.
constexpr BYTE kDestinationFill = 0xDD;
// The version, driver version, size and extra size are four adjacent WORDs starting here, which is
// why the tests handle them as one block of 8 bytes.
constexpr std::size_t kSpecOffset = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kDriverVersionOffset = offsetof(DEVMODEW, dmDriverVersion);

// The three header values that decide a conversion. The driver's own record is 220 public bytes
// plus 20 private ones, 240 in all.
struct Shape {
    WORD size;
    WORD extra;
    WORD specVersion;
};

// A source whose every byte tells its offset, with the given shape.
DevmodeBuffer MakeSource(const Shape& shape) {
    DevmodeBuffer source(shape.size, shape.extra, 0);
    // The fill also overwrites the header, so the sizes and version are set after it. The pattern
    // repeats only after 256 bytes, so a copy from an offset wrong by less than that is noticed;
    // offset 10, for example, holds 71.
    for (std::size_t i = 0; i < source.size(); ++i) source.data()[i] = static_cast<BYTE>(i * 7 + 1);
    source.SetWord(offsetof(DEVMODEW, dmSize), shape.size);
    source.SetWord(offsetof(DEVMODEW, dmDriverExtra), shape.extra);
    source.SetWord(kSpecOffset, shape.specVersion);
    return source;
}

// Only the version is set here; the size words that ConvertDevmode reads must already be in place
// from the buffer's constructor.
DevmodeBuffer MakeDestination(const Shape& shape) {
    DevmodeBuffer destination(shape.size, shape.extra, kDestinationFill);
    destination.SetWord(kSpecOffset, shape.specVersion);
    return destination;
}

struct ConvertCase {
    const char* what;
    Shape source;
    Shape destination;
    // Public and private bytes added together: a 200 + 8 source into 220 + 20 gives 200 + 8 = 208.
    LONG copied;           // -1: refused
    WORD specVersion;      // the destination's afterwards
};

// Destinations of 188, 212 and 220 bytes end with the version that belongs to their size, whatever
// they held before: 0x1234 becomes 0x0320 at 188. Other sizes keep their version, and a version of
// 0 with such a size is refused on either side, as is a size of 75.
const ConvertCase kConvertCases[] = {
    {"record into 188 + 0", {220, 20, 0x0401}, {188, 0, 0x1234}, 188, 0x0320},
    {"record into 212 + 0, version taken from the size", {220, 20, 0x0401}, {212, 0, 0}, 212, 0x0400},
    {"record into record", {220, 20, 0x0401}, {220, 20, 0x0401}, 240, 0x0401},
    {"188-byte source keeps the destination's public tail", {188, 0, 0x0320}, {220, 20, 0x0401}, 188, 0x0401},
    {"known source size with version 0", {188, 0, 0}, {220, 20, 0x0401}, 188, 0x0401},
    {"other source size with version 0", {200, 0, 0}, {220, 20, 0x0401}, -1, 0x0401},
    {"other source size with a version", {200, 8, 0x0300}, {220, 20, 0x0401}, 208, 0x0401},
    {"larger source", {300, 30, 0x0500}, {220, 20, 0x0401}, 240, 0x0401},
    {"short private part of the source", {220, 8, 0x0401}, {220, 20, 0x0401}, 228, 0x0401},
    {"other destination size keeps its version", {220, 20, 0x0401}, {200, 4, 0x0377}, 204, 0x0377},
    {"other destination size with version 0", {220, 20, 0x0401}, {200, 4, 0}, -1, 0},
    {"source below the smallest device mode", {75, 0, 0x0401}, {220, 20, 0x0401}, -1, 0x0401},
    {"destination below the smallest device mode", {220, 20, 0x0401}, {75, 0, 0x0401}, -1, 0x0401},
};

// What the destination holds after a copy: the shorter public part and the shorter private
// part of the source, the destination's own header words, everything else as it was.
std::vector<BYTE> ExpectedDestination(DevmodeBuffer& source, DevmodeBuffer& destination, const ConvertCase& c) {
    // Starting from the destination's present contents keeps the fill wherever nothing is copied,
    // and makes a refused case expect no change at all.
    std::vector<BYTE> expected = destination.Contents();
    if (c.copied < 0) return expected;
    const std::size_t publicBytes = std::min(c.source.size, c.destination.size);
    const std::size_t privateBytes = std::min(c.source.extra, c.destination.extra);
    std::memcpy(expected.data(), source.data(), publicBytes);
    // The public copy has just brought in the source's header words. Without putting the
    // destination's back, its size fields would describe the wrong shape.
    std::memcpy(expected.data() + kSpecOffset, destination.data() + kSpecOffset, 8);  // version, driver version, sizes
    // The version is stored low byte first.
    expected[kSpecOffset] = static_cast<BYTE>(c.specVersion);
    expected[kSpecOffset + 1] = static_cast<BYTE>(c.specVersion >> 8);
    // Private bytes follow each side's own public part, so the offsets differ: with 200 + 8 into
    // 220 + 20, source bytes 200 to 207 land at 220 to 227, and destination bytes 200 to 219 and
    // 228 to 239 keep the fill.
    std::memcpy(expected.data() + c.destination.size, source.data() + c.source.size, privateBytes);
    return expected;
}

TEST(ConvertDevmodeTest, CopiesTheShorterPartsAndKeepsTheDestinationsShape) {
    for (const ConvertCase& c : kConvertCases) {
        DevmodeBuffer source = MakeSource(c.source);
        DevmodeBuffer destination = MakeDestination(c.destination);
        // This must be worked out before the conversion, because it reads the destination's
        // original bytes.
        const std::vector<BYTE> expected = ExpectedDestination(source, destination, c);
        const std::vector<BYTE> sourceBefore = source.Contents();

        EXPECT_EQ(ConvertDevmode(source.dm(), destination.dm()), c.copied) << c.what;
        EXPECT_EQ(qtest::Hex(destination.Contents()), qtest::Hex(expected)) << c.what;
        EXPECT_EQ(qtest::Hex(source.Contents()), qtest::Hex(sourceBefore)) << c.what;
    }
}

TEST(ConvertDevmodeTest, MissingSourceOrDestinationIsRefused) {
    DevmodeBuffer record = MakeSource({220, 20, 0x0401});
    DevmodeBuffer destination = MakeDestination({220, 20, 0x0401});
    const std::vector<BYTE> before = destination.Contents();
    EXPECT_EQ(ConvertDevmode(nullptr, destination.dm()), -1);
    EXPECT_EQ(ConvertDevmode(record.dm(), nullptr), -1);
    EXPECT_EQ(qtest::Hex(destination.Contents()), qtest::Hex(before));
}

// Each test gets a fresh default record, so one test can spoil its fields without affecting the
// next.
class WriteDevmodeOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        devmode_test::AddCardPrinter();
        record_ = devmode_test::DefaultRecord();
        record_->priv.gamma = 0x1234;  // private bytes that differ from the reference's
    }
    std::unique_ptr<DriverDevmode> record_;
};

TEST_F(WriteDevmodeOutTest, WithoutReferenceWritesTheWholeRecord) {
    DevmodeBuffer output(220, 20, kDestinationFill);
    // Wiping the header words the constructor wrote shows that the output's shape comes from the
    // arguments and not from what the buffer held.
    std::memset(output.data(), kDestinationFill, output.size());
    EXPECT_EQ(WriteDevmodeOut(record_.get(), nullptr, output.dm()), 1);
    EXPECT_EQ(qtest::Hex(output.Contents()), qtest::Hex(Bytes(record_.get(), sizeof *record_)));
}

// The output takes the smaller public part and the smaller private part of the reference
// and the record; it is written into a buffer of exactly that size.
TEST_F(WriteDevmodeOutTest, WritesTheSmallerShapeOfReferenceAndRecord) {
    struct Case {
        const char* what;
        Shape reference;
        WORD referenceDriverVersion;
        int result;
        // Sets both the size of the output block and the header words expected in it.
        Shape output;
        // The header comes from whichever side has the smaller public part, and from the record
        // when they are equal: a reference of 212 bytes passes on its 0x0777, while one of 220 or
        // 300 gives the record's 0x0100.
        WORD driverVersion;
    };
    const Case cases[] = {
        {"212 + 0", {212, 0, 0x0400}, 0x0777, 1, {212, 0, 0x0400}, 0x0777},
        {"188 + 8", {188, 8, 0x0320}, 0x0777, 1, {188, 8, 0x0320}, 0x0777},
        {"same shape as the record", {220, 20, 0x0401}, 0x0777, 1, {220, 20, 0x0401}, 0x0100},
        {"larger than the record", {300, 64, 0x0500}, 0x0777, 1, {220, 20, 0x0401}, 0x0100},
        {"other size keeps the reference's version", {200, 0, 0x0390}, 0x0777, 1, {200, 0, 0x0390}, 0x0777},
        {"other size with version 0", {200, 0, 0}, 0x0777, 0, {200, 0, 0}, 0x0777},
    };
    for (const Case& c : cases) {
        // Apart from the header words, no 0x55 from the reference may reach the output, since the
        // expected contents are taken from the record.
        DevmodeBuffer reference(c.reference.size, c.reference.extra, 0x55);
        reference.SetWord(kSpecOffset, c.reference.specVersion);
        reference.SetWord(kDriverVersionOffset, c.referenceDriverVersion);
        DevmodeBuffer output(c.output.size, c.output.extra, kDestinationFill);
        std::memset(output.data(), kDestinationFill, output.size());

        EXPECT_EQ(WriteDevmodeOut(record_.get(), reference.dm(), output.dm()), c.result) << c.what;
        if (c.result != 1) continue;

        std::vector<BYTE> expected(output.size());
        const auto* record = reinterpret_cast<const BYTE*>(record_.get());
        std::memcpy(expected.data(), record, c.output.size);
        // The record's private part starts right after its full DEVMODEW, even when the output's
        // public part is shorter. For 188 + 8, output bytes 188 to 195 come from record bytes 220
        // to 227.
        std::memcpy(expected.data() + c.output.size, record + sizeof(DEVMODEW), c.output.extra);
        // The constructor supplies dmSize. The extra size set below claims private bytes this
        // buffer does not have, which does no harm because only its 8 header bytes are read.
        DevmodeBuffer shape(c.output.size, 0, 0);  // header words of the expected shape
        shape.SetWord(kSpecOffset, c.output.specVersion);
        shape.SetWord(kDriverVersionOffset, c.driverVersion);
        shape.SetWord(offsetof(DEVMODEW, dmDriverExtra), c.output.extra);
        std::memcpy(expected.data() + kSpecOffset, shape.data() + kSpecOffset, 8);
        EXPECT_EQ(qtest::Hex(output.Contents()), qtest::Hex(expected)) << c.what;
    }
}

TEST_F(WriteDevmodeOutTest, ReferenceBelowTheSmallestDeviceModeWritesNothing) {
    DevmodeBuffer reference(kMinDevmodeSize, 0, 0x55);
    // The block itself stays at the smallest full size, so the header can be read and the claimed
    // 60 alone causes the refusal.
    reference.SetWord(offsetof(DEVMODEW, dmSize), 60);
    DevmodeBuffer output(220, 20, kDestinationFill);
    const std::vector<BYTE> before = output.Contents();
    EXPECT_EQ(WriteDevmodeOut(record_.get(), reference.dm(), output.dm()), 0);
    EXPECT_EQ(qtest::Hex(output.Contents()), qtest::Hex(before));
}

// The record is this driver's own; one whose size fields claim more than its 240 bytes
// (spoilt by a caller of the library) is not copied anywhere.
TEST_F(WriteDevmodeOutTest, RecordClaimingMoreThanItsBytesIsNotWritten) {
    // The record now claims 220 + 100 = 320 bytes. The reference and the output both have room for
    // 420, so neither of them limits the copy and the refusal has to come from the record's own
    // claim.
    record_->dm.dmDriverExtra = 100;
    DevmodeBuffer reference(220, 200, 0x55);
    reference.dm()->dmSpecVersion = 0x0401;
    // Both ways of choosing the output's shape are tried: the record alone, and the record with a
    // reference.
    for (const DEVMODEW* shape : {static_cast<const DEVMODEW*>(nullptr), static_cast<const DEVMODEW*>(reference.dm())}) {
        DevmodeBuffer output(220, 200, kDestinationFill);
        const std::vector<BYTE> before = output.Contents();
        EXPECT_EQ(WriteDevmodeOut(record_.get(), shape, output.dm()), 0);
        EXPECT_EQ(qtest::Hex(output.Contents()), qtest::Hex(before));
    }
}

}  // namespace
