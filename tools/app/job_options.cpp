// job_options.cpp — IPP options to the card's device mode.
#include "job_options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// PAPPL's bits and the keywords they stand for.
template <class Bits>
struct BitKeyword {
    // Compared as a whole value, not tested as a mask, so a value that joins several bits matches
    // no row.
    Bits bits;
    const char* keyword;
};

// These are more modes than the printer maps: kKeywords has print-color-mode rows for "bi-level"
// and "monochrome" alone. The others, such as "color", get their keyword here but set no field, so
// colorMode stays as DefaultCardJob left it.
constexpr BitKeyword<pappl_color_mode_t> kColourModes[] = {
    {PAPPL_COLOR_MODE_BI_LEVEL, "bi-level"},       {PAPPL_COLOR_MODE_MONOCHROME, "monochrome"},
    {PAPPL_COLOR_MODE_AUTO, "auto"},               {PAPPL_COLOR_MODE_AUTO_MONOCHROME, "auto-monochrome"},
    {PAPPL_COLOR_MODE_COLOR, "color"},             {PAPPL_COLOR_MODE_PROCESS_MONOCHROME, "process-monochrome"},
};
// Each of these keywords has a print-content-optimize row in kKeywords, and each such row sets the
// halftone method.
constexpr BitKeyword<pappl_content_t> kContents[] = {
    {PAPPL_CONTENT_AUTO, "auto"}, {PAPPL_CONTENT_GRAPHIC, "graphic"}, {PAPPL_CONTENT_PHOTO, "photo"},
    {PAPPL_CONTENT_TEXT, "text"}, {PAPPL_CONTENT_TEXT_AND_GRAPHIC, "text-and-graphic"},
};
// Each of these keywords has a print-scaling row; "auto", "auto-fit" and "fit" all lead to
// Fit::Contain.
constexpr BitKeyword<pappl_scaling_t> kScalings[] = {
    {PAPPL_SCALING_AUTO, "auto"}, {PAPPL_SCALING_AUTO_FIT, "auto-fit"}, {PAPPL_SCALING_FILL, "fill"},
    {PAPPL_SCALING_FIT, "fit"},   {PAPPL_SCALING_NONE, "none"},
};

// Takes the table by reference so that its length is deduced. A value without a row still yields a
// valid string, never null, which ApplyKeyword needs because it turns the pointer into a
// string_view.
template <class Bits, std::size_t N>
const char* KeywordOf(const BitKeyword<Bits> (&table)[N], Bits bits) {
    for (const auto& entry : table)
        if (entry.bits == bits) return entry.keyword;
    return "";
}

// Sets every field of the attribute's keyword (or enum); an unknown one changes nothing.
void ApplyKeyword(std::string_view attribute, std::string_view keyword, int ippEnum, CardJob* job) {
    // One keyword can set two fields: orientation enum 6 finds two rows and sets portrait and
    // flip180 to 1. An empty span leaves the loop without a pass, which is how an unknown keyword
    // keeps the default.
    for (const KeywordMapping& row : FindKeyword(attribute, keyword, ippEnum)) ApplyField(row.field, row.value, job);
}

// Sets a number's field, kept to its range; an attribute without a number keeps the default.
void ApplyNumber(std::string_view attribute, int value, CardJob* job) {
    // The range comes from the table row: a print-darkness of 150 becomes 100, and a copies value
    // of 0 becomes 1.
    if (const NumberMapping* row = FindNumber(attribute))
        ApplyField(row->field, std::clamp(value, row->low, row->high), job);
}

// A vendor option's number, or the fallback when it is missing or not a number.
int VendorNumber(const char* text, int fallback) {
    // Empty text has to be caught before strtol, which would stop at once on the terminator; the
    // end check below would then take it for the number 0 instead of the fallback.
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "12abc" stops at the "a" and gives the fallback. The clamp
    // comes before the cast because a long can be wider than an int, and strtol itself saturates
    // on overflow. ApplyNumber then narrows the result to the attribute's own range, so "-250"
    // ends as -100.
    return *end == '\0' ? static_cast<int>(std::clamp(value, -100000L, 100000L)) : fallback;
}

