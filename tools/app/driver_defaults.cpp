// driver_defaults.cpp — a device mode back to the printer's defaults, through the mapping.
#include "driver_defaults.h"

#include <cstring>
#include <string_view>

#include "card_port.h"
#include "job_options.h"
#include "mapping.h"
#include "printers.h"

namespace {

// Copies a keyword into one of PAPPL's fixed text fields.
template <std::size_t N>
void CopyKeyword(char (&field)[N], std::string_view keyword) {
    std::memset(field, 0, N);
    std::memcpy(field, keyword.data(), std::min(keyword.size(), N - 1));
}

}  // namespace

bool StorePrinterDefaults(pappl_printer_t* printer, std::string* error) {
    const std::u16string name = PlatformPrinterName(printer);
    if (!EnsurePlatformPrinter(name, error)) return false;
    PrinterChange change;
    change.devmode = CardJobFromDefaults(printer, name).devmode;
    return ChangePrinter(name, change, error);
}

bool SetDefaultsFromDevmode(pappl_printer_t* printer, const DriverDevmode& devmode, std::string* error) {
    CardJob job;
    job.devmode = devmode;
    const auto orientation = KeywordOfJob("orientation-requested", job);
    const auto source = KeywordOfJob("media-source", job);
    const auto type = KeywordOfJob("media-type", job);
    if (orientation.empty() || source.empty() || type.empty()) {
        *error = "the driver's settings have no IPP form (orientation " + std::to_string(devmode.dm.dmOrientation) +
                 ", source " + std::to_string(devmode.dm.dmDefaultSource) + ")";
        return false;
    }
    pappl_pr_driver_data_t data{};
    papplPrinterGetDriverData(printer, &data);
    data.orient_default = static_cast<ipp_orient_t>(orientation.front().ippEnum);
    CopyKeyword(data.media_default.source, source.front().keyword);
    CopyKeyword(data.media_default.type, type.front().keyword);
    data.darkness_default = devmode.priv.intensity;

    // The vendor defaults are set all together: the contrast from the device mode, the others as they are.
    const VendorDefaults vendor = ReadVendorDefaults(printer);
    cups_option_t* options = nullptr;
    int count = cupsAddOption(std::string(kHalftoneAttribute).c_str(), vendor.halftone.c_str(), 0, &options);
    count = cupsAddOption(std::string(kContrastAttribute).c_str(), std::to_string(devmode.priv.contrast).c_str(), count,
                          &options);
    count = cupsAddOption(std::string(kGammaAttribute).c_str(), vendor.gamma.c_str(), count, &options);
    // PAPPL's defaults call leaves the orientation as it was; the driver data, given again
    // with the printer's own attributes, takes it.
    ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
    const bool set = papplPrinterSetDriverData(printer, &data, attrs) &&
                     papplPrinterSetDriverDefaults(printer, &data, count, options);
    ippDelete(attrs);
    cupsFreeOptions(count, options);
    if (!set) {
        *error = "the printer refused the defaults";
        return false;
    }
    return StorePrinterDefaults(printer, error);
}
