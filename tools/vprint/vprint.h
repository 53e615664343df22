// vprint.h — the virtual printer: the card printer's side of its command language.
//
// It reads a job the way the printer does and checks it strictly, renders each card into
// a bitmap of levels per dot, and writes the cards as PNG files (one per card, or all on
// one contact sheet). It is written from the printer's point of view, independently of
// the driver's stream code, so that the two can check each other.
//
// The printer model:
// - A job begins with the job word 00 00 00 00; then come the cards, one after another.
// - A card opens with its preamble: card source (ESC c card tray, ESC 1 other source),
//   printhead ESC i and a digit byte '1'..'4', the fixed command ESC X8, paper ticket
//   ESC P, printing area ESC d and erasing area ESC e (two numbers each), and the adjust
//   commands ESC %y and ESC %x (one number each). Card source, printhead and the fixed
//   command must all have come before the card's first line, feed or end; the others are
//   optional. Preamble commands may repeat (the last one counts) and come in any order.
// - Then the card's lines, at a line position that starts at 0 on every card:
//     ESC J n     advances the position by n;
//     ESC Q L ..  L bytes: one black-and-white line at the position, then advances by 1;
//     ESC G L ..  the high bit plane and ESC $G L .. the low bit plane of one four-level
//                 line at the position (either order, one right after the other, equal
//                 lengths); no advance. Level = high * 2 + low, 0 white ... 3 black.
//   Dot 0 of a line is bit 7 of the line's first byte; the zero bytes that lead a line are
//   dots like all the others (white ones).
// - FF ESC 2 (0C 1B 32) ends the card. After it only another card's preamble or the end
//   of the job may follow.
//
// Numbers: the text of a number is the longest run of '-' and '0'..'9' after the command
// letters (the next command always starts with ESC or FF). ESC %y carries one signed
// number of at least 4 characters, ESC %x one of at least 2 (sign included, as printf's
// "%04i"/"%02i" writes them). ESC d and ESC e carry two numbers written "%03i%03i", each of
// at least 3 characters with its sign ("-05" is -5), 13 characters together at most.
// Where the text splits in more than one way, the split is chosen thus: a '-' after the
// first character always begins the second number; otherwise the first number is taken
// as short as it can be (3 characters, then 4 ...) such that both parts are numbers as
// "%03i" writes them: no zero leads a number longer than 3 characters ("1000005" is 1000
// and 5, "005080" is 5 and 80). Only numbers above 999 or below -99 can be ambiguous at
// all: "1001000" reads as 100 and 1000, never as 1001 and 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vprint {

// What the driver's printhead lays out; used only to turn the printer's frame back into
// the page (RenderPage), never to read a job.
inline constexpr int kCardShortSideDots = 560;   // dots of a page line across the card
inline constexpr int kCardLongSideLines = 982;   // lines of a page along the card
inline constexpr int kLineLeadBytes = 13;        // zero bytes before every line's data
inline constexpr int kMonoLandscapeLeadBytes = 12;
inline constexpr int kInitialFeed = 24;          // lines fed before the page's first line
inline constexpr int kDotsPerInchShortSide = 296;
inline constexpr int kLinesPerInchLongSide = 312;

// Longest text of the two area numbers together (the whole command is at most 15 bytes).
inline constexpr std::size_t kMaxAreaNumbers = 13;
// Longest text of an adjust number (a 32-bit value with its sign).
inline constexpr std::size_t kMaxAdjustNumber = 11;
// Line positions from this one on are not drawn (a card has about a thousand lines).
inline constexpr std::uint64_t kMaxRenderLines = 4096;

enum class CommandKind {
    JobWord,          // 00 00 00 00
    CardTray,         // ESC c
    OtherSource,      // ESC 1
    Printhead,        // ESC i and the digit; value = 1..4
    Fixed,            // ESC X8
    PaperTicket,      // ESC P
    PrintingArea,     // ESC d; value, value2
    ErasingArea,      // ESC e; value, value2
    VerticalAdjust,   // ESC %y; value
    HorizontalAdjust, // ESC %x; value
    Feed,             // ESC J n; value = n
    MonoLine,         // ESC Q L; length, lead
    HighPlane,        // ESC G L; length, lead
    LowPlane,         // ESC $G L; length, lead
    EndOfCard,        // FF ESC 2
};

