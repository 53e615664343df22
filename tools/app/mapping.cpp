// mapping.cpp — the table between IPP and the driver's settings.
#include "mapping.h"

#include <algorithm>
#include <array>

#include "common/resolut/resolut.h"

namespace {

// orientation-requested's enums (RFC 8011).
constexpr int kPortrait = 3;
constexpr int kLandscape = 4;
constexpr int kReverseLandscape = 5;
constexpr int kReversePortrait = 6;

// Order matters. The rows of one keyword must stand together, because FindKeyword returns them as
// one span and stops at the first row that differs. Where several keywords stand for the same
// value, KeywordOfJob answers with the earliest: FloydSteinberg reads back as
// print-content-optimize "auto", not "photo". The plain orientations carry a Flip row of 0 so that
// they clear a turn set earlier.
constexpr std::array kKeywords = {
    KeywordMapping{"orientation-requested", "portrait", kPortrait, CardField::Orientation, DMORIENT_PORTRAIT},
    KeywordMapping{"orientation-requested", "portrait", kPortrait, CardField::Flip, 0},
    KeywordMapping{"orientation-requested", "landscape", kLandscape, CardField::Orientation, DMORIENT_LANDSCAPE},
    KeywordMapping{"orientation-requested", "landscape", kLandscape, CardField::Flip, 0},
    KeywordMapping{"orientation-requested", "reverse-landscape", kReverseLandscape, CardField::Orientation,
                   DMORIENT_LANDSCAPE},
    KeywordMapping{"orientation-requested", "reverse-landscape", kReverseLandscape, CardField::Flip, 1},
    KeywordMapping{"orientation-requested", "reverse-portrait", kReversePortrait, CardField::Orientation,
                   DMORIENT_PORTRAIT},
    KeywordMapping{"orientation-requested", "reverse-portrait", kReversePortrait, CardField::Flip, 1},
    KeywordMapping{"media-source", "manual", 0, CardField::Source, kManualFeed},
    KeywordMapping{"media-source", "tray-1", 0, CardField::Source, kCardTray},
    KeywordMapping{"media-type", "cardstock", 0, CardField::Ticket, 0},
    KeywordMapping{"media-type", "stationery", 0, CardField::Ticket, 1},
    KeywordMapping{"print-color-mode", "bi-level", 0, CardField::ColourMode, 1},
    KeywordMapping{"print-color-mode", "monochrome", 0, CardField::ColourMode, 2},
    KeywordMapping{"print-content-optimize", "auto", 0, CardField::Halftone, FloydSteinberg},
    KeywordMapping{"print-content-optimize", "photo", 0, CardField::Halftone, FloydSteinberg},
    KeywordMapping{"print-content-optimize", "graphic", 0, CardField::Halftone, OrderedDither},
    KeywordMapping{"print-content-optimize", "text-and-graphic", 0, CardField::Halftone, OrderedDither},
    KeywordMapping{"print-content-optimize", "text", 0, CardField::Halftone, Threshold},
    KeywordMapping{kHalftoneAttribute, "threshold", 0, CardField::Halftone, Threshold},
    KeywordMapping{kHalftoneAttribute, "ordered", 0, CardField::Halftone, OrderedDither},
    KeywordMapping{kHalftoneAttribute, "diffusion", 0, CardField::Halftone, FloydSteinberg},
    KeywordMapping{kHalftoneAttribute, "standard", 0, CardField::Halftone, StandardHalftoning},
    KeywordMapping{"print-scaling", "auto", 0, CardField::Fitting, static_cast<int>(Fit::Contain)},
    KeywordMapping{"print-scaling", "auto-fit", 0, CardField::Fitting, static_cast<int>(Fit::Contain)},
    KeywordMapping{"print-scaling", "fit", 0, CardField::Fitting, static_cast<int>(Fit::Contain)},
    KeywordMapping{"print-scaling", "fill", 0, CardField::Fitting, static_cast<int>(Fit::Cover)},
    KeywordMapping{"print-scaling", "none", 0, CardField::Fitting, static_cast<int>(Fit::Actual)},
};

// Copies go through the driver's own copy count, up to the most an IPP client may ask.
constexpr int kMaxIppCopies = 9999;
constexpr int kToneLimit = 100;

// ApplyField casts these values to SHORT without a check, so the ranges must fit one; the largest,
// 9999, is well below 32767.
constexpr std::array kNumbers = {
    NumberMapping{"copies", 1, kMaxIppCopies, 1, CardField::Copies},
    NumberMapping{"print-darkness", -kToneLimit, kToneLimit, 0, CardField::Intensity},
    NumberMapping{kContrastAttribute, -kToneLimit, kToneLimit, 0, CardField::Contrast},
    NumberMapping{kGammaAttribute, -kToneLimit, kToneLimit, 0, CardField::Gamma},
};

// The field's name and what its value means, for the README.
struct FieldText {
    CardField field;
    const char* name;
};
// Needs a row for each CardField; a field without one appears as "?" in the Markdown table.
constexpr FieldText kFieldNames[] = {
    {CardField::Orientation, "dmOrientation"},   {CardField::Flip, "flip180"},
    {CardField::Source, "dmDefaultSource"},      {CardField::Ticket, "paperTicket"},
    {CardField::ColourMode, "colorMode"},        {CardField::Halftone, "halftoneMethod"},
    {CardField::Fitting, "fitting (host)"},      {CardField::Copies, "dmCopies"},
    {CardField::Intensity, "intensity"},         {CardField::Contrast, "contrast"},
    {CardField::Gamma, "gamma"},
};

const char* FieldName(CardField field) {
    for (const FieldText& text : kFieldNames)
        if (text.field == field) return text.name;
    return "?";
}

// The words for a field's value: the bin, the method, the fitting by name.
std::string ValueText(CardField field, int value) {
    // Indexed by the halftoneMethod number, so the order is fixed. Slot 0 only fills the place
    // below the first method; the range check in the switch never reaches it.
    static constexpr const char* kMethods[] = {"", "threshold", "ordered", "diffusion", "standard"};
    // Indexed by the number of the Fit, so it must follow that enum's order. No print-scaling row
    // leads to "stretch".
    static constexpr const char* kFits[] = {"contain", "cover", "stretch", "actual size"};
    switch (field) {
        case CardField::Orientation: return value == DMORIENT_PORTRAIT ? "1 (portrait)" : "2 (landscape)";
        case CardField::Source: return std::to_string(value) + (value == kCardTray ? " (tray)" : " (manual feed)");
        // Any value but 1 reads as four greys, which holds for the table because its colour rows
        // carry only 1 and 2.
        case CardField::ColourMode: return std::to_string(value) + (value == 1 ? " (black and white)" : " (four greys)");
        case CardField::Halftone:
            return std::to_string(value) + " (" + (value >= 1 && value <= 4 ? kMethods[value] : "?") + ")";
        case CardField::Fitting: return value >= 0 && value <= 3 ? kFits[value] : "?";
        // Flip, Ticket and the number fields have no words of their own and show the bare number.
        default: return std::to_string(value);
    }
}

}  // namespace

