// printer_capabilities.cpp — the capability queries of `quorl printer show`.
#include "printer_capabilities.h"

#include <cstring>
#include <ostream>
#include <vector>

#include "printers.h"
#include "ui_driver.h"
#include "wide.h"

namespace {

// Slots of the driver's name lists, in wide characters.
constexpr std::size_t kBinNameChars = 24;
// Name reads slot i from character i * 64 on, so paper name 2 starts at character 128, which is
// byte 256 of the answer.
constexpr std::size_t kPaperNameChars = 64;
// Room for any answer list of this driver.
constexpr std::size_t kAnswerBytes = 4096;

// One capability query with room for its answer; the count or value, or GDI_ERROR.
struct Query {
    const UiDriver& ui;
    std::u16string name;
    // Not owned: it points into the caller's stored bytes, or is null when no defaults are stored.
    DEVMODEW* devmode;
    // One buffer serves every query, so each call overwrites the answer before it. Values still
    // needed must be copied out first, or asked for again.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kAnswerBytes);

    DWORD operator()(WORD index) {
        // Cleared so that a shorter answer is not followed by leftovers of the previous one.
        std::fill(buffer.begin(), buffer.end(), 0);
        // Each list is asked for its count first, as applications size their buffers.
        const DWORD count = ui.capabilities(nullptr, name.data(), index, nullptr, devmode);
        if (count == GDI_ERROR) return count;
        return ui.capabilities(nullptr, name.data(), index, buffer.data(), devmode);
    }
    // The index counts elements of T, not bytes: At<WORD>(3) reads bytes 6 and 7. Copying avoids
    // any demand on the buffer's alignment.
    template <class T>
    T At(std::size_t i) const {
        T value;
        std::memcpy(&value, buffer.data() + i * sizeof(T), sizeof(T));
        return value;
    }
    std::string Name(std::size_t slot, std::size_t chars) const {
        std::u16string text;
        // Stops at the first zero or after chars - 1 characters, so a name without a terminator
        // does not run into the next slot.
        for (std::size_t i = 0; i < chars - 1; ++i) {
            const char16_t c = At<char16_t>(slot * chars + i);
            if (c == 0) break;
            text += c;
        }
        return WideToUtf8(text);
    }
};

// Each field has two wordings, and the second takes every value but the one tested: an orientation
// that is not portrait reads as landscape.
std::string DefaultsLine(const DriverDevmode& d) {
    const std::string orientation = d.dm.dmOrientation == DMORIENT_PORTRAIT ? "portrait" : "landscape";
    const std::string source = d.dm.dmDefaultSource == kCardTray ? "card tray" : "manual feed";
    return orientation + ", " + source + ", " + (d.priv.flip180 != 0 ? "turned by 180 degrees" : "not turned") + ", " +
           (d.priv.paperTicket != 0 ? "paper ticket" : "card") + ", " +
           (d.priv.colorMode == 1 ? "black and white" : "greyscale") + ", intensity " +
           std::to_string(d.priv.intensity) + ", contrast " + std::to_string(d.priv.contrast);
}

}  // namespace

bool ShowCapabilities(const std::u16string& printer, std::ostream& out, std::string* error) {
    UiDriver ui;
    std::vector<std::uint8_t> stored;
    if (!ui.Load(u"", error) || !ReadDefaultDevmode(printer, &stored, error)) return false;
    // The devmode pointer stays valid because `stored` is not resized after this line.
    Query query{ui, printer, stored.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(stored.data())};

    const DWORD papers = query(DC_PAPERS);
    std::vector<WORD> paperNumbers;
    // GDI_ERROR must be ruled out first: as an unsigned number it is huge, and the loop would run
    // far past the buffer.
    for (DWORD i = 0; papers != GDI_ERROR && i < papers; ++i) paperNumbers.push_back(query.At<WORD>(i));
    // Only the count is kept here; the next query overwrites the names, leaving the sizes in the
    // buffer for the loop.
    const DWORD names = query(DC_PAPERNAMES);
    const DWORD sizes = query(DC_PAPERSIZE);
    for (DWORD i = 0; i < paperNumbers.size(); ++i) {
        out << "Paper:       " << paperNumbers[i];
        if (sizes != GDI_ERROR && i < sizes) {
            // Sizes come as pairs, so paper 1 has its two numbers at elements 2 and 3.
            out << ", " << query.At<LONG>(2 * i) << " x " << query.At<LONG>(2 * i + 1) << " tenths of a millimetre";
        }
        // Swaps the names into the buffer for this paper; the DC_PAPERSIZE query below brings the
        // sizes back for the next round.
        query(DC_PAPERNAMES);
        if (names != GDI_ERROR && i < names) out << ", \"" << query.Name(i, kPaperNameChars) << "\"";
        query(DC_PAPERSIZE);
        out << "\n";
    }
    const DWORD bins = query(DC_BINS);
    // Copied out before DC_BINNAMES replaces the numbers in the buffer.
    std::vector<WORD> binNumbers;
    for (DWORD i = 0; bins != GDI_ERROR && i < bins; ++i) binNumbers.push_back(query.At<WORD>(i));
    const DWORD binNames = query(DC_BINNAMES);
    out << "Bins:        ";
    for (DWORD i = 0; i < binNumbers.size(); ++i) {
        out << (i == 0 ? "" : ", ") << binNumbers[i];
        if (binNames != GDI_ERROR && i < binNames) out << " \"" << query.Name(i, kBinNameChars) << "\"";
    }
    out << "\n";
    const DWORD resolutions = query(DC_ENUMRESOLUTIONS);
    out << "Resolution:  ";
    for (DWORD i = 0; resolutions != GDI_ERROR && i < resolutions; ++i)
        out << (i == 0 ? "" : ", ") << query.At<LONG>(2 * i) << " x " << query.At<LONG>(2 * i + 1) << " dpi";
    out << "\n";
    out << "Copies:      up to " << query(DC_COPIES) << "\n";
    out << "Orientation: landscape is portrait turned by " << query(DC_ORIENTATION) << " degrees\n";
    if (stored.empty()) {
        out << "Defaults:    none stored; the driver's own\n";
    } else {
        DriverDevmode merged;
        std::string ignored;
        // When the merge fails the line is left out and its reason dropped; the listing still
        // counts as a success.
        if (ApplicationDevmode(ui, printer, false, &merged, &ignored) == SheetOutcome::Ok) {
            out << "Defaults:    " << DefaultsLine(merged) << "\n";
        }
    }
    return true;
}
