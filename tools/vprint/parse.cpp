// parse.cpp — reads a job the way the printer does and checks every byte of it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "vprint.h"

namespace vprint {
namespace {

// Parses a print job into commands and cards of dot lines, and stops at the first fault with its
// offset and a message. Parser::Run checks the job word, then calls ReadCommand repeatedly: the
// letters are decoded, the command's place is checked, its arguments are read, and only then is it
// recorded and pos_ moved on. The open card, the paper position and a plane waiting for its
// partner are carried from one command to the next. ParseJob keeps every card read, while
// StreamJob passes each one to a sink and drops its contents.
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::size_t kJobWordSize = 4;
constexpr std::size_t kAreaNumberWidth = 3;      // "%03i"
constexpr std::size_t kVerticalAdjustWidth = 4;  // "%04i"
constexpr std::size_t kHorizontalAdjustWidth = 2;  // "%02i"

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string At(std::size_t offset) { return "offset " + std::to_string(offset); }

// The first of these outside a card opens one. They may repeat or come in any order until the
// card's first line or feed; after that CheckPlace refuses them.
bool IsPreamble(CommandKind kind) {
    switch (kind) {
        case CommandKind::CardTray:
        case CommandKind::OtherSource:
        case CommandKind::Printhead:
        case CommandKind::Fixed:
        case CommandKind::PaperTicket:
        case CommandKind::PrintingArea:
        case CommandKind::ErasingArea:
        case CommandKind::VerticalAdjust:
        case CommandKind::HorizontalAdjust:
            return true;
        default:
            return false;
    }
}

bool IsPlane(CommandKind kind) { return kind == CommandKind::HighPlane || kind == CommandKind::LowPlane; }

// Takes the plane that is waiting and names the one that is missing: a lone ESC G needs ESC $G.
const char* Partner(CommandKind plane) { return plane == CommandKind::HighPlane ? "ESC $G" : "ESC G"; }

// Reads a number as printf's "%0<width>i" writes it: an optional '-' and digits, at
// least `width` characters with the sign, and no zero leading a longer one.
bool ReadNumber(std::string_view text, std::size_t width, long* value) {
    if (text.size() < width) return false;
    // Index of the first digit, which is 1 after a minus sign. A second '-' further on fails the
    // digit test.
    std::size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    // Padding is allowed only up to the width: at width 3, "012" and "1234" pass but "0123" does
    // not.
    if (text.size() > width && text[digits] == '0') return false;
    // The callers cap the length with kMaxAreaNumbers or kMaxAdjustNumber, and the sum relies on
    // that to fit a long.
    long result = 0;
    for (std::size_t i = digits; i < text.size(); ++i) result = result * 10 + (text[i] - '0');
    *value = digits == 1 ? -result : result;
    return true;
}

// Splits the text of an area command into its two numbers (the rule is in vprint.h).
bool ReadAreaNumbers(std::string_view text, long* first, long* second) {
    // The search starts at 1 so that a minus on the first number is not taken for the start of the
    // second: "-12-34" splits into -12 and -34.
    std::size_t sign = text.find('-', 1);
    if (sign != std::string_view::npos) {
        return ReadNumber(text.substr(0, sign), kAreaNumberWidth, first) &&
               ReadNumber(text.substr(sign), kAreaNumberWidth, second);
    }
    // Without an inner minus the shortest valid first number wins. "1000200" is tried as "100" and
    // "0200", which fails on the leading zero, then as "1000" and "200", which passes.
    for (std::size_t split = kAreaNumberWidth; split + kAreaNumberWidth <= text.size(); ++split) {
        if (ReadNumber(text.substr(0, split), kAreaNumberWidth, first) &&
            ReadNumber(text.substr(split), kAreaNumberWidth, second))
            return true;
    }
    return false;
}

// Holds the state of one pass over a job. Run moves the result out, so a Parser serves for a
// single run. The bytes and the sink are borrowed and must stay alive until Run returns.
class Parser {
public:
    // With a sink, each card is handed on as it closes and then let go (StreamJob).
    Parser(std::span<const std::uint8_t> bytes, const CardSink* sink) : bytes_(bytes), sink_(sink) {}

