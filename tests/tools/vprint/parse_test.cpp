// Tests of the job reader: commands and their offsets, card settings, line positions, and
// every check with the offset and message it reports.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "job_bytes.h"
#include "tools/vprint/vprint.h"

namespace {

using vprint::CommandKind;
using vprint::Fault;
using vprint_test::Bytes;
using vprint_test::JobBytes;

// Writes each command as name@offset+size with a space after it, so one string comparison covers
// kinds, order, offsets and sizes together and a failure prints the whole sequence. Expected texts
// must therefore end in a space as well; a job without commands gives an empty string.
std::string Kinds(const vprint::Job& job) {
    std::string text;
    for (const vprint::Command& command : job.commands)
        text += std::string(vprint::CommandName(command.kind)) + "@" + std::to_string(command.offset) + "+" +
                std::to_string(command.size) + " ";
    return text;
}

// The commands must close up without gaps: offset plus size of one is the offset of the next, from
// the job word at 0 to the last FF ESC 2 at 111, whose 3 bytes end the job at 114. The first card
// carries the optional settings and the second leaves them out, which shows that settings do not
// pass from card to card.
TEST(ParseJob, TwoCardsGiveEveryCommandWithItsOffsetAndSize) {
    JobBytes job;
    job.Word()
        .Raw({0x1B, 'c', 0x1B, 'i', '2', 0x1B, 'X', '8', 0x1B, 'P'})
        .Raw({0x1B}).Text("d005080")
        .Raw({0x1B}).Text("e-05999")
        .Raw({0x1B}).Text("%y0100")
        .Raw({0x1B}).Text("%x-3")
        .Feed(26)
        .Mono(13, {0x80})
        .End()
        .Raw({0x1B, '1', 0x1B, 'i', '4', 0x1B, 'X', '8'})
        .Feed(25)
        .Grey(13, {0xC0}, {0xA0})
        .End();
    const vprint::Job parsed = vprint::ParseJob(job.bytes);

    // The message is evaluated only when the assertion fails, that is when error holds a value, so
    // an empty optional is not dereferenced. ASSERT ends the test here because the checks below
    // index into cards and commands.
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    // Sizes count the ESC, the letters and the operands. ESC Q with 13 lead bytes and one data
    // byte takes 3 + 13 + 1 = 17 bytes, so from 45 it reaches the card's end command at 62; ESC $G
    // has one more prefix byte and takes 18.
    EXPECT_EQ(Kinds(parsed),
              "00 00 00 00@0+4 ESC c@4+2 ESC i@6+3 ESC X8@9+3 ESC P@12+2 ESC d@14+8 ESC e@22+8 ESC %y@30+7 "
              "ESC %x@37+5 ESC J@42+3 ESC Q@45+17 FF ESC 2@62+3 ESC 1@65+2 ESC i@67+3 ESC X8@70+3 ESC J@73+3 "
              "ESC G@76+17 ESC $G@93+18 FF ESC 2@111+3 ");
    ASSERT_EQ(parsed.cards.size(), 2u);

    const vprint::Card& first = parsed.cards[0];
    EXPECT_TRUE(first.ended);
    // A card begins at its first preamble command, here right after the four bytes of the job
    // word. endOffset is one past its FF ESC 2, 62 + 3 = 65, which is also where the second card
    // begins.
    EXPECT_EQ(first.offset, 4u);
    EXPECT_EQ(first.endOffset, 65u);
    EXPECT_EQ(first.source, vprint::CardSource::CardTray);
    EXPECT_EQ(first.printhead, 2);
    EXPECT_TRUE(first.fixed);
    EXPECT_TRUE(first.paperTicket);
    // "005080" splits into 005 and 080. In "-05999" the sign is one of the first number's three
    // characters, so the parts are -05 and 999.
    EXPECT_EQ(first.printingArea, std::pair(5L, 80L));
    EXPECT_EQ(first.erasingArea, std::pair(-5L, 999L));
    EXPECT_EQ(first.verticalAdjust, 100);
    EXPECT_EQ(first.horizontalAdjust, -3);
    // The two indexes form a half-open range into the job's commands. Index 0 is the job word,
    // which belongs to no card; the first card's FF ESC 2 is command 11, and 12 is already the ESC
    // 1 of the second card.
    EXPECT_EQ(first.firstCommand, 1u);
    EXPECT_EQ(first.lastCommand, 12u);

    const vprint::Card& second = parsed.cards[1];
    EXPECT_EQ(second.source, vprint::CardSource::Other);
    EXPECT_EQ(second.printhead, 4);
    EXPECT_FALSE(second.paperTicket);
    // A setting without a command stays empty instead of becoming zero, so it can be told from a
    // card that sets zero.
    EXPECT_FALSE(second.printingArea);
    EXPECT_FALSE(second.verticalAdjust);
    EXPECT_EQ(second.firstCommand, 12u);
    EXPECT_EQ(second.lastCommand, parsed.commands.size());

    // Index 10 is the ESC Q: the job word is 0, the eight preamble commands are 1 to 8 and the
    // feed is 9.
    const vprint::Command& monoLine = parsed.commands[10];
    // The length byte counts lead and data together, 13 + 1. The job holds no separate count for
    // the lead, so the reader has to find the 13 from the zero bytes that open the line.
    EXPECT_EQ(monoLine.length, 14u);
    EXPECT_EQ(monoLine.lead, 13u);
    EXPECT_EQ(monoLine.position, 26u);
    // Cards are numbered from 1 here, while the cards vector is indexed from 0.
    EXPECT_EQ(monoLine.card, 1);
}

// Line positions: a feed adds its count, ESC Q prints and advances by one, a pair of planes
// prints without advancing; every card starts again at 0.
TEST(ParseJob, LinesStandAtThePositionTheFeedsAndMonoLinesReached) {
    JobBytes job;
    // The pair at 26 is followed by a feed of 1, so the next pair at 27 proves that a pair does
    // not advance; otherwise it would stand at 28. The feed of 255 then gives 27 + 255 = 282, and
    // the feed of 0 must leave that unchanged.
    job.Word().Preamble()
        .Feed(24).Mono(0, {0x01}).Mono(0, {0x02})  // 24, 25
        .Grey(0, {0x80}, {0x00})                    // 26
        .Feed(1).Grey(0, {0x00}, {0x80})            // 27
        .Feed(255).Feed(0).Mono(0, {0x04})          // 282
        .End()
        .Preamble().Mono(0, {0x08}).End();          // 0
    const vprint::Job parsed = vprint::ParseJob(job.bytes);

    ASSERT_FALSE(parsed.error) << parsed.error->message;
    ASSERT_EQ(parsed.cards.size(), 2u);
    // Collected into vectors so that one comparison checks both the number of lines and their
    // order.
    std::vector<std::uint64_t> positions;
    std::vector<bool> grey;
    for (const vprint::Line& line : parsed.cards[0].lines) {
        positions.push_back(line.position);
        grey.push_back(line.grey);
    }
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{24, 25, 26, 27, 282}));
    // Two planes make one line: the seven line commands of the first card give five lines. The
    // planes with a 0x00 byte still count as grey, whatever levels come out.
    EXPECT_EQ(grey, (std::vector<bool>{false, false, true, true, false}));
    // The last ESC Q printed at 282 and advanced by one, so the final position is one past the
    // last line.
    EXPECT_EQ(parsed.cards[0].finalPosition, 283u);
    ASSERT_EQ(parsed.cards[1].lines.size(), 1u);
    EXPECT_EQ(parsed.cards[1].lines[0].position, 0u);
}

