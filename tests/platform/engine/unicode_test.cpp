// The engine's UTF-16 <-> UTF-8 conversions: whole characters only, never past the capacity.
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using enginetest::EngineTest;

// Fills the output before each call, so bytes the conversion left alone can be recognised.
constexpr BYTE kSentinel = 0xCC;

// Both lengths count bytes, although the text is held in 2-byte units.
struct ToMultiByteCase {
    const char* name;
    std::u16string text;
    ULONG textBytes;  // 0: the whole text
    ULONG capacity;
    std::string expected;  // hex of the bytes written
};
void PrintTo(const ToMultiByteCase& c, std::ostream* os) { *os << c.name; }

const ToMultiByteCase kToMultiByte[] = {
    {"AsciiFits", u"Card", 0, 5, "43 61 72 64"},
    {"AsciiCutAtCapacity", u"Card", 0, 3, "43 61 72"},
    {"NoCapacity", u"Card", 0, 0, ""},
    {"TwoByteCharacterDoesNotFitOne", u"\u00e9", 0, 1, ""},
    {"TwoByteCharacterFits", u"\u00e9", 0, 2, "C3 A9"},
    {"ThreeByteCharacterCutWhole", u"a\u20ac", 0, 3, "61"},
    {"ThreeByteCharacterFits", u"a\u20ac", 0, 4, "61 E2 82 AC"},
    {"SurrogatePairIsOneFourByteCharacter", u"\xD83D\xDE00", 0, 4, "F0 9F 98 80"},
    {"SurrogatePairCutWhole", u"\xD83D\xDE00", 0, 3, ""},
    {"LoneHighSurrogate", u"\xD800" u"a", 0, 8, "EF BF BD 61"},
    {"LoneLowSurrogate", u"\xDC00", 0, 8, "EF BF BD"},
    {"PairSplitByTheTextLength", u"\xD83D\xDE00", 2, 8, "EF BF BD"},
    {"OddByteCountDropsTheHalfUnit", u"ab", 3, 8, "61"},
};

class ToMultiByte : public EngineTest, public ::testing::WithParamInterface<ToMultiByteCase> {};

TEST_P(ToMultiByte, WritesWholeCharactersWithinTheCapacity) {
    const ToMultiByteCase& c = GetParam();
    std::u16string text = c.text;
    const ULONG textBytes = c.textBytes != 0 ? c.textBytes : static_cast<ULONG>(text.size() * 2);
    // Four bytes beyond the stated capacity make a small overrun visible as a changed sentinel.
    std::vector<BYTE> out(c.capacity + 4, kSentinel);
    ULONG written = 0xdeadbeef;
    EngUnicodeToMultiByteN(reinterpret_cast<LPSTR>(out.data()), c.capacity, &written, text.data(), textBytes);
    // This has to stop the test on failure, because the iterators below are advanced by the
    // written count.
    ASSERT_LE(written, c.capacity);
    EXPECT_EQ(qtest::Hex(std::vector<BYTE>(out.begin(), out.begin() + written)), c.expected);
    EXPECT_EQ(qtest::Hex(std::vector<BYTE>(out.begin() + written, out.end())),
              qtest::Hex(std::vector<BYTE>(out.size() - written, kSentinel)))
        << "nothing past what was written, no terminator";
}

INSTANTIATE_TEST_SUITE_P(Texts, ToMultiByte, ::testing::ValuesIn(kToMultiByte),
                         [](const auto& info) { return std::string(info.param.name); });

// The capacity is in bytes and only whole 2-byte units count: 7 bytes hold three units, so "Card"
// becomes "Car".
struct ToUnicodeCase {
    const char* name;
    std::vector<BYTE> text;
    ULONG capacityBytes;
    std::u16string expected;
};
void PrintTo(const ToUnicodeCase& c, std::ostream* os) { *os << c.name; }

// A cut-off but well-begun sequence such as E2 82 gives one U+FFFD. Where the bytes can't start
// any valid character, each one gets its own: C0 80 gives two, ED A0 80 three. After "a", a
// capacity of 4 bytes has one unit left, too little for a pair, so the pair is dropped whole.
const ToUnicodeCase kToUnicode[] = {
    {"AsciiFits", {'C', 'a', 'r', 'd'}, 8, u"Card"},
    {"OddCapacityRoundsDown", {'C', 'a', 'r', 'd'}, 7, u"Car"},
    {"TwoByteCharacter", {0xC3, 0xA9}, 8, u"\u00e9"},
    {"FourByteCharacterIsASurrogatePair", {0xF0, 0x9F, 0x98, 0x80}, 4, u"\xD83D\xDE00"},
    {"SurrogatePairIsNeverSplit", {'a', 0xF0, 0x9F, 0x98, 0x80}, 4, u"a"},
    {"OverlongFormIsMalformed", {0xC0, 0x80}, 8, u"\xFFFD\xFFFD"},
    {"EncodedSurrogateIsMalformed", {0xED, 0xA0, 0x80}, 8, u"\xFFFD\xFFFD\xFFFD"},
    {"BeyondTheLastCodePoint", {0xF4, 0x90, 0x80, 0x80}, 16, u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    {"TruncatedCharacterAtTheEnd", {'a', 0xE2, 0x82}, 8, u"a\xFFFD"},
    {"TruncatedCharacterBeforeAscii", {0xE2, 0x82, 'b'}, 8, u"\xFFFD" u"b"},
    {"LoneContinuationByte", {0x80, 'x'}, 8, u"\xFFFD" u"x"},
};

class ToUnicode : public EngineTest, public ::testing::WithParamInterface<ToUnicodeCase> {};

TEST_P(ToUnicode, WritesWholeCharactersWithinTheCapacity) {
    const ToUnicodeCase& c = GetParam();
    // The parameter is a non-const pointer and reinterpret_cast can't remove const, so the call
    // needs a copy that can be modified.
    std::vector<BYTE> text = c.text;
    std::vector<WCHAR> out(c.capacityBytes / 2 + 2, static_cast<WCHAR>(0xCCCC));
    ULONG written = 0xdeadbeef;
    EngMultiByteToUnicodeN(out.data(), c.capacityBytes, &written, reinterpret_cast<LPSTR>(text.data()),
                           static_cast<ULONG>(text.size()));
    ASSERT_LE(written, c.capacityBytes);
    // An odd count would mean half a unit was written, and the divisions by 2 below would hide it.
    ASSERT_EQ(written % 2, 0u);
    EXPECT_EQ(std::u16string(out.data(), written / 2), c.expected);
    for (std::size_t i = written / 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCCCC) << "unit " << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, ToUnicode, ::testing::ValuesIn(kToUnicode),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