    Job Run() {
        if (ReadJobWord()) {
            while (pos_ < bytes_.size() && ReadCommand()) {
            }
            // A card still open here was cut short by a fault or by the end of the job; it still
            // gets the position it reached.
            if (inCard_) job_.cards.back().finalPosition = position_;
            // Skipped after a fault, since Fail would overwrite the first error with a later one.
            if (!job_.error) CheckEndOfJob();
            // The unfinished card goes to the sink too. This follows CheckEndOfJob, which still
            // needs the commands that HandOn clears.
            if (inCard_) HandOn();
        }
        // HandOn leaves the latest card behind for messages; a streamed job returns without it.
        if (sink_ != nullptr) job_.cards.clear();
        return std::move(job_);
    }

private:
    // Returns false so that a check can record its fault and leave in one statement.
    bool Fail(Fault fault, std::size_t offset, std::string message) {
        job_.error = ParseError{fault, offset, std::move(message)};
        return false;
    }

    // Gives 0 at or beyond the end, where the unsigned subtraction could wrap round.
    std::size_t Remaining(std::size_t from) const { return from < bytes_.size() ? bytes_.size() - from : 0; }

    // The pointer goes into job_.cards, so it must not be used after BeginCard or HandOn has
    // changed that vector.
    Card* OpenCard() { return inCard_ ? &job_.cards.back() : nullptr; }

    // The number of the latest card, counting those already handed on.
    std::size_t CardNumber() const { return handedOn_ + job_.cards.size(); }

    // Gives the card that just closed to the sink with the commands since the card before,
    // then keeps only what later checks name: the card's place, not its lines or commands.
    void HandOn() {
        // Without a sink the cards and commands stay in job_ for the caller.
        if (sink_ == nullptr) return;
        Card& card = job_.cards.back();
        (*sink_)(card, static_cast<int>(CardNumber()), job_.commands);
        // Indices start again from 0 for the next card. No waiting plane is lost when a card ends
        // normally, because CheckPlace refuses the end command while one is pending.
        job_.commands.clear();
        card.lines = {};
        // Both were indices into the list just cleared.
        card.firstCommand = card.lastCommand = 0;
        // Keeps CardNumber unchanged across the erase: at the second card, 0 handed on plus 2 held
        // becomes 1 handed on plus 1 held.
        handedOn_ += job_.cards.size() - 1;
        job_.cards.erase(job_.cards.begin(), job_.cards.end() - 1);
    }

    bool ReadJobWord() {
        // The fault names the exact byte: 00 00 1B fails at offset 2, and an empty job fails at
        // offset 0.
        for (std::size_t i = 0; i < kJobWordSize; ++i) {
            if (i >= bytes_.size())
                return Fail(Fault::JobWord, i,
                            At(i) + ": expected the job word 00 00 00 00, found the end of the job");
            if (bytes_[i] != 0)
                return Fail(Fault::JobWord, i,
                            At(i) + ": expected the job word 00 00 00 00, found " + Hex(bytes_[i]));
        }
        // The job word takes index 0, so the first card's commands start at index 1.
        job_.commands.push_back(Command{CommandKind::JobWord, 0, kJobWordSize});
        pos_ = kJobWordSize;
        return true;
    }