// Both spans view constant arrays with static lifetime, so callers may keep them.
std::span<const KeywordMapping> KeywordMappings() { return kKeywords; }
std::span<const NumberMapping> NumberMappings() { return kNumbers; }

std::span<const KeywordMapping> FindKeyword(std::string_view attribute, std::string_view keyword, int ippEnum) {
    const auto matches = [&](const KeywordMapping& row) {
        // A given keyword is matched by name and the enum is ignored; only an empty keyword is
        // matched by enum. The test for 0 matters because rows without an enum carry 0: without
        // it, a media-source with neither keyword nor enum would match both the "manual" and the
        // "tray-1" rows, and the last one applied would win.
        return row.attribute == attribute && (keyword.empty() ? ippEnum != 0 && row.ippEnum == ippEnum : row.keyword == keyword);
    };
    const auto first = std::find_if(kKeywords.begin(), kKeywords.end(), matches);
    // Starts at the first match and ends at the first row that no longer matches, so "portrait"
    // gives its two neighbouring rows. When nothing matches, both iterators are the table's end
    // and the span is empty.
    const auto last = std::find_if_not(first, kKeywords.end(), matches);
    return {first, last};
}

// Returns a pointer into the constant table, or null for an attribute without a number, which
// callers must test.
const NumberMapping* FindNumber(std::string_view attribute) {
    const auto found = std::find_if(kNumbers.begin(), kNumbers.end(),
                                    [&](const NumberMapping& row) { return row.attribute == attribute; });
    return found != kNumbers.end() ? &*found : nullptr;
}

// Walks the table keyword by keyword rather than row by row, and returns the first keyword of the
// attribute whose rows all agree with the job.
std::span<const KeywordMapping> KeywordOfJob(std::string_view attribute, const CardJob& job) {
    for (auto row = kKeywords.begin(); row != kKeywords.end();) {
        if (row->attribute != attribute) {
            ++row;
            continue;
        }
        const std::span<const KeywordMapping> rows = FindKeyword(attribute, row->keyword);
        // All rows have to hold, not just one: a job with landscape and flip180 1 agrees with the
        // orientation row of "landscape" but fails its Flip row, so the search goes on to
        // "reverse-landscape".
        if (std::all_of(rows.begin(), rows.end(), [&](const KeywordMapping& r) { return FieldValue(r.field, job) == r.value; }))
            return rows;
        // Skips the keyword's remaining rows, so that a second row is never taken for the start of
        // a keyword. The span holds at least the current row, so the loop always moves on.
        row += static_cast<std::ptrdiff_t>(rows.size());
    }
    return {};
}