// The planes may come low first; the line is the same.
TEST(ParseJob, PlanesInEitherOrderGiveTheSameLevels) {
    // The builder is a temporary that is gone after this statement, so the levels and offsets read
    // from the job below must not depend on its bytes.
    const vprint::Job highFirst =
        vprint::ParseJob(JobBytes().Word().Preamble().Line("G", 1, {0xF0}).Line("$G", 1, {0xCC}).End().bytes);
    const vprint::Job lowFirst =
        vprint::ParseJob(JobBytes().Word().Preamble().Line("$G", 1, {0xCC}).Line("G", 1, {0xF0}).End().bytes);
    ASSERT_FALSE(highFirst.error);
    ASSERT_FALSE(lowFirst.error);
    // A dot's level is twice its high bit plus its low bit. The lead byte gives eight zeros; then
    // 0xF0 is 11110000 and 0xCC is 11001100, which pair up as 3 3 2 2 1 1 0 0 and so cover the
    // four levels.
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 2, 2, 1, 1, 0, 0};
    EXPECT_EQ(highFirst.cards[0].lines[0].levels, expected);
    EXPECT_EQ(lowFirst.cards[0].lines[0].levels, expected);
    // The line takes the offset of whichever plane came first, here the ESC $G, after 4 bytes of
    // job word and 8 of preamble.
    EXPECT_EQ(lowFirst.cards[0].lines[0].offset, 12u);
}