    // Decodes the command letters at pos_: its kind and how many bytes they take.
    bool ReadKind(CommandKind* kind, std::size_t* size) {
        // Run has checked that one byte exists at pos_; every further byte is tested before it is
        // read. pos_ itself does not move here.
        const std::size_t start = pos_;
        const std::uint8_t first = bytes_[start];
        if (first == kFormFeed) {
            const char* expected = "ESC 2 after FF";
            for (std::size_t i = 1; i < 3; ++i) {
                if (start + i >= bytes_.size())
                    return Fail(Fault::PastEnd, start + i,
                                At(start + i) + ": expected " + expected + ", found the end of the job");
                // The offset is that of the first byte that differs, so FF ESC 3 is reported at
                // its third byte.
                if (bytes_[start + i] != (i == 1 ? kEsc : '2'))
                    return Fail(Fault::UnknownCommand, start + i,
                                At(start + i) + ": expected " + expected + ", found " + Hex(bytes_[start + i]));
            }
            *kind = CommandKind::EndOfCard;
            *size = 3;
            return true;
        }
        if (first != kEsc) {
            // The same stray byte is a different fault by place: after a closed card it is
            // trailing data, elsewhere it is an unknown command.
            if (!inCard_ && !job_.cards.empty())
                return Fail(Fault::TrailingBytes, start,
                            At(start) + ": bytes after the last card: expected ESC beginning a card's preamble "
                                        "or the end of the job, found " + Hex(first));
            return Fail(Fault::UnknownCommand, start,
                        At(start) + ": expected a command (ESC or FF), found " + Hex(first));
        }
        if (start + 1 >= bytes_.size())
            return Fail(Fault::PastEnd, start + 1,
                        At(start + 1) + ": expected a command letter after ESC, found the end of the job");
        const std::uint8_t letter = bytes_[start + 1];
        *size = 2;
        switch (letter) {
            case 'c': *kind = CommandKind::CardTray; return true;
            case '1': *kind = CommandKind::OtherSource; return true;
            case 'i': *kind = CommandKind::Printhead; return true;
            case 'P': *kind = CommandKind::PaperTicket; return true;
            case 'd': *kind = CommandKind::PrintingArea; return true;
            case 'e': *kind = CommandKind::ErasingArea; return true;
            case 'J': *kind = CommandKind::Feed; return true;
            case 'Q': *kind = CommandKind::MonoLine; return true;
            case 'G': *kind = CommandKind::HighPlane; return true;
            // These three letters do not settle the command alone; a third byte is needed, and
            // size becomes 3.
            case 'X': return ReadSecondLetter("8", kind, size);
            case '%': return ReadSecondLetter("yx", kind, size);
            case '$': return ReadSecondLetter("G", kind, size);
            default:
                return Fail(Fault::UnknownCommand, start + 1,
                            At(start + 1) + ": unknown command byte " + Hex(letter) + " after ESC");
        }
    }

    // The third byte of ESC X8, ESC %y, ESC %x and ESC $G.
    bool ReadSecondLetter(std::string_view allowed, CommandKind* kind, std::size_t* size) {
        // ReadKind has already tested the byte at pos_ + 1, so only this third one can lie past
        // the end.
        const std::size_t at = pos_ + 2;
        const char letter = static_cast<char>(bytes_[pos_ + 1]);
        // Built before the checks because both faults use it; for ESC % it reads "expected 'y' or
        // 'x' after ESC %".
        std::string expected = "expected ";
        for (std::size_t i = 0; i < allowed.size(); ++i)
            expected += std::string(i ? " or '" : "'") + allowed[i] + "'";
        expected += std::string(" after ESC ") + letter;
        if (at >= bytes_.size()) return Fail(Fault::PastEnd, at, At(at) + ": " + expected + ", found the end of the job");
        const std::uint8_t second = bytes_[at];
        if (allowed.find(static_cast<char>(second)) == std::string_view::npos)
            return Fail(Fault::UnknownCommand, at, At(at) + ": " + expected + ", found " + Hex(second));
        switch (letter) {
            case 'X': *kind = CommandKind::Fixed; break;
            case '%': *kind = second == 'y' ? CommandKind::VerticalAdjust : CommandKind::HorizontalAdjust; break;
            // Only '$' gets here, and its one allowed letter is G.
            default: *kind = CommandKind::LowPlane; break;
        }
        *size = 3;
        return true;
    }

