// The application escapes and the spool type, with exact sizes and untouched buffers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"

namespace {

using kmtest::EngineSession;
using kmtest::GraphicsDriverTest;
using kmtest::LastDebugLines;

// Runs the escapes and the spool type query against a live PDEV and surface that EscapeTest::Open
// makes through an engine session. Tests call the entry points directly, handing them the
// session's surface or PDEV. Buffers start as 0xCC and are often larger than the size told to the
// driver, so both the written bytes and the first untouched one can be checked. Open must run
// first, since surface() reads the session. A refusal is the ULONG with all bits set, distinct
// from 0 for an unsupported escape.
constexpr ULONG kRefused = static_cast<ULONG>(-1);

// The expected messages show addresses with %x, which takes 32 bits, so the upper half of a 64-bit
// address is dropped here. Null becomes 0.
unsigned Low32(const void* address) { return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address)); }

std::vector<BYTE> Sentinel(size_t size) { return std::vector<BYTE>(size, 0xCC); }

class EscapeTest : public GraphicsDriverTest {
protected:
    // SetUp has already added "Card", so only another name needs its own printer. Debug lines are
    // cleared last, which leaves a test with just the lines of its own calls.
    void Open(const std::u16string& printerName = kmtest::kPrinterName) {
        if (printerName != kmtest::kPrinterName) qtest::AddPrinter(kmtest::CardPrinter(printerName));
        session_ = std::make_unique<EngineSession>(&DrvEnableDriver, &DrvDisableDriver, printerName);
        ASSERT_TRUE(session_->Open(kmtest::kMono));
        qtest::ClearDebugLines();
    }
    SURFOBJ* surface() { return &session_->surfobj(); }

    // Destroyed with the fixture after the test body, which closes the surface and PDEV even when
    // a check ended the test early.
    std::unique_ptr<EngineSession> session_;
};