// The job word is required but cards are not. The four zero bytes count as a command of their own,
// so commands has one entry while cards stays empty.
TEST(ParseJob, JobWordAloneIsAJobWithoutCards) {
    const vprint::Job parsed = vprint::ParseJob(Bytes{0, 0, 0, 0});
    EXPECT_FALSE(parsed.error);
    EXPECT_TRUE(parsed.cards.empty());
    ASSERT_EQ(parsed.commands.size(), 1u);
    EXPECT_EQ(parsed.commands[0].kind, CommandKind::JobWord);
}

// A faulty job and the error it must give. The name becomes part of the test's name, so it must be
// unique and hold no characters other than letters, digits and underscores. The offset counts from
// the start of the job, and the message repeats it in its text, so the two must be changed
// together.
struct CheckCase {
    const char* name;
    Bytes bytes;
    Fault fault;
    std::size_t offset;
    const char* message;
};

class ParseJobCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ParseJobCheck, ReportsTheOffsetAndWhatWasExpected) {
    const CheckCase& c = GetParam();
    const vprint::Job parsed = vprint::ParseJob(c.bytes);
    // Ends the test when the job was read without error, because the lines below dereference the
    // optional.
    ASSERT_TRUE(parsed.error) << "no error for " << c.name;
    EXPECT_EQ(parsed.error->fault, c.fault);
    EXPECT_EQ(parsed.error->offset, c.offset);
    EXPECT_EQ(parsed.error->message, c.message);
}

Bytes Card() { return JobBytes().Word().Preamble().bytes; }  // 12 bytes: a card open for lines
// Puts the given commands behind the open card, so their first byte stands at offset 12 and the
// cases below count from there: an unknown letter after an ESC is at 13. The parameter is a copy
// because the builder's methods return a reference to a temporary.
Bytes Card(JobBytes more) {
    Bytes bytes = Card();
    bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
    return bytes;
}

