// MergeDevmode: what a caller's device mode may change in the driver's record, what it
// may not, the refusals and the consistency checks.
#include <gtest/gtest.h>

#include <cstring>

#include "devmode_support.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"

namespace {

using devmode_test::AssertionLines;
using devmode_test::Bytes;
using devmode_test::DevmodeBuffer;
using devmode_test::kDevmodeSource;
using devmode_test::kResolutSource;

constexpr DWORD kMergedFields = DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE;

std::string Hex(const DriverDevmode& record) { return qtest::Hex(Bytes(&record, sizeof record)); }

// The geometry fields of a card in either orientation on printhead 101.
void SetCardGeometry(DEVMODEW& dm, SHORT orientation) {
    const bool portrait = orientation == DMORIENT_PORTRAIT;
    dm.dmOrientation = orientation;
    dm.dmPaperLength = portrait ? 861 : 541;
    dm.dmPaperWidth = portrait ? 541 : 861;
    dm.dmPrintQuality = portrait ? 296 : 312;
    dm.dmYResolution = portrait ? 312 : 296;
    dm.dmPelsWidth = portrait ? 560 : 982;
    dm.dmPelsHeight = portrait ? 982 : 560;
}

class MergeDevmodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        devmode_test::AddCardPrinter();
        record_ = devmode_test::DefaultRecord();
        defaults_ = *record_;
        qtest::ClearDebugLines();
    }
    void TearDown() override { EXPECT_EQ(qtest::OutstandingAllocations(), 0); }

    // A caller's device mode of the driver's own shape, made like the record but for
    // another printer, with private bytes that differ from the record's.
    static DriverDevmode CallerRecord() {
        DriverDevmode caller;
        BuildDefaultDevmode(&caller, u"Other");
        caller.priv.colorMode = 2;
        caller.priv.halftoneMethod = OrderedDither;
        caller.priv.flip180 = 1;
        caller.priv.paperTicket = 1;
        caller.priv.gamma = 40;
        caller.priv.intensity = -12;
        caller.priv.contrast = 9;
        caller.priv.modelClass = 7;
        return caller;
    }

    std::unique_ptr<DriverDevmode> record_;
    DriverDevmode defaults_;
};

TEST_F(MergeDevmodeTest, NoCallerDevmodeChangesNothingNotEvenTheGeometry) {
    record_->dm.dmOrientation = DMORIENT_PORTRAIT;  // geometry now out of step with the orientation
    record_->dm.dmPaperSize = 256;
    const DriverDevmode before = *record_;
    EXPECT_EQ(MergeDevmode(record_.get(), nullptr), 1);
    EXPECT_EQ(Hex(*record_), Hex(before));
    EXPECT_TRUE(qtest::DebugLines().empty());
}

TEST_F(MergeDevmodeTest, SourceOrientationAndCopiesFallBackWhenNotGivenOrInvalid) {
    struct Case {
        const char* what;
        DWORD fields;
        SHORT orientation;
        SHORT copies;
        SHORT source;
        SHORT expectedOrientation;
        SHORT expectedCopies;
        SHORT expectedSource;
    };
    constexpr DWORD kAll = kMergedFields;
    const Case cases[] = {
        {"all given", kAll, 1, 3, 251, 1, 3, 251},
        {"all given, landscape", kAll, 2, 1, 250, 2, 1, 250},
        {"orientation 3", kAll, 3, 2, 251, 1, 2, 251},
        {"orientation 0", kAll, 0, 2, 251, 1, 2, 251},
        {"landscape without DM_ORIENTATION is portrait", kAll & ~DM_ORIENTATION, 2, 2, 251, 1, 2, 251},
        {"copies 0", kAll, 2, 0, 251, 2, 1, 251},
        {"copies -5", kAll, 2, -5, 251, 2, 1, 251},
        {"most copies", kAll, 2, 32767, 251, 2, 32767, 251},
        {"copies without DM_COPIES", kAll & ~DM_COPIES, 2, 7, 251, 2, 1, 251},
        {"source 7", kAll, 2, 2, 7, 2, 2, 250},
        {"card tray without DM_DEFAULTSOURCE", kAll & ~DM_DEFAULTSOURCE, 2, 2, 251, 2, 2, 250},
        {"no fields at all", 0, 2, 4, 251, 1, 1, 250},
    };
    for (const Case& c : cases) {
        auto record = std::make_unique<DriverDevmode>(defaults_);
        record->dm.dmFields = DM_PAPERSIZE;  // the merge adds its bits and clears none
        DriverDevmode caller = CallerRecord();
        caller.dm.dmFields = c.fields;
        caller.dm.dmOrientation = c.orientation;
        caller.dm.dmCopies = c.copies;
        caller.dm.dmDefaultSource = c.source;

        ASSERT_EQ(MergeDevmode(record.get(), &caller.dm), 1) << c.what;

        DriverDevmode expected = defaults_;
        expected.dm.dmFields = DM_PAPERSIZE | kMergedFields;
        expected.dm.dmCopies = c.expectedCopies;
        expected.dm.dmDefaultSource = c.expectedSource;
        SetCardGeometry(expected.dm, c.expectedOrientation);
        expected.priv = caller.priv;
        EXPECT_EQ(Hex(*record), Hex(expected)) << c.what;
    }
    EXPECT_TRUE(qtest::DebugLines().empty());
}

