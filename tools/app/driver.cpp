// driver.cpp — the driver description: everything the printer offers comes from the
// mapping table, the card's size and the printhead's resolution.
#include "driver.h"

#include <cstring>
#include <string>
#include <vector>

#include "job_starts.h"
#include "mapping.h"
#include "picture_job.h"
#include "raster_job.h"

namespace {

constexpr int kResolutionX = 312;  // across the card's long side, as the driver describes it
constexpr int kResolutionY = 296;
constexpr int kCardsPerMinute = 2;
// Darkness levels: PAPPL offers print-darkness -100 ... 100 in twice as many steps.
constexpr int kDarknessLevels = 100;
constexpr int kUnknownLevel = -1;  // a supply level the printer does not report

// The keywords the table has for an attribute, in its order, each once.
std::vector<std::string> KeywordsOf(std::string_view attribute) {
    std::vector<std::string> keywords;
    for (const KeywordMapping& row : KeywordMappings()) {
        if (row.attribute != attribute) continue;
        if (keywords.empty() || keywords.back() != row.keyword) keywords.emplace_back(row.keyword);
    }
    return keywords;
}

// Stores an attribute's keywords as the driver data's name list (the strings live as long
// as the program: the table's keywords are constants).
int FillNames(std::string_view attribute, const char** names, int most) {
    int count = 0;
    for (const KeywordMapping& row : KeywordMappings()) {
        if (row.attribute != attribute || count >= most) continue;
        if (count > 0 && row.keyword == names[count - 1]) continue;
        names[count++] = row.keyword.data();
    }
    return count;
}

// Adds NAME-supported and NAME-default of a vendor keyword attribute.
void AddVendorKeywords(ipp_t* attrs, std::string_view name, const char* fallback) {
    std::vector<std::string> keywords = KeywordsOf(name);
    keywords.insert(keywords.begin(), std::string(kHalftoneAuto));
    std::vector<const char*> values;
    for (const std::string& keyword : keywords) values.push_back(keyword.c_str());
    const std::string base(name);
    ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (base + "-supported").c_str(),
                  static_cast<int>(values.size()), nullptr, values.data());
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (base + "-default").c_str(), nullptr, fallback);
}

// Adds NAME-supported (a range) and NAME-default of a vendor number attribute.
void AddVendorRange(ipp_t* attrs, std::string_view name) {
    const NumberMapping* row = FindNumber(name);
    const std::string base(name);
    ippAddRange(attrs, IPP_TAG_PRINTER, (base + "-supported").c_str(), row->low, row->high);
    ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, (base + "-default").c_str(), row->fallback);
}

// Says which card is in a source: the card, borderless.
void SetCard(pappl_media_col_t* media, const char* source) {
    *media = pappl_media_col_t{};
    std::strncpy(media->size_name, kCardMediaName, sizeof media->size_name - 1);
    std::strncpy(media->source, source, sizeof media->source - 1);
    std::strncpy(media->type, "cardstock", sizeof media->type - 1);
    media->size_width = kCardWidth;
    media->size_length = kCardLength;
}

// Identify-Printer: the card printer has no light or sound, so the request is only logged.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify: %s", message != nullptr ? message : "");
}

// A document in the driver's own format: there are no raw card jobs.
bool RefuseRawJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    NoteJobThread(job);
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    papplJobSetMessage(job, "Documents in %s are not taken; send a picture or a raster.", kDriverFormat);
    return false;
}

// The IPP Everywhere attributes that say what the printer does not do: no preferred
// attributes, no colour management (rendering intent "auto"), one side only; overrides
// (per-page options) are not offered because jobs do not take them.
void AddEverywhereAttributes(ipp_t* attrs) {
    ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
}

}  // namespace

void SetCardSupply(pappl_printer_t* printer) {
    // The cards are the one supply; the printer does not tell how many are left.
    pappl_supply_t cards{};
    cards.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
    std::strncpy(cards.description, "Cards", sizeof cards.description - 1);
    cards.is_consumed = true;
    cards.level = kUnknownLevel;
    cards.type = PAPPL_SUPPLY_TYPE_OTHER;
    papplPrinterSetSupplies(printer, 1, &cards);
}

bool QuorlDriverCallback(pappl_system_t*, const char* driverName, const char*, const char*,
                         pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
    if (driverName == nullptr || std::strcmp(driverName, kDriverName) != 0) return false;
    std::strncpy(data->make_and_model, kDriverDescription, sizeof data->make_and_model - 1);
    data->identify_cb = Identify;
    data->rstartjob_cb = StartRasterJob;
    data->rstartpage_cb = StartRasterPage;
    data->rwriteline_cb = WriteRasterLine;
    data->rendpage_cb = EndRasterPage;
    data->rendjob_cb = EndRasterJob;
    data->printfile_cb = RefuseRawJob;
    data->format = kDriverFormat;
    data->ppm = kCardsPerMinute;
    data->kind = PAPPL_KIND_POSTCARD;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->orient_default = IPP_ORIENT_LANDSCAPE;
    data->color_supported = static_cast<pappl_color_mode_t>(PAPPL_COLOR_MODE_BI_LEVEL | PAPPL_COLOR_MODE_MONOCHROME);
    data->color_default = PAPPL_COLOR_MODE_BI_LEVEL;
    data->content_default = PAPPL_CONTENT_PHOTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_FIT;
    // Rasters come as 8-bit grey; the driver halftones them itself.
    data->raster_types = static_cast<pappl_raster_type_t>(PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8);
    data->force_raster_type = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    data->num_resolution = 1;
    data->x_resolution[0] = kResolutionX;
    data->y_resolution[0] = kResolutionY;
    data->x_default = kResolutionX;
    data->y_default = kResolutionY;
    data->borderless = true;
    data->left_right = 0;
    data->bottom_top = 0;
    data->num_media = 1;
    data->media[0] = kCardMediaName;
    data->num_source = FillNames("media-source", data->source, PAPPL_MAX_SOURCE);
    for (int i = 0; i < data->num_source; ++i) SetCard(&data->media_ready[i], data->source[i]);
    SetCard(&data->media_default, data->source[0]);
    data->num_type = FillNames("media-type", data->type, PAPPL_MAX_TYPE);
    data->darkness_supported = kDarknessLevels;
    data->darkness_default = 0;
    data->darkness_configured = 50;
    data->num_vendor = 0;
    for (std::string_view name : {kHalftoneAttribute, kContrastAttribute, kGammaAttribute})
        data->vendor[data->num_vendor++] = name.data();

    *attrs = ippNew();
    AddVendorKeywords(*attrs, kHalftoneAttribute, kHalftoneAuto.data());
    AddVendorRange(*attrs, kContrastAttribute);
    AddVendorRange(*attrs, kGammaAttribute);
    AddEverywhereAttributes(*attrs);
    return true;
}