// The codes are stored low byte first: 9001 is 0x2329, hence 29 23, and 9000 is 0x2328, hence 28
// 23. Bytes three and four do not change the answer, so 0x00012328 counts as 9000.
TEST_F(EscapeTest, QueryEscSupport_LooksAtTheFirstTwoInputBytesOnly) {
    Open();
    const struct {
        const char* name;
        std::vector<BYTE> input;  // empty: no input buffer
        ULONG result;
    } cases[] = {
        {"9001 as 32 bits", {0x29, 0x23, 0x00, 0x00}, 1},
        {"9000 as 16 bits", {0x28, 0x23}, 1},
        {"9002", {0x2A, 0x23, 0x00, 0x00}, 0},
        {"0x00012328: only the low 16 bits count", {0x28, 0x23, 0x01, 0x00}, 1},
        {"QUERYESCSUPPORT itself", {0x08, 0x00, 0x00, 0x00}, 0},
        {"one byte is no code", {0x28}, 0},
        {"no input", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const while the call gets a writable pointer, so each case passes a copy.
        std::vector<BYTE> input = c.input;
        EXPECT_EQ(DrvEscape(surface(), QUERYESCSUPPORT, static_cast<ULONG>(input.size()),
                            input.empty() ? nullptr : input.data(), 0, nullptr),
                  c.result);
    }
}

// "Card" and its zero take five bytes. At size 5 the last three bytes keep 0xCC; at size 8 the
// driver clears the rest up to the stated size.
TEST_F(EscapeTest, GetDeviceName_FillsTheWholeBufferWhenTheNameAndItsZeroFit) {
    Open();
    const struct {
        ULONG size;
        const char* bytes;  // the 8-byte buffer afterwards
    } cases[] = {
        {5, "43 61 72 64 00 CC CC CC"},
        {8, "43 61 72 64 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        std::vector<BYTE> out = Sentinel(8);
        // Each case compares the complete list; without this the second would also see the two
        // lines of the first.
        qtest::ClearDebugLines();
        EXPECT_EQ(DrvEscape(surface(), ESC_GET_DEVICE_NAME, 0, nullptr, c.size, out.data()), 1u);
        EXPECT_EQ(qtest::Hex(out), c.bytes);
        EXPECT_EQ(qtest::DebugLines(), (std::vector<std::string>{"DrvEscape entered...\n", "\tESC_GET_DEVICE_NAME\n"}));
    }
}

// The name takes five bytes, 43 61 66 C3 A9, and six with its zero. Size 5 still succeeds, but the
// text is cut before the two-byte character, leaving no lone C3 and keeping a zero at the end.
TEST_F(EscapeTest, GetDeviceName_AlwaysLeavesAZeroAfterAMultibyteName) {
    Open(u"Caf\u00e9");  // the last character takes two bytes
    const struct {
        ULONG size;
        const char* bytes;
    } cases[] = {
        {5, "43 61 66 00 00 CC CC CC"},
        {6, "43 61 66 C3 A9 00 CC CC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        std::vector<BYTE> out = Sentinel(8);
        EXPECT_EQ(DrvEscape(surface(), ESC_GET_DEVICE_NAME, 0, nullptr, c.size, out.data()), 1u);
        EXPECT_EQ(qtest::Hex(out), c.bytes);
    }
}

TEST_F(EscapeTest, GetDeviceName_RefusesWithoutTouchingTheBuffer) {
    Open();
    // The session's handle points to the driver's own PDEV, so changes through this reference
    // affect the live one.
    PDEV& pdev = *reinterpret_cast<PDEV*>(session_->pdev());
    // The signature is cleared in a copy, reached through a copied surface. The session's own PDEV
    // stays valid for the other cases and for closing.
    PDEV dead = pdev;
    dead.headSignature = 0;
    SURFOBJ deadSurface = *surface();
    deadSurface.dhpdev = reinterpret_cast<DHPDEV>(&dead);

    struct Case {
        const char* name;
        SURFOBJ* surface;
        ULONG size;
        bool withBuffer;
        bool withoutPrinterInfo;
    };
    const Case cases[] = {
        {"four bytes for Card", surface(), 4, true, false},
        {"no buffer", surface(), 8, false, false},
        {"invalid PDEV", &deadSurface, 8, true, false},
        {"no surface", nullptr, 8, true, false},
        {"no printer information", surface(), 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> out = Sentinel(8);
        void* buffer = c.withBuffer ? out.data() : nullptr;
        PRINTER_INFO_2W* info = pdev.printerInfo2;
        if (c.withoutPrinterInfo) pdev.printerInfo2 = nullptr;
        qtest::ClearDebugLines();
        SetLastError(0);
        EXPECT_EQ(DrvEscape(c.surface, ESC_GET_DEVICE_NAME, 0, nullptr, c.size, buffer), kRefused);
        // Restored before any check, so the next case and the closing of the session find the PDEV
        // complete.
        pdev.printerInfo2 = info;

        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(qtest::Hex(out), "CC CC CC CC CC CC CC CC");
        // Without a surface there is no PDEV to show, and the message is expected to print 0 for
        // it.
        const void* shownPdev = c.surface != nullptr ? static_cast<const void*>(c.surface->dhpdev) : nullptr;
        char message[128];
        std::snprintf(message, sizeof message, "\tinvalid arguments (ppdev=%x, pvOut=%x, cjOut=%d)\n",
                      Low32(shownPdev), Low32(buffer), static_cast<int>(c.size));
        EXPECT_EQ(qtest::DebugLines(),
                  (std::vector<std::string>{"DrvEscape entered...\n", "\tESC_GET_DEVICE_NAME\n", message}));
    }
}

// Of the six bytes offered, the first four receive the value 1, low byte first, and the last two
// stay as they were.
TEST_F(EscapeTest, IsApiCapable_AnswersOneInFourBytes) {
    Open();
    std::vector<BYTE> out = Sentinel(6);
    EXPECT_EQ(DrvEscape(surface(), ESC_IS_API_CAPABLE, 0, nullptr, 6, out.data()), 1u);
    EXPECT_EQ(qtest::Hex(out), "01 00 00 00 CC CC");
    EXPECT_EQ(LastDebugLines(1), std::vector<std::string>{"\tESC_IS_API_CAPABLE\n"});

    const struct {
        const char* name;
        ULONG size;
        bool withBuffer;
    } refusals[] = {{"three bytes", 3, true}, {"no buffer", 4, false}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // Four bytes exist even when the driver is told three, so a full 32-bit write despite the
        // refusal would be seen here.
        std::vector<BYTE> small = Sentinel(4);
        void* buffer = c.withBuffer ? small.data() : nullptr;
        SetLastError(0);
        EXPECT_EQ(DrvEscape(surface(), ESC_IS_API_CAPABLE, 0, nullptr, c.size, buffer), kRefused);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(qtest::Hex(small), "CC CC CC CC");
        char message[96];
        std::snprintf(message, sizeof message, "\tinvalid arguments (pvOut=%x, cjOut=%d)\n", Low32(buffer),
                      static_cast<int>(c.size));
        EXPECT_EQ(LastDebugLines(2), (std::vector<std::string>{"\tESC_IS_API_CAPABLE\n", message}));
    }
}

TEST_F(EscapeTest, UnknownEscapeAnswersZeroQuietly) {
    Open();
    std::vector<BYTE> out = Sentinel(4);
    // A non-zero value shows that an unknown escape neither sets nor clears the last error.
    SetLastError(1234);
    EXPECT_EQ(DrvEscape(surface(), 9002, 0, nullptr, 4, out.data()), 0u);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(qtest::Hex(out), "CC CC CC CC");
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"DrvEscape entered...\n"});
}

// "RAW" and its zero are four 16-bit characters, eight bytes in all. The four spare bytes reveal a
// longer write.
TEST_F(EscapeTest, QuerySpoolType_WritesRawWithItsZeroAndNothingMore) {
    Open();
    std::vector<BYTE> out = Sentinel(12);
    EXPECT_TRUE(DrvQuerySpoolType(session_->pdev(), reinterpret_cast<LPWSTR>(out.data())));
    EXPECT_EQ(qtest::Hex(out), "52 00 41 00 57 00 00 00 CC CC CC CC");
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"DrvQuerySpoolType entered...\n"});
}

}  // namespace