// Paper size, scale, colour, duplex, resolution, names and pixel fields stay the driver's.
TEST_F(MergeDevmodeTest, NoOtherPublicFieldOfTheCallerReachesTheRecord) {
    DriverDevmode caller = CallerRecord();
    caller.priv = record_->priv;
    caller.dm.dmFields = 0xFFFFFFFF;
    caller.dm.dmPaperSize = 9;
    caller.dm.dmPaperLength = 2970;
    caller.dm.dmPaperWidth = 2100;
    caller.dm.dmScale = 50;
    caller.dm.dmPrintQuality = 600;
    caller.dm.dmColor = DMCOLOR_COLOR;
    caller.dm.dmDuplex = 2;
    caller.dm.dmYResolution = 600;
    caller.dm.dmTTOption = 2;
    caller.dm.dmCollate = 0;
    std::memcpy(caller.dm.dmFormName, u"A4", sizeof u"A4");
    caller.dm.dmLogPixels = 96;
    caller.dm.dmBitsPerPel = 1;
    caller.dm.dmPelsWidth = 4960;
    caller.dm.dmPelsHeight = 7016;
    caller.dm.dmMediaType = 3;
    caller.dm.dmPanningWidth = 77;

    EXPECT_EQ(MergeDevmode(record_.get(), &caller.dm), 1);
    EXPECT_EQ(Hex(*record_), Hex(defaults_));
}

TEST_F(MergeDevmodeTest, CallerOf188BytesIsTakenAndItsShortPublicPartIsEnough) {
    DevmodeBuffer caller(DEVMODE_SIZE_0320, 0, 0x5A);
    DEVMODEW* dm = caller.dm();
    dm->dmSpecVersion = 0x0320;
    dm->dmFields = kMergedFields;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmCopies = 2;
    dm->dmDefaultSource = kCardTray;

    EXPECT_EQ(MergeDevmode(record_.get(), dm), 1);
    DriverDevmode expected = defaults_;
    expected.dm.dmCopies = 2;
    expected.dm.dmDefaultSource = kCardTray;
    SetCardGeometry(expected.dm, DMORIENT_PORTRAIT);
    EXPECT_EQ(Hex(*record_), Hex(expected));
    EXPECT_TRUE(qtest::DebugLines().empty());
}

TEST_F(MergeDevmodeTest, CallerOfUnknownSizeWithoutVersionIsRefused) {
    DevmodeBuffer caller(200, 0, 0x5A);
    caller.dm()->dmSpecVersion = 0;
    caller.dm()->dmFields = kMergedFields;
    caller.dm()->dmOrientation = DMORIENT_PORTRAIT;

    EXPECT_EQ(MergeDevmode(record_.get(), caller.dm()), 0);
    EXPECT_EQ(Hex(*record_), Hex(defaults_));
    EXPECT_EQ(qtest::DebugLines(), AssertionLines({{kDevmodeSource, 328}}));
}

TEST_F(MergeDevmodeTest, NoMemoryForTheScratchCopyFailsAndKeepsTheRecord) {
    DriverDevmode caller = CallerRecord();
    caller.dm.dmOrientation = DMORIENT_PORTRAIT;
    qtest::FailAllocationAt(1);

    EXPECT_EQ(MergeDevmode(record_.get(), &caller.dm), 0);
    EXPECT_EQ(Hex(*record_), Hex(defaults_));
    EXPECT_TRUE(qtest::DebugLines().empty());
}

// Only a block with this driver's signature is taken, and then always as all 20 bytes:
// the caller's bytes (as many as it has) over the record's own.
TEST_F(MergeDevmodeTest, PrivateBlockIsTakenOnlyWithTheDriversSignature) {
    struct Case {
        const char* what;
        WORD extra;
        char signature[5];
        std::size_t taken;  // caller bytes that end up in the record's private block
    };
    const Case cases[] = {
        {"whole block", 20, "VX10", 20},
        {"another driver's block", 20, "QX10", 0},
        {"no private part", 0, "", 0},
        {"8 bytes with the signature", 8, "VX10", 8},
        {"longer private part", 64, "VX10", 20},
    };
    for (const Case& c : cases) {
        auto record = std::make_unique<DriverDevmode>(defaults_);
        DevmodeBuffer caller(sizeof(DEVMODEW), c.extra, 0);
        std::memcpy(caller.data(), &defaults_.dm, sizeof(DEVMODEW));
        caller.dm()->dmDriverExtra = c.extra;
        BYTE* priv = caller.data() + sizeof(DEVMODEW);
        for (std::size_t i = 0; i < c.extra; ++i) priv[i] = static_cast<BYTE>(0x40 + i);
        if (c.extra >= 4) std::memcpy(priv, c.signature, 4);
        if (c.extra > offsetof(PrivateDevmode, printheadId)) priv[offsetof(PrivateDevmode, printheadId)] = 101;

        ASSERT_EQ(MergeDevmode(record.get(), caller.dm()), 1) << c.what;
        std::vector<BYTE> expected = Bytes(&defaults_.priv, sizeof defaults_.priv);
        std::memcpy(expected.data(), priv, c.taken);
        EXPECT_EQ(qtest::Hex(Bytes(&record->priv, sizeof record->priv)), qtest::Hex(expected)) << c.what;
    }
    EXPECT_TRUE(qtest::DebugLines().empty());
}