// The settings every job and the defaults share: orientation, media, colour, content, tones.
void ApplyCommon(ipp_orient_t orientation, const char* source, const char* type, pappl_color_mode_t colour,
                 pappl_content_t content, pappl_scaling_t scaling, int darkness, const char* halftone,
                 const char* contrast, const char* gamma, CardJob* job) {
    // Orientation arrives as an enum, so its rows are looked up by number: 5 sets landscape with
    // flip180 1. A number without a row, such as 0, leaves the default.
    ApplyKeyword("orientation-requested", "", static_cast<int>(orientation), job);
    ApplyKeyword("media-source", source != nullptr ? source : "", 0, job);
    ApplyKeyword("media-type", type != nullptr ? type : "", 0, job);
    ApplyKeyword("print-color-mode", ColourModeKeyword(colour), 0, job);
    // Writes halftoneMethod, the same field as the vendor halftone below, so it must come first.
    // With content "text" and the vendor method "diffusion", the field is first Threshold and then
    // FloydSteinberg. A vendor keyword without a row leaves the content's choice in place.
    ApplyKeyword("print-content-optimize", ContentKeyword(content), 0, job);
    ApplyKeyword("print-scaling", ScalingKeyword(scaling), 0, job);
    // The vendor method, unless it leaves the choice to print-content-optimize.
    if (halftone != nullptr && kHalftoneAuto != halftone) ApplyKeyword(kHalftoneAttribute, halftone, 0, job);
    ApplyNumber("print-darkness", darkness, job);
    // Unlike a missing keyword, a missing or malformed number is still written: it becomes 0, the
    // default that kNumbers gives for contrast and gamma.
    ApplyNumber(kContrastAttribute, VendorNumber(contrast, 0), job);
    ApplyNumber(kGammaAttribute, VendorNumber(gamma, 0), job);
}

}  // namespace

const char* ColourModeKeyword(pappl_color_mode_t mode) { return KeywordOf(kColourModes, mode); }
const char* ContentKeyword(pappl_content_t content) { return KeywordOf(kContents, content); }
const char* ScalingKeyword(pappl_scaling_t scaling) { return KeywordOf(kScalings, scaling); }

// Looks up each vendor attribute in the printer's driver attributes and keeps it as text, whatever
// its value type. An attribute that is not found leaves its text empty.
VendorDefaults ReadVendorDefaults(pappl_printer_t* printer) {
    VendorDefaults defaults;
    ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
    const auto read = [&](std::string_view name, std::string* value) {
        const std::string attribute = std::string(name) + "-default";
        char text[64] = "";
        // IPP_TAG_ZERO accepts any value type, so keywords and integers are read the same way. A
        // text longer than the buffer is cut to 63 characters.
        if (ipp_attribute_t* found = ippFindAttribute(attrs, attribute.c_str(), IPP_TAG_ZERO))
            ippAttributeString(found, text, sizeof text);
        *value = text;
    };
    read(kHalftoneAttribute, &defaults.halftone);
    read(kContrastAttribute, &defaults.contrast);
    read(kGammaAttribute, &defaults.gamma);
    // The attributes belong to this function and are freed here, after the texts have been copied
    // into the strings.
    ippDelete(attrs);
    return defaults;
}

CardJob CardJobFromOptions(const pappl_pr_options_t& options, pappl_printer_t* printer,
                           const std::u16string& platformName, bool copies) {
    CardJob job = DefaultCardJob(platformName);
    // Must outlive the ApplyCommon call: the vendor lambda hands out pointers into these strings.
    const VendorDefaults defaults = ReadVendorDefaults(printer);
    // The job's own vendor value, else the printer's default (PAPPL passes only the job's).
    const auto vendor = [&](std::string_view name, const std::string& fallback) {
        // The name is copied because a string_view need not end in a null, which cupsGetOption
        // relies on. The returned pointer refers to the job's options, not to that temporary copy.
        const char* value = cupsGetOption(std::string(name).c_str(), options.num_vendor, options.vendor);
        return value != nullptr ? value : fallback.c_str();
    };
    ApplyCommon(options.orientation_requested, options.media.source, options.media.type, options.print_color_mode,
                options.print_content_optimize, options.print_scaling, options.print_darkness,
                vendor(kHalftoneAttribute, defaults.halftone), vendor(kContrastAttribute, defaults.contrast),
                vendor(kGammaAttribute, defaults.gamma), &job);
    // With `copies` false, a job that asks for 3 still gets dmCopies 1; otherwise the count is
    // kept between 1 and 9999.
    ApplyNumber("copies", copies ? options.copies : 1, &job);
    return job;
}

// Takes the same path as a job's options, but from the driver data's default fields. No copy count
// is applied, so dmCopies stays as DefaultCardJob left it.
CardJob CardJobFromDefaults(pappl_printer_t* printer, const std::u16string& platformName) {
    CardJob job = DefaultCardJob(platformName);
    pappl_pr_driver_data_t data{};
    papplPrinterGetDriverData(printer, &data);
    const VendorDefaults defaults = ReadVendorDefaults(printer);
    ApplyCommon(data.orient_default, data.media_default.source, data.media_default.type, data.color_default,
                data.content_default, data.scaling_default, data.darkness_default, defaults.halftone.c_str(),
                defaults.contrast.c_str(), defaults.gamma.c_str(), &job);
    return job;
}