    // Whether the command may come where it stands, before its arguments are read.
    bool CheckPlace(CommandKind kind) {
        const std::size_t at = pos_;
        const std::string name = CommandName(kind);
        Card* card = OpenCard();
        // This comes before the other rules because a waiting plane permits nothing but the
        // opposite plane next, in either order. A feed, a preamble command, the end of the card or
        // a second plane of the same kind is refused.
        if (pendingPlane_ != 0 && !(IsPlane(kind) && kind != pendingKind_)) {
            const Command& lone = job_.commands[pendingPlane_ - 1];
            return Fail(Fault::LonePlane, at,
                        At(at) + ": " + CommandName(lone.kind) + " at offset " + std::to_string(lone.offset) +
                            " has no partner: expected " + Partner(lone.kind) + ", found " + name);
        }
        if (IsPreamble(kind)) {
            // A preamble command after lines have begun means that the previous card was never
            // closed, so the fault is the missing end and not the command itself.
            if (card != nullptr && linesBegun_)
                return Fail(Fault::MissingEnd, at,
                            At(at) + ": card " + std::to_string(CardNumber()) + " (offset " +
                                std::to_string(card->offset) + ") has no end: expected a line, a feed or FF ESC 2, found " +
                                name + " of a preamble");
            return true;
        }
        if (card == nullptr) {
            // Two messages for a command outside a card: one when no card has been seen, one
            // naming the card that has already ended.
            if (job_.cards.empty())
                return Fail(Fault::LineOutsideCard, at,
                            At(at) + ": " + name + " before any card: expected a card's preamble (ESC c or ESC 1)");
            // HandOn keeps this card in streaming too, so its offset can be named. endOffset lies
            // just past the three bytes of FF ESC 2, and taking 3 away points at the FF.
            const Card& last = job_.cards.back();
            return Fail(Fault::LineOutsideCard, at,
                        At(at) + ": " + name + " after the end of card " + std::to_string(CardNumber()) +
                            " (offset " + std::to_string(last.endOffset - 3) +
                            "): expected a card's preamble (ESC c or ESC 1) or the end of the job");
        }
        std::string missing;
        // Gathers all missing parts, so one message lists them together.
        auto need = [&missing](bool present, const char* what) {
            if (present) return;
            missing += missing.empty() ? "" : ", ";
            missing += what;
        };
        // Source, printhead and ESC X8 are required; areas, adjustments and ESC P are not. The end
        // command is tested as well, so a card may have no lines but not an incomplete preamble.
        need(card->source != CardSource::None, "a card source (ESC c or ESC 1)");
        need(card->printhead != 0, "a printhead (ESC i)");
        need(card->fixed, "the fixed command (ESC X8)");
        if (!missing.empty())
            return Fail(Fault::MissingPreamble, at,
                        At(at) + ": " + name + " of card " + std::to_string(CardNumber()) +
                            " before its preamble is complete: expected " + missing);
        return true;
    }

    // The longest run of '-' and digits from `from` on.
    std::string_view NumberText(std::size_t from) const {
        // Takes everything that looks numeric without judging it; a following command begins with
        // ESC or FF, which ends the run. The view points into bytes_ and can be empty.
        std::size_t end = from;
        while (end < bytes_.size() && (bytes_[end] == '-' || (bytes_[end] >= '0' && bytes_[end] <= '9'))) ++end;
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + from, end - from);
    }