// The values of an accepted block are not checked; an unknown printhead is served by the
// first record of the table (with the table's messages in the graphics library).
TEST_F(MergeDevmodeTest, PrivateValuesAreTakenUncheckedAndUnknownPrintheadUsesFirstRecord) {
    DriverDevmode caller = CallerRecord();
    caller.priv.printheadId = 103;
    caller.priv.colorMode = 9;
    caller.priv.halftoneMethod = 77;

    EXPECT_EQ(MergeDevmode(record_.get(), &caller.dm), 1);
    EXPECT_EQ(record_->priv.printheadId, 103);
    EXPECT_EQ(record_->priv.colorMode, 9);
    EXPECT_EQ(record_->priv.halftoneMethod, 77);
    DriverDevmode expected = defaults_;
    expected.priv = caller.priv;
    EXPECT_EQ(Hex(*record_), Hex(expected));  // landscape geometry of printhead 101
    EXPECT_EQ(qtest::DebugLines(), AssertionLines({{kResolutSource, 103}, {kResolutSource, 161}}));
}

TEST_F(MergeDevmodeTest, RecordOfAnotherVersionIsReportedAndStillMerged) {
    struct Case {
        WORD specVersion;
        WORD driverVersion;
    };
    for (const Case c : {Case{0x0400, 0x0100}, Case{0x0401, 0x00FF}}) {
        qtest::ClearDebugLines();
        auto record = std::make_unique<DriverDevmode>(defaults_);
        record->dm.dmSpecVersion = c.specVersion;
        record->dm.dmDriverVersion = c.driverVersion;
        DriverDevmode caller = CallerRecord();
        caller.dm.dmOrientation = DMORIENT_PORTRAIT;

        EXPECT_EQ(MergeDevmode(record.get(), &caller.dm), 1);
        EXPECT_EQ(record->dm.dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(record->dm.dmPelsHeight, 982u);
        EXPECT_EQ(record->priv.gamma, caller.priv.gamma);
        EXPECT_EQ(record->dm.dmSpecVersion, c.specVersion);
        EXPECT_EQ(record->dm.dmDriverVersion, c.driverVersion);
        EXPECT_EQ(qtest::DebugLines(), AssertionLines({{kDevmodeSource, 322}}));
    }
}

// A record whose own private size is not 20 is reported (except none at all); the caller's
// bytes fill as much of the block as the record claims, never more than its 20 bytes, and
// a matching signature still takes the whole block.
TEST_F(MergeDevmodeTest, RecordWithAnotherPrivateSizeIsReportedAndStaysInsideItsBlock) {
    struct Case {
        WORD recordExtra;
        bool reported;
        std::size_t taken;  // caller bytes in the record's private block afterwards
    };
    for (const Case c : {Case{8, true, 8}, Case{0, false, 0}, Case{30, true, 20}, Case{20, false, 20}}) {
        qtest::ClearDebugLines();
        auto record = std::make_unique<DriverDevmode>(defaults_);
        record->dm.dmDriverExtra = c.recordExtra;
        // A caller with more private bytes than any record size claims.
        const DriverDevmode callerRecord = CallerRecord();
        DevmodeBuffer caller(sizeof(DEVMODEW), 64, 0x77);
        std::memcpy(caller.data(), &callerRecord, sizeof callerRecord);
        caller.dm()->dmDriverExtra = 64;
        const DriverDevmode before = *record;

        EXPECT_EQ(MergeDevmode(record.get(), caller.dm()), 1) << "record extra " << c.recordExtra;
        std::vector<BYTE> expected = Bytes(&before.priv, sizeof before.priv);
        std::memcpy(expected.data(), &callerRecord.priv, c.taken);
        EXPECT_EQ(qtest::Hex(Bytes(&record->priv, sizeof record->priv)), qtest::Hex(expected))
            << "record extra " << c.recordExtra;
        EXPECT_EQ(record->dm.dmDriverExtra, c.recordExtra);
        EXPECT_EQ(qtest::DebugLines(),
                  c.reported ? AssertionLines({{kDevmodeSource, 391}}) : std::vector<std::string>{})
            << "record extra " << c.recordExtra;
    }
}

}  // namespace