// The offset names the byte that breaks the rule, or the end of the job where something is
// missing. In PlanesDisagreeInLength the ESC G at 12 takes 3 + 14 = 17 bytes, the ESC $G begins at
// 29 and its length byte, after three prefix bytes, is at 32. For a lone plane it is the start of
// the command found instead of the partner. AreaNumbersWithLeadingZeros fails because neither 005
// and 0080 nor 0050 and 080 could come from "%03i%03i", which pads to three characters only.
INSTANTIATE_TEST_SUITE_P(
    Checks, ParseJobCheck,
    testing::Values(
        CheckCase{"EmptyJob", {}, Fault::JobWord, 0,
                  "offset 0: expected the job word 00 00 00 00, found the end of the job"},
        CheckCase{"ShortJobWord", {0, 0}, Fault::JobWord, 2,
                  "offset 2: expected the job word 00 00 00 00, found the end of the job"},
        CheckCase{"WrongJobWord", {0, 0, 1, 0}, Fault::JobWord, 2,
                  "offset 2: expected the job word 00 00 00 00, found 0x01"},
        CheckCase{"PreambleWithoutJobWord", JobBytes().Preamble().bytes, Fault::JobWord, 0,
                  "offset 0: expected the job word 00 00 00 00, found 0x1B"},
        CheckCase{"ByteThatBeginsNoCommand", Card(JobBytes().Raw({0x41})), Fault::UnknownCommand, 12,
                  "offset 12: expected a command (ESC or FF), found 0x41"},
        CheckCase{"UnknownLetterAfterEsc", Card(JobBytes().Raw({0x1B, 'Z'})), Fault::UnknownCommand, 13,
                  "offset 13: unknown command byte 0x5A after ESC"},
        CheckCase{"FixedCommandWithAnotherDigit", JobBytes().Word().Raw({0x1B, 'X', '9'}).bytes,
                  Fault::UnknownCommand, 6, "offset 6: expected '8' after ESC X, found 0x39"},
        CheckCase{"AdjustWithAnotherLetter", Card(JobBytes().Raw({0x1B, '%', 'z'})), Fault::UnknownCommand, 14,
                  "offset 14: expected 'y' or 'x' after ESC %, found 0x7A"},
        CheckCase{"EndOfCardWithAnotherDigit", Card(JobBytes().Raw({0x0C, 0x1B, '3'})), Fault::UnknownCommand,
                  14, "offset 14: expected ESC 2 after FF, found 0x33"},
        CheckCase{"EscAtTheEnd", Card(JobBytes().Raw({0x1B})), Fault::PastEnd, 13,
                  "offset 13: expected a command letter after ESC, found the end of the job"},
        CheckCase{"FormFeedAtTheEnd", Card(JobBytes().Raw({0x0C})), Fault::PastEnd, 13,
                  "offset 13: expected ESC 2 after FF, found the end of the job"},
        CheckCase{"LineWithoutLengthByte", Card(JobBytes().Raw({0x1B, 'Q'})), Fault::PastEnd, 14,
                  "offset 14: expected the length byte of ESC Q, found the end of the job"},
        CheckCase{"LengthRunsPastTheEnd", Card(JobBytes().Raw({0x1B, 'Q', 14, 0, 0, 0, 0, 0})), Fault::PastEnd,
                  14, "offset 14: length 14 of ESC Q runs past the end of the job: 5 bytes remain"},
        CheckCase{"PlaneLengthRunsPastTheEnd", Card(JobBytes().Raw({0x1B, '$', 'G', 2, 0})), Fault::PastEnd, 15,
                  "offset 15: length 2 of ESC $G runs past the end of the job: 1 bytes remain"},
        CheckCase{"FeedWithoutCount", Card(JobBytes().Raw({0x1B, 'J'})), Fault::PastEnd, 14,
                  "offset 14: expected the count of ESC J, found the end of the job"},
        CheckCase{"PlanesDisagreeInLength", Card(JobBytes().Line("G", 13, {1}).Line("$G", 13, {1, 2}).End()),
                  Fault::PlaneLengths, 32, "offset 32: expected length 14 like ESC G at offset 12, found 15"},
        CheckCase{"HighPlaneFollowedByFeed", Card(JobBytes().Line("G", 13, {1}).Feed(1).End()), Fault::LonePlane,
                  29, "offset 29: ESC G at offset 12 has no partner: expected ESC $G, found ESC J"},
        CheckCase{"HighPlaneTwice", Card(JobBytes().Line("G", 0, {1}).Line("G", 0, {1}).End()), Fault::LonePlane,
                  16, "offset 16: ESC G at offset 12 has no partner: expected ESC $G, found ESC G"},
        CheckCase{"LowPlaneBeforeEndOfCard", Card(JobBytes().Line("$G", 0, {1}).End()), Fault::LonePlane, 17,
                  "offset 17: ESC $G at offset 12 has no partner: expected ESC G, found FF ESC 2"},
        CheckCase{"PlaneAtTheEndOfTheJob", Card(JobBytes().Line("G", 0, {1})), Fault::LonePlane, 16,
                  "offset 16: ESC G at offset 12 has no partner: expected ESC $G, found the end of the job"},
        CheckCase{"LineAfterTheEndOfACard", Card(JobBytes().End().Mono(0, {1})), Fault::LineOutsideCard, 15,
                  "offset 15: ESC Q after the end of card 1 (offset 12): expected a card's preamble (ESC c or "
                  "ESC 1) or the end of the job"},
        CheckCase{"FeedBeforeAnyCard", JobBytes().Word().Feed(1).bytes, Fault::LineOutsideCard, 4,
                  "offset 4: ESC J before any card: expected a card's preamble (ESC c or ESC 1)"},
        CheckCase{"LineBeforeTheFixedCommand", JobBytes().Word().Raw({0x1B, 'c', 0x1B, 'i', '2'}).Feed(1).bytes,
                  Fault::MissingPreamble, 9,
                  "offset 9: ESC J of card 1 before its preamble is complete: expected the fixed command (ESC X8)"},
        CheckCase{"EndOfCardWithOnlyAPaperTicket", JobBytes().Word().Raw({0x1B, 'P'}).End().bytes,
                  Fault::MissingPreamble, 6,
                  "offset 6: FF ESC 2 of card 1 before its preamble is complete: expected a card source (ESC c or "
                  "ESC 1), a printhead (ESC i), the fixed command (ESC X8)"},
        CheckCase{"CardWithoutEnd", Card(JobBytes().Mono(0, {1})), Fault::MissingEnd, 16,
                  "offset 16: card 1 (offset 4) has no end: expected FF ESC 2, found the end of the job"},
        CheckCase{"NextPreambleBeforeTheEnd", Card(JobBytes().Feed(3).Raw({0x1B, 'c'})), Fault::MissingEnd, 15,
                  "offset 15: card 1 (offset 4) has no end: expected a line, a feed or FF ESC 2, found ESC c of a "
                  "preamble"},
        CheckCase{"ZeroAfterTheLastCard", Card(JobBytes().End().Raw({0})), Fault::TrailingBytes, 15,
                  "offset 15: bytes after the last card: expected ESC beginning a card's preamble or the end of "
                  "the job, found 0x00"},
        CheckCase{"PrintheadDigitFive", JobBytes().Word().Raw({0x1B, 'i', '5'}).bytes, Fault::PrintheadDigit, 6,
                  "offset 6: expected a printhead digit '1' to '4', found 0x35"},
        CheckCase{"PrintheadDigitZero", JobBytes().Word().Raw({0x1B, 'i', '0'}).bytes, Fault::PrintheadDigit, 6,
                  "offset 6: expected a printhead digit '1' to '4', found 0x30"},
        CheckCase{"PrintheadNumberNotDigit", JobBytes().Word().Raw({0x1B, 'i', 2}).bytes, Fault::PrintheadDigit, 6,
                  "offset 6: expected a printhead digit '1' to '4', found 0x02"},
        CheckCase{"PrintheadDigitMissing", JobBytes().Word().Raw({0x1B, 'i'}).bytes, Fault::PastEnd, 6,
                  "offset 6: expected the printhead digit, found the end of the job"},
        CheckCase{"AreaNumbersTooShort", JobBytes().Word().Raw({0x1B}).Text("d05080").bytes, Fault::BadNumber, 6,
                  "offset 6: expected two numbers of at least 3 characters each after ESC d, found \"05080\""},
        CheckCase{"AreaNumbersWithLeadingZeros", JobBytes().Word().Raw({0x1B}).Text("e0050080").bytes,
                  Fault::BadNumber, 6,
                  "offset 6: expected two numbers of at least 3 characters each after ESC e, found \"0050080\""},
        CheckCase{"AreaNumbersTooLong", JobBytes().Word().Raw({0x1B}).Text("d12345678901234").bytes,
                  Fault::BadNumber, 6, "offset 6: ESC d carries 14 characters of numbers, expected at most 13"},
        CheckCase{"AreaWithoutNumbers", JobBytes().Word().Raw({0x1B, 'd', 0x1B, 'c'}).bytes, Fault::BadNumber, 6,
                  "offset 6: expected two numbers of at least 3 characters each after ESC d, found \"\""},
        CheckCase{"VerticalAdjustTooShort", JobBytes().Word().Raw({0x1B}).Text("%y100").bytes, Fault::BadNumber, 7,
                  "offset 7: expected a number of 4 to 11 characters after ESC %y, found \"100\""},
        CheckCase{"VerticalAdjustLeadingZero", JobBytes().Word().Raw({0x1B}).Text("%y-0100").bytes,
                  Fault::BadNumber, 7,
                  "offset 7: expected a number of 4 to 11 characters after ESC %y, found \"-0100\""},
        CheckCase{"HorizontalAdjustSignInside", JobBytes().Word().Raw({0x1B}).Text("%x1-2").bytes,
                  Fault::BadNumber, 7,
                  "offset 7: expected a number of 2 to 11 characters after ESC %x, found \"1-2\""}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The characters after ESC e and the two numbers they must give.
struct AreaCase {
    const char* text;
    long first;
    long second;
};

class ParseAreaNumbers : public testing::TestWithParam<AreaCase> {};

// The two numbers of "%03i%03i", split by the rule of the reader.
TEST_P(ParseAreaNumbers, SplitsLikeThePrintfThatWroteThem) {
    const AreaCase& c = GetParam();
    // The numbers have no separator or length; the ESC of the following preamble ends them.
    // Placing ESC e ahead of ESC c also shows that a card may begin with a setting and still
    // belongs together with the source that follows.
    const vprint::Job parsed =
        vprint::ParseJob(JobBytes().Word().Raw({0x1B}).Text(std::string("e") + c.text).Preamble().End().bytes);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    EXPECT_EQ(parsed.cards[0].erasingArea, std::pair(c.first, c.second)) << c.text;
}

// Of several possible splits, the one with the shortest first number wins, provided both parts are
// well formed. "1001000" could be 100 and 1000 or 1001 and 000, and reads as 100 and 1000.
// "1000005" cannot be 100 and 0005, since padding stops at three characters, so it reads as 1000
// and 5. "-99999-999999" can only split before its second sign, and its 13 characters are the most
// the reader accepts.
INSTANTIATE_TEST_SUITE_P(Texts, ParseAreaNumbers,
                         testing::Values(AreaCase{"005080", 5, 80}, AreaCase{"000999", 0, 999},
                                         AreaCase{"-05080", -5, 80}, AreaCase{"005-05", 5, -5},
                                         AreaCase{"-99-99", -99, -99}, AreaCase{"-100-100", -100, -100},
                                         AreaCase{"1000005", 1000, 5}, AreaCase{"0051000", 5, 1000},
                                         AreaCase{"1001000", 100, 1000}, AreaCase{"999999999999", 999, 999999999},
                                         AreaCase{"-99999-999999", -99999, -999999}));

// Both texts have the least length allowed, four characters after ESC %y and two after ESC %x. The
// sign counts towards the length, so "-100" is accepted where "100" is too short, and "00" is a
// valid zero.
TEST(ParseJob, AdjustNumbersReadWithTheirSign) {
    const vprint::Job parsed = vprint::ParseJob(
        JobBytes().Word().Preamble().Raw({0x1B}).Text("%y-100").Raw({0x1B}).Text("%x00").End().bytes);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    EXPECT_EQ(parsed.cards[0].verticalAdjust, -100);
    EXPECT_EQ(parsed.cards[0].horizontalAdjust, 0);
}

// A check that fails keeps the cards before it whole, and the card it fell in with the
// lines it had.
TEST(ParseJob, ErrorKeepsTheCardsReadBeforeIt) {
    JobBytes job;
    job.Word().Preamble().Mono(0, {0xFF}).End().Preamble().Feed(2).Mono(0, {0x0F}).Mono(0, {0x01}).Raw({0x1B, 'Z'});
    const vprint::Job parsed = vprint::ParseJob(job.bytes);
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->fault, Fault::UnknownCommand);
    // The unfinished card is in the list too, told from a whole one only by its ended flag, so
    // code that walks the cards must check that flag if it needs complete ones.
    ASSERT_EQ(parsed.cards.size(), 2u);
    EXPECT_TRUE(parsed.cards[0].ended);
    ASSERT_EQ(parsed.cards[0].lines.size(), 1u);
    EXPECT_FALSE(parsed.cards[1].ended);
    ASSERT_EQ(parsed.cards[1].lines.size(), 2u);
    EXPECT_EQ(parsed.cards[1].lines[1].position, 3u);
    EXPECT_EQ(parsed.cards[1].finalPosition, 4u);
}

// Reading card by card hands on the very cards and commands a whole read gives, with the
// same error, also for cards after an error's place (trailing bytes), for a card cut by an
// error and for a line after the last card's end, whose message names that card.
TEST(StreamJob, HandsOnTheCardsAndCommandsOfTheWholeReadOneAtATime) {
    // In order: no card at all, two whole cards, a second card cut off by an unknown command,
    // three whole cards with a stray line behind them, and one card followed by a byte that begins
    // no command.
    const Bytes cases[] = {
        JobBytes().Word().bytes,
        JobBytes().Word().Preamble().Mono(0, {0xFF}).End().Preamble().Grey(1, {0xF0}, {0x0F}).Feed(3).End().bytes,
        JobBytes().Word().Preamble().Mono(0, {0xFF}).End().Preamble().Feed(2).Mono(0, {0x0F}).Raw({0x1B, 'Z'}).bytes,
        JobBytes().Word().Preamble().End().Preamble().End().Preamble().End().Mono(0, {0x80}).bytes,
        JobBytes().Word().Preamble().End().Raw({0x41}).bytes,
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        // The whole read is the reference, so this test shows only that both ways agree; whether
        // the values are right is for the tests above.
        const vprint::Job whole = vprint::ParseJob(bytes);
        std::vector<vprint::Command> commands;
        // Counts the cards handed on so far, and is also the index of the next expected card in
        // the whole read.
        std::size_t next = 0;
        const vprint::Job streamed =
            vprint::StreamJob(bytes, [&](const vprint::Card& card, int number, std::span<const vprint::Command> some) {
                // ASSERT leaves only the handler, not the test, so reading goes on after a failure
                // here. It keeps a surplus card from indexing past the end.
                ASSERT_LT(next, whole.cards.size());
                const vprint::Card& expected = whole.cards[next++];
                // next has just been raised, so it equals the card's number counted from 1.
                EXPECT_EQ(number, static_cast<int>(next));
                EXPECT_EQ(card.offset, expected.offset);
                EXPECT_EQ(card.ended, expected.ended);
                EXPECT_EQ(card.finalPosition, expected.finalPosition);
                ASSERT_EQ(card.lines.size(), expected.lines.size());
                for (std::size_t k = 0; k < card.lines.size(); ++k) {
                    EXPECT_EQ(card.lines[k].position, expected.lines[k].position);
                    EXPECT_EQ(card.lines[k].levels, expected.lines[k].levels);
                }
                // The span is only a view, so its commands are copied out during the call instead
                // of being kept by reference.
                commands.insert(commands.end(), some.begin(), some.end());
            });
        // Catches a stream that hands on too few cards, which the checks inside the handler cannot
        // notice.
        EXPECT_EQ(next, whole.cards.size());
        EXPECT_TRUE(streamed.cards.empty()) << "the cards were let go";
        // Commands that went with no card remain in the returned job and are added last. As order
        // counts in the comparison below, the first span has to bring the job word along; in a job
        // without cards it is found here instead.
        commands.insert(commands.end(), streamed.commands.begin(), streamed.commands.end());
        EXPECT_EQ(Kinds(vprint::Job{commands, {}, {}}), Kinds(whole));
        // Both must agree on having an error before the messages are compared, since the check of
        // whole.error alone would not protect the dereference of streamed.error.
        ASSERT_EQ(streamed.error.has_value(), whole.error.has_value());
        if (whole.error) {
            EXPECT_EQ(streamed.error->message, whole.error->message);
        }
        // The count includes a card cut off by an error, as the list of the whole read does: the
        // third job counts two.
        EXPECT_EQ(vprint::CountCards(bytes), static_cast<int>(whole.cards.size()));
    }
}

}  // namespace