// One command as it stands in the job.
struct Command {
    CommandKind kind;
    std::size_t offset = 0;      // of its first byte
    std::size_t size = 0;        // all its bytes, a line's data included
    long value = 0;
    long value2 = 0;
    std::size_t length = 0;      // line commands: the length byte L (bytes of data that follow)
    std::size_t lead = 0;        // line commands: zero bytes that lead those L bytes
    std::uint64_t position = 0;  // line position when the command came
    int card = 0;                // 1-based card number; 0 for the job word
};

// A printed line: its position and one level per dot (8 dots per byte of the line).
struct Line {
    std::uint64_t position = 0;
    bool grey = false;
    std::size_t offset = 0;  // of ESC Q, or of the first of the two planes
    std::vector<std::uint8_t> levels;
};

enum class CardSource { None, CardTray, Other };

struct Card {
    std::size_t offset = 0;         // of its first command
    bool ended = false;             // FF ESC 2 came
    std::size_t endOffset = 0;      // one past FF ESC 2 (when ended)
    std::size_t firstCommand = 0;   // its commands are Job::commands[firstCommand, lastCommand)
    std::size_t lastCommand = 0;
    CardSource source = CardSource::None;
    int printhead = 0;              // 1..4; 0 when not selected
    bool fixed = false;
    bool paperTicket = false;
    std::optional<std::pair<long, long>> printingArea;
    std::optional<std::pair<long, long>> erasingArea;
    std::optional<long> verticalAdjust;
    std::optional<long> horizontalAdjust;
    std::vector<Line> lines;
    std::uint64_t finalPosition = 0;  // line position at the end of the card
};

// The first check that failed.
enum class Fault {
    JobWord,          // missing or wrong job word
    UnknownCommand,   // a byte that begins no command, or an unknown byte after ESC
    PastEnd,          // a command, its length byte or its data runs past the end of the job
    PlaneLengths,     // the two planes of a line differ in length
    LonePlane,        // a plane without its partner
    LineOutsideCard,  // a line, feed or end after the end of a card (or before the first)
    MissingPreamble,  // a card's line before its card source, printhead or fixed command
    MissingEnd,       // a card without FF ESC 2
    TrailingBytes,    // bytes after the last card that begin no card
    PrintheadDigit,   // a printhead digit other than '1'..'4'
    BadNumber,        // a number of an area or adjust command that does not read
};

struct ParseError {
    Fault fault;
    std::size_t offset = 0;  // the byte where something else was expected
    std::string message;     // "offset N: " and what was expected there and what was found
};

// A job as far as it could be read. On an error the cards before it are kept whole; the
// card the error fell in is kept too (ended false) with the lines it had so far.
struct Job {
    std::vector<Command> commands;
    std::vector<Card> cards;
    std::optional<ParseError> error;
};

// Reads and checks a job; never fails otherwise, whatever the bytes.
Job ParseJob(std::span<const std::uint8_t> bytes);

// Receives each card as it closes (at FF ESC 2, where a check failed, or at the end of the
// job), with its number and the commands read since the card before (the job word too,
// for the first card).
using CardSink = std::function<void(const Card& card, int number, std::span<const Command> commands)>;
// Reads and checks a job as ParseJob does, handing each card to the sink as soon as it
// closes and letting it go, so that memory stays within one card whatever the job holds.
// The job returned holds no cards, the commands after the last card handed on, and the
// error.
Job StreamJob(std::span<const std::uint8_t> bytes, const CardSink& sink);

// One line per command: offset (decimal), the command's bytes by name, its meaning and
// arguments; for a line command its position, length L, lead (the zero bytes that begin
// its data) and data size (L minus the lead). Each card's commands follow a line
// "# card N". A check that failed ends the listing with "<offset>  error: <what>".
std::string DumpJob(const Job& job);
// The rows of DumpJob for some of a job's commands; `card` is the card of the row before
// them (0 at the start of the job) and is left at that of their last row.
std::string DumpCommands(std::span<const Command> commands, int* card);
// The last row of DumpJob for a check that failed.
std::string DumpError(const ParseError& error);
// The command's bytes by name: "ESC Q", "FF ESC 2", "00 00 00 00".
const char* CommandName(CommandKind kind);

// Levels per dot, row by row (x across, y down), with each axis' resolution.
struct Bitmap {
    int width = 0;
    int height = 0;
    int dpiX = kDotsPerInchShortSide;
    int dpiY = kLinesPerInchLongSide;
    bool clipped = false;  // some ink lay outside the picture and was not drawn
    std::vector<std::uint8_t> levels;

    std::uint8_t At(int x, int y) const { return levels[static_cast<std::size_t>(y) * width + x]; }
};