CardJob DefaultCardJob(const std::u16string& printer) {
    CardJob job;
    BuildDefaultDevmode(&job.devmode, printer.c_str());
    // In a DEVMODE, dmFields says which members are in use. ApplyField does not touch these bits,
    // so the three public members it can write are marked here, once, for each job built on these
    // defaults.
    job.devmode.dm.dmFields |= DM_ORIENTATION | DM_DEFAULTSOURCE | DM_COPIES;
    return job;
}

// Casts the value to the member's width without checking it, so the range has to be right
// beforehand: keyword values come from the table, and ApplyNumber clamps numbers before it calls
// this.
void ApplyField(CardField field, int value, CardJob* job) {
    DEVMODEW& dm = job->devmode.dm;
    PrivateDevmode& priv = job->devmode.priv;
    switch (field) {
        case CardField::Orientation: dm.dmOrientation = static_cast<SHORT>(value); break;
        case CardField::Flip: priv.flip180 = static_cast<BYTE>(value); break;
        case CardField::Source: dm.dmDefaultSource = static_cast<SHORT>(value); break;
        case CardField::Ticket: priv.paperTicket = static_cast<BYTE>(value); break;
        case CardField::ColourMode: priv.colorMode = static_cast<BYTE>(value); break;
        case CardField::Halftone: priv.halftoneMethod = static_cast<BYTE>(value); break;
        // The one field kept outside the device mode, so it is lost if only the devmode is passed
        // on.
        case CardField::Fitting: job->fit = static_cast<Fit>(value); break;
        case CardField::Copies: dm.dmCopies = static_cast<SHORT>(value); break;
        case CardField::Intensity: priv.intensity = static_cast<SHORT>(value); break;
        case CardField::Contrast: priv.contrast = static_cast<SHORT>(value); break;
        // The member is unsigned but holds a signed number: -5 is stored as 65531, and FieldValue
        // turns it back into -5.
        case CardField::Gamma: priv.gamma = static_cast<WORD>(static_cast<SHORT>(value)); break;
    }
    // Runs after each field, whether or not it bears on the page, so callers can set fields in any
    // order without a closing step for the geometry.
    ApplyPageGeometry(&job->devmode);
}

// The reverse of ApplyField, which KeywordOfJob relies on: a table value written there must read
// back as the same int here, or its keyword would not be found again.
int FieldValue(CardField field, const CardJob& job) {
    const DEVMODEW& dm = job.devmode.dm;
    const PrivateDevmode& priv = job.devmode.priv;
    switch (field) {
        case CardField::Orientation: return dm.dmOrientation;
        case CardField::Flip: return priv.flip180;
        case CardField::Source: return dm.dmDefaultSource;
        case CardField::Ticket: return priv.paperTicket;
        case CardField::ColourMode: return priv.colorMode;
        case CardField::Halftone: return priv.halftoneMethod;
        case CardField::Fitting: return static_cast<int>(job.fit);
        case CardField::Copies: return dm.dmCopies;
        case CardField::Intensity: return priv.intensity;
        case CardField::Contrast: return priv.contrast;
        // Goes through SHORT to recover the sign; read directly as a WORD, a gamma of -5 would
        // come back as 65531.
        case CardField::Gamma: return static_cast<SHORT>(priv.gamma);
    }
    // Reached only by a value that is none of the enumerators, since each of them returns above.
    return 0;
}

std::string MappingMarkdown() {
    std::string text = "| IPP attribute | value | driver setting | value |\n|---|---|---|---|\n";
    // Writes one line for each row, not for each keyword, so "portrait" appears twice: once for
    // dmOrientation and once for flip180.
    for (const KeywordMapping& row : kKeywords) {
        std::string value = "`" + std::string(row.keyword) + "`";
        // Only the orientation rows have an enum, so landscape shows as its keyword followed by
        // (4), while the other keywords stand alone.
        if (row.ippEnum != 0) value += " (" + std::to_string(row.ippEnum) + ")";
        text += "| `" + std::string(row.attribute) + "` | " + value + " | " + FieldName(row.field) + " | " +
                ValueText(row.field, row.value) + " |\n";
    }
    // Numbers pass through unchanged, so the line gives the range instead of a value: copies shows
    // 1 … 9999 (default 1) against dmCopies.
    for (const NumberMapping& row : kNumbers) {
        text += "| `" + std::string(row.attribute) + "` | " + std::to_string(row.low) + " … " +
                std::to_string(row.high) + " (default " + std::to_string(row.fallback) + ") | " + FieldName(row.field) +
                " | the same number |\n";
    }
    return text;
}
