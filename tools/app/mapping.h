// mapping.h — the one table between IPP and the driver's settings: every keyword the
// printer offers and the device-mode field and value it stands for, and every number with
// its range and field. The driver description, the job options, the tests and the README's
// table are all made from it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fit.h"
#include "winnt/common/devmode/devmode.h"

// What of the job a mapping sets.
enum class CardField {
    Orientation,   // dmOrientation
    Flip,          // the private block's flip180 (the 180° turn)
    Source,        // dmDefaultSource (the bin)
    Ticket,        // the private block's paperTicket
    ColourMode,    // the private block's colorMode
    Halftone,      // the private block's halftoneMethod
    Fitting,       // not in the device mode: how the host fits a picture (a Fit)
    Copies,        // dmCopies
    Intensity,     // the private block's intensity
    Contrast,      // the private block's contrast
    Gamma,         // the private block's gamma
};

// One IPP keyword (or enum, `ippEnum` not 0) and one field it sets. A keyword that sets two
// fields has two rows, one after the other.
struct KeywordMapping {
    std::string_view attribute;
    std::string_view keyword;
    int ippEnum;
    CardField field;
    int value;
};

// One integer attribute, its range and the field it is (the value as it is).
struct NumberMapping {
    std::string_view attribute;
    int low;
    int high;
    int fallback;  // the printer's default
    CardField field;
};

// The vendor attributes of the printer (their -default and -supported, and the job's own).
inline constexpr std::string_view kHalftoneAttribute = "quorl-halftone";
inline constexpr std::string_view kContrastAttribute = "quorl-contrast";
inline constexpr std::string_view kGammaAttribute = "quorl-gamma";
// The halftone keyword that leaves the method to print-content-optimize.
inline constexpr std::string_view kHalftoneAuto = "auto";

std::span<const KeywordMapping> KeywordMappings();
std::span<const NumberMapping> NumberMappings();

// The rows of an attribute's keyword (or enum, when `keyword` is empty); none when the
// printer does not offer it.
std::span<const KeywordMapping> FindKeyword(std::string_view attribute, std::string_view keyword, int ippEnum = 0);
const NumberMapping* FindNumber(std::string_view attribute);

// What a job asks of the card, built up from IPP values.
struct CardJob {
    DriverDevmode devmode;
    Fit fit = Fit::Contain;
};

// The driver's defaults for the printer, before any IPP value.
CardJob DefaultCardJob(const std::u16string& printer);
// Sets the field of one mapping row or number; the page geometry is brought up to date.
void ApplyField(CardField field, int value, CardJob* job);
// The value of a field in the job (the Fit as its number for Fitting).
int FieldValue(CardField field, const CardJob& job);
// The rows of the attribute's first keyword whose every field holds in the job (the way
// back from a device mode to IPP); none when no keyword of the attribute fits.
std::span<const KeywordMapping> KeywordOfJob(std::string_view attribute, const CardJob& job);

// The table as Markdown, for the README.
std::string MappingMarkdown();