    // Reads one command at pos_. On a fault it returns false without recording the command or
    // moving pos_, though a card opened by that command stays open and Run still deals with it.
    bool ReadCommand() {
        CommandKind kind;
        std::size_t size;
        if (!ReadKind(&kind, &size) || !CheckPlace(kind)) return false;
        // Must come before the reference below is taken, since adding a card can move the vector's
        // elements. For other commands CheckPlace has made sure that a card is open.
        if (IsPreamble(kind) && !inCard_) BeginCard();
        Card& card = job_.cards.back();
        Command command{kind, pos_, size};
        command.card = static_cast<int>(CardNumber());
        // The position before the command acts, so a feed records where it started.
        command.position = position_;
        const std::size_t args = pos_ + size;
        switch (kind) {
            case CommandKind::CardTray: card.source = CardSource::CardTray; break;
            case CommandKind::OtherSource: card.source = CardSource::Other; break;
            case CommandKind::Fixed: card.fixed = true; break;
            case CommandKind::PaperTicket: card.paperTicket = true; break;
            case CommandKind::Printhead: {
                if (args >= bytes_.size())
                    return Fail(Fault::PastEnd, args, At(args) + ": expected the printhead digit, found the end of the job");
                const std::uint8_t digit = bytes_[args];
                // Valid digits start at 1, which leaves 0 free to mean that no printhead was
                // chosen; CheckPlace relies on that.
                if (digit < '1' || digit > '4')
                    return Fail(Fault::PrintheadDigit, args,
                                At(args) + ": expected a printhead digit '1' to '4', found " + Hex(digit));
                command.value = digit - '0';
                command.size += 1;
                card.printhead = static_cast<int>(command.value);
                break;
            }
            case CommandKind::PrintingArea:
            case CommandKind::ErasingArea: {
                const std::string_view text = NumberText(args);
                // Tested before the text is converted, which keeps the numbers within bounds.
                if (text.size() > kMaxAreaNumbers)
                    return Fail(Fault::BadNumber, args,
                                At(args) + ": " + CommandName(kind) + " carries " + std::to_string(text.size()) +
                                    " characters of numbers, expected at most " + std::to_string(kMaxAreaNumbers));
                if (!ReadAreaNumbers(text, &command.value, &command.value2))
                    return Fail(Fault::BadNumber, args,
                                At(args) + ": expected two numbers of at least 3 characters each after " +
                                    CommandName(kind) + ", found \"" + std::string(text) + "\"");
                command.size += text.size();
                (kind == CommandKind::PrintingArea ? card.printingArea : card.erasingArea) =
                    std::pair(command.value, command.value2);
                break;
            }
            case CommandKind::VerticalAdjust:
            case CommandKind::HorizontalAdjust: {
                const std::string_view text = NumberText(args);
                const bool vertical = kind == CommandKind::VerticalAdjust;
                const std::size_t width = vertical ? kVerticalAdjustWidth : kHorizontalAdjustWidth;
                // The width includes the sign: ESC %y accepts "-012" as -12, and ESC %x accepts
                // "05" as 5.
                if (text.size() > kMaxAdjustNumber || !ReadNumber(text, width, &command.value))
                    return Fail(Fault::BadNumber, args,
                                At(args) + ": expected a number of " + std::to_string(width) + " to " +
                                    std::to_string(kMaxAdjustNumber) + " characters after " + CommandName(kind) +
                                    ", found \"" + std::string(text) + "\"");
                command.size += text.size();
                (vertical ? card.verticalAdjust : card.horizontalAdjust) = command.value;
                break;
            }
            case CommandKind::Feed:
                if (args >= bytes_.size())
                    return Fail(Fault::PastEnd, args, At(args) + ": expected the count of ESC J, found the end of the job");
                // The count is a raw byte, 0 to 255, not digits. A feed of 0 is accepted and still
                // ends the preamble.
                command.value = bytes_[args];
                command.size += 1;
                position_ += command.value;
                linesBegun_ = true;
                break;
            case CommandKind::MonoLine:
            case CommandKind::HighPlane:
            case CommandKind::LowPlane:
                if (!ReadLine(&command)) return false;
                linesBegun_ = true;
                break;
            case CommandKind::EndOfCard:
                linesBegun_ = true;
                break;
            // ReadKind does not produce this kind; Run reads the job word before the first
            // command.
            case CommandKind::JobWord:
                break;
        }
        // Added before the planes are paired below, because growing the vector could invalidate a
        // reference to the waiting partner.
        job_.commands.push_back(command);
        // One past the card's latest command, so firstCommand to lastCommand is a half-open range.
        card.lastCommand = job_.commands.size();
        pos_ = command.offset + command.size;
        if (kind == CommandKind::MonoLine) AddLine(command, nullptr);
        if (IsPlane(kind)) {
            // The first plane only waits; nothing is printed until its partner arrives.
            if (pendingPlane_ == 0) {
                pendingPlane_ = job_.commands.size();
                pendingKind_ = kind;
            } else {
                const Command& partner = job_.commands[pendingPlane_ - 1];
                // Planes may arrive in either order, but AddLine needs the high one first.
                AddLine(kind == CommandKind::HighPlane ? command : partner,
                        kind == CommandKind::HighPlane ? &partner : &command);
                pendingPlane_ = 0;
            }
        }
        if (kind == CommandKind::EndOfCard) {
            card.ended = true;
            card.endOffset = pos_;
            card.finalPosition = position_;
            inCard_ = false;
            // Last, because erasing from job_.cards invalidates the card reference.
            HandOn();
        }
        return true;
    }