// The printer's frame of one card, whatever the card holds: a line's lead and the card's
// dots across, and the feed before the page and the page's lines along.
inline constexpr int kFrameDots = 8 * kLineLeadBytes + kCardShortSideDots;
inline constexpr int kFrameLines = kInitialFeed + kCardLongSideLines;

// The card in the printer's frame: x = dot of a line (1/296 inch), y = line position
// (1/312 inch). Width = the widest line's dots, height = the furthest position reached
// (lines, and feeds too). Lines printed at the same position combine to the darker level.
// Positions from kMaxRenderLines on are left out (clipped).
Bitmap RenderCard(const Card& card);
// The card in the printer's frame as RenderCard draws it, at the frame's fixed size
// (kFrameDots x kFrameLines); ink beyond it is left out (clipped). A portrait page stands
// upright in it; a landscape page lies turned a quarter, its top at the frame's left.
Bitmap RenderFrame(const Card& card);

enum class Orientation { Portrait, Landscape };

// How the driver laid the page out, to turn the printer's frame back into the page.
struct PageLayout {
    Orientation orientation = Orientation::Portrait;
    // Zero bytes before each line's dots; -1: 13, and 12 for black-and-white lines in
    // landscape, as the driver sends them.
    int leadBytes = -1;
    int initialFeed = kInitialFeed;
};

// The card turned back into the page in its stored row order. Portrait (560 x 982): page
// row y is line position y + initialFeed and pixel x is dot x + 8 * lead. Landscape
// (982 x 560): page column x is line position x + initialFeed and pixel y is dot
// 8 * lead + 559 - y. Dots outside the page are left out (clipped when they hold ink).
Bitmap RenderPage(const Card& card, const PageLayout& layout);

// An 8-bit picture, grey (1 channel) or RGB (3), row by row.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> pixels;
};

// Grey picture of a bitmap (levels 0..3 as 255, 170, 85, 0) at its true proportions: the
// axis of the lower resolution is stretched to the other's by repeating pixels (nearest
// neighbour), so that every pixel stands for a square of 1/312 inch. An empty bitmap
// becomes one white pixel.
Image ToImage(const Bitmap& bitmap);
// Cards on one contact sheet at most; a job of more cards gets several sheets.
inline constexpr int kSheetCards = 20;
// All pictures on one RGB sheet, four to a row, each in a cell as large as the largest,
// with a gap of kSheetGap pixels of background around them.
inline constexpr int kSheetGap = 16;
inline constexpr int kSheetColumns = 4;
Image ContactSheet(const std::vector<Image>& images);
// Writes the picture as a PNG file (WriteOutputFile); false with the reason in *error.
bool WritePng(const Image& image, const std::string& path, std::string* error);

// Whether a file may be written at `path`: its folder exists and is not /dev or under it,
// and the path is not there or is a regular file. False with the reason.
bool CheckOutputFile(const std::string& path, std::string* error);
// Writes the bytes to a new file beside `path` and renames it over `path`, so that the
// path holds its old file or the whole new one; refused as CheckOutputFile says.
bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

// The file name of card `card` (1-based) of `cardCount`: the pattern's first "%d" becomes
// the number; a pattern without "%d" names the only card as it is, and when there are
// more cards each gets "-N" before the extension ("out.png" → "out-1.png", "out-2.png").
std::string CardFileName(const std::string& pattern, int card, int cardCount);

struct ViewOptions {
    bool page = false;  // the page view (RenderPage) rather than the printer's frame
    PageLayout layout;
};

struct PreviewResult {
    std::optional<ParseError> error;     // the job's first failed check
    std::vector<std::string> written;    // files written, in card order
    std::vector<std::string> problems;   // files that could not be written, with the reason
    bool Ok() const { return !error && problems.empty(); }
};

// The picture of one card under the options, of the same size for every card: the page
// (RenderPage) or the printer's frame (RenderFrame). `clipped`, when given, tells whether
// ink was left out.
Image CardImage(const Card& card, const ViewOptions& options, bool* clipped = nullptr);

// The number of cards a job holds (whole or not), read card by card.
int CountCards(std::span<const std::uint8_t> job);

// For `quorl print --preview FILE` and `quorl view`: reads the job, renders every card it
// could read (also when a check failed) and writes card k to CardFileName(pattern, k, n).
// Nothing is printed; the caller reports result.error and result.problems.
PreviewResult WritePreview(std::span<const std::uint8_t> job, const std::string& pattern,
                           const ViewOptions& options = {});

}  // namespace vprint
