// job_options.h — a job's IPP options (as PAPPL merged them with the printer's defaults)
// turned into the card's device mode and fitting through the mapping table.
#pragma once

#include <string>

#include <pappl/pappl.h>

#include "mapping.h"

// The printer's vendor defaults (NAME-default of its driver attributes) as their texts.
struct VendorDefaults {
    std::string halftone;
    std::string contrast;
    std::string gamma;
};
VendorDefaults ReadVendorDefaults(pappl_printer_t* printer);

// The card job for the options on the printer (its vendor defaults fill in what the job
// leaves out); `copies` false leaves one copy (PAPPL
// repeats the pages of a raster job itself).
CardJob CardJobFromOptions(const pappl_pr_options_t& options, pappl_printer_t* printer,
                           const std::u16string& platformName, bool copies);

// The card job of the printer's defaults (what its stored device mode becomes).
CardJob CardJobFromDefaults(pappl_printer_t* printer, const std::u16string& platformName);

// The keyword of PAPPL's value of an attribute it keeps as bits.
const char* ColourModeKeyword(pappl_color_mode_t mode);
const char* ContentKeyword(pappl_content_t content);
const char* ScalingKeyword(pappl_scaling_t scaling);