    // The length byte and the data of a line command.
    bool ReadLine(Command* command) {
        // The offset of the length byte, which sits right after the command letters.
        const std::size_t at = command->offset + command->size;
        const std::string name = CommandName(command->kind);
        if (at >= bytes_.size())
            return Fail(Fault::PastEnd, at, At(at) + ": expected the length byte of " + name + ", found the end of the job");
        command->length = bytes_[at];
        // Checked before any data is read. The fault points at the length byte, as that is the
        // value that cannot be right.
        if (command->length > Remaining(at + 1))
            return Fail(Fault::PastEnd, at,
                        At(at) + ": length " + std::to_string(command->length) + " of " + name +
                            " runs past the end of the job: " + std::to_string(Remaining(at + 1)) + " bytes remain");
        // AddLine reads both planes by the high plane's length, so an unequal pair would read
        // outside the shorter one's data.
        if (pendingPlane_ != 0) {
            const Command& partner = job_.commands[pendingPlane_ - 1];
            if (partner.length != command->length)
                return Fail(Fault::PlaneLengths, at,
                            At(at) + ": expected length " + std::to_string(partner.length) + " like " +
                                CommandName(partner.kind) + " at offset " + std::to_string(partner.offset) + ", found " +
                                std::to_string(command->length));
        }
        // Counts the length byte and the data. A length of 0 is accepted and gives a line without
        // dots.
        command->size += 1 + command->length;
        while (command->lead < command->length && bytes_[at + 1 + command->lead] == 0) ++command->lead;
        return true;
    }

    // Prints a line: from one ESC Q (low none), or from a pair of planes.
    void AddLine(const Command& high, const Command* low) {
        Card& card = job_.cards.back();
        Line line;
        line.position = position_;
        line.grey = low != nullptr;
        line.offset = low != nullptr ? std::min(high.offset, low->offset) : high.offset;
        // Each data byte holds eight dots.
        line.levels.resize(high.length * 8);
        // The data ends the command, so its start is found from the back: ESC Q with 2 data bytes
        // at offset 10 has size 5, and the data starts at 10 + 5 - 2 = 13.
        const std::uint8_t* highData = bytes_.data() + high.offset + high.size - high.length;
        const std::uint8_t* lowData = low != nullptr ? bytes_.data() + low->offset + low->size - low->length : nullptr;
        for (std::size_t dot = 0; dot < line.levels.size(); ++dot) {
            // The top bit is the first dot: 0x80 sets dot 0 and 0x01 sets dot 7.
            const int shift = 7 - static_cast<int>(dot % 8);
            const int highBit = (highData[dot / 8] >> shift) & 1;
            if (lowData == nullptr) {
                // A set dot of ESC Q gets level 3, the same as a dot set in both planes.
                line.levels[dot] = static_cast<std::uint8_t>(highBit * 3);
            } else {
                const int lowBit = (lowData[dot / 8] >> shift) & 1;
                // The high plane counts double: high alone gives 2, low alone gives 1.
                line.levels[dot] = static_cast<std::uint8_t>(highBit * 2 + lowBit);
            }
        }
        card.lines.push_back(std::move(line));
        // ESC Q moves the paper on by one by itself. A pair of planes does not, so a later line
        // prints at the same position unless ESC J comes between.
        if (low == nullptr) position_ += 1;
    }

