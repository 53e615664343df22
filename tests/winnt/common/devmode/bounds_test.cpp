// Device modes of every shape the engine lets through, each in a block of exactly its
// claimed size with random contents: merging, converting both ways and writing out must
// stay inside the blocks (the address sanitizer build proves it) and decide as the sizes say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "devmode_support.h"
#include "enghost.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"

namespace {

using devmode_test::Bytes;
using devmode_test::DevmodeBuffer;

constexpr WORD kLargestSize = 300;
constexpr WORD kLargestExtra = 64;
constexpr unsigned kSeed = 0x51A7E5u;

bool IsKnownSize(WORD size) {
    return size == DEVMODE_SIZE_0320 || size == DEVMODE_SIZE_0400 || size == DEVMODE_SIZE_0401;
}

// A device mode of the given shape in an exact block, random bytes everywhere but its
// sizes, a version that is 0 now and then, and sometimes this driver's signature.
DevmodeBuffer RandomDevmode(std::mt19937& random, WORD size, WORD extra) {
    DevmodeBuffer buffer(size, extra, 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<BYTE>(random());
    buffer.SetWord(offsetof(DEVMODEW, dmSize), size);
    buffer.SetWord(offsetof(DEVMODEW, dmDriverExtra), extra);
    buffer.SetWord(offsetof(DEVMODEW, dmSpecVersion), random() % 4 == 0 ? 0 : static_cast<WORD>(random() | 1));
    if (extra >= sizeof kPrivateSignature && random() % 2 == 0) {
        std::memcpy(buffer.data() + size, kPrivateSignature, sizeof kPrivateSignature);
    }
    return buffer;
}

WORD SpecVersionOf(DevmodeBuffer& buffer) { return buffer.dm()->dmSpecVersion; }

TEST(DevmodeBoundsTest, EveryShapeTheEngineAcceptsStaysInsideItsBuffers) {
    qtest::Reset();
    devmode_test::AddCardPrinter();
    const auto defaults = devmode_test::DefaultRecord();
    std::mt19937 random(kSeed);

    for (WORD size = kMinDevmodeSize; size <= kLargestSize; ++size) {
        for (WORD extra = 0; extra <= kLargestExtra; ++extra) {
            SCOPED_TRACE(testing::Message() << "dmSize " << size << ", dmDriverExtra " << extra);
            qtest::ClearDebugLines();
            DevmodeBuffer caller = RandomDevmode(random, size, extra);
            ASSERT_TRUE(EngHostCheckDevmode(caller.dm(), caller.size()));
            const bool callerRefused = !IsKnownSize(size) && SpecVersionOf(caller) == 0;
            const LONG copies = std::min<LONG>(size, sizeof(DEVMODEW)) + std::min<LONG>(extra, kPrivateSize);

            // Caller into the driver's record.
            auto record = std::make_unique<DriverDevmode>(*defaults);
            const int merged = MergeDevmode(record.get(), caller.dm());
            ASSERT_EQ(merged, callerRefused ? 0 : 1);
            if (merged == 1) {
                EXPECT_EQ(record->dm.dmSize, sizeof(DEVMODEW));
                EXPECT_EQ(record->dm.dmDriverExtra, kPrivateSize);
                EXPECT_TRUE(record->dm.dmOrientation == DMORIENT_PORTRAIT || record->dm.dmOrientation == DMORIENT_LANDSCAPE);
                EXPECT_GE(record->dm.dmCopies, 1);
                EXPECT_TRUE(record->dm.dmDefaultSource == kManualFeed || record->dm.dmDefaultSource == kCardTray);
            } else {
                EXPECT_EQ(qtest::Hex(Bytes(record.get(), sizeof *record)), qtest::Hex(Bytes(defaults.get(), sizeof *defaults)));
            }

            auto target = std::make_unique<DriverDevmode>(*defaults);
            ASSERT_EQ(ConvertDevmode(caller.dm(), &target->dm), callerRefused ? -1 : copies);

            // The driver's record into a buffer of the caller's shape.
            DevmodeBuffer shaped = RandomDevmode(random, size, extra);
            const bool shapedRefused = !IsKnownSize(size) && SpecVersionOf(shaped) == 0;
            ASSERT_EQ(ConvertDevmode(&defaults->dm, shaped.dm()), shapedRefused ? -1 : copies);

            // Written out in the smaller shape of the caller's and the record's.
            DevmodeBuffer output = RandomDevmode(random, size, extra);
            const bool outputRefused = size < sizeof(DEVMODEW) && !IsKnownSize(size) && SpecVersionOf(caller) == 0;
            ASSERT_EQ(WriteDevmodeOut(defaults.get(), caller.dm(), output.dm()), outputRefused ? 0 : 1);
        }
    }
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

}  // namespace