    // Opens a card and resets what belongs to one card. The command that opens it is not yet
    // recorded, so the list's size is that command's index.
    void BeginCard() {
        Card card;
        card.offset = pos_;
        card.firstCommand = job_.commands.size();
        card.lastCommand = card.firstCommand;
        job_.cards.push_back(std::move(card));
        inCard_ = true;
        linesBegun_ = false;
        // Positions count from the start of each card, not of the job.
        position_ = 0;
        pendingPlane_ = 0;
    }

    // Called when the commands ran out without a fault. A job that ends between cards is complete,
    // even one with only the job word.
    void CheckEndOfJob() {
        const std::size_t at = bytes_.size();
        if (!inCard_) return;
        const Card& card = job_.cards.back();
        // The card also has no end in this case, but the missing partner is the earlier fault and
        // is the one reported.
        if (pendingPlane_ != 0) {
            const Command& lone = job_.commands[pendingPlane_ - 1];
            Fail(Fault::LonePlane, at,
                 At(at) + ": " + CommandName(lone.kind) + " at offset " + std::to_string(lone.offset) +
                     " has no partner: expected " + Partner(lone.kind) + ", found the end of the job");
            return;
        }
        Fail(Fault::MissingEnd, at,
             At(at) + ": card " + std::to_string(CardNumber()) + " (offset " + std::to_string(card.offset) +
                 ") has no end: expected FF ESC 2, found the end of the job");
    }

    std::span<const std::uint8_t> bytes_;
    const CardSink* sink_ = nullptr;
    std::size_t handedOn_ = 0;  // cards given to the sink and let go
    std::size_t pos_ = 0;
    Job job_;
    // While true, job_.cards.back() is the open card.
    bool inCard_ = false;
    // Set by a line, a feed or the end command; it closes the preamble.
    bool linesBegun_ = false;
    // Paper position in the open card, advanced by the count of ESC J and by one for ESC Q.
    std::uint64_t position_ = 0;
    std::size_t pendingPlane_ = 0;  // 1-based index in job_.commands of a plane waiting for its partner
    // Means something only while pendingPlane_ is not 0.
    CommandKind pendingKind_ = CommandKind::HighPlane;
};

}  // namespace

// A fault is returned in the job's error, along with the cards and commands read before it.
Job ParseJob(std::span<const std::uint8_t> bytes) { return Parser(bytes, nullptr).Run(); }

// Cards before a fault have already reached the sink when the error is returned. HandOn clears a
// card's lines and the commands after the call, so the sink must take what it needs while it runs.
Job StreamJob(std::span<const std::uint8_t> bytes, const CardSink& sink) { return Parser(bytes, &sink).Run(); }

// The names are used in the fault messages and are string literals, so the pointers stay valid.
const char* CommandName(CommandKind kind) {
    switch (kind) {
        case CommandKind::JobWord: return "00 00 00 00";
        case CommandKind::CardTray: return "ESC c";
        case CommandKind::OtherSource: return "ESC 1";
        case CommandKind::Printhead: return "ESC i";
        case CommandKind::Fixed: return "ESC X8";
        case CommandKind::PaperTicket: return "ESC P";
        case CommandKind::PrintingArea: return "ESC d";
        case CommandKind::ErasingArea: return "ESC e";
        case CommandKind::VerticalAdjust: return "ESC %y";
        case CommandKind::HorizontalAdjust: return "ESC %x";
        case CommandKind::Feed: return "ESC J";
        case CommandKind::MonoLine: return "ESC Q";
        case CommandKind::HighPlane: return "ESC G";
        case CommandKind::LowPlane: return "ESC $G";
        case CommandKind::EndOfCard: return "FF ESC 2";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace vprint
