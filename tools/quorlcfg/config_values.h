// config_values.h — the printer's configuration values as quorlcfg shows and changes them.
//
// The four area values are positions along the card's long side in tenths of a millimetre,
// measured from the card's leading edge (the edge that enters the printer first); the
// driver sends each pair to the printer at the start of every card. The halftone setup is
// the engine's halftoning record for one-bit printing, at most 132 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The card's length along its long side, in tenths of a millimetre: the range of an area value.
inline constexpr long kCardLengthTenths = 861;

struct AreaValueInfo {
    const char* name;
    const char* meaning;
};
inline constexpr AreaValueInfo kAreaValues[] = {
    {"cfgPrintingArea1", "printing area: where printing starts"},
    {"cfgPrintingArea2", "printing area: where printing ends"},
    {"cfgErasingArea1", "erasing area: where erasing starts"},
    {"cfgErasingArea2", "erasing area: where erasing ends"},
};
inline constexpr char kHalftoneSetup[] = "Halftone setup";

// The values one printer holds now.
struct PrinterConfiguration {
    std::u16string printer;
    std::u16string port;
    std::optional<long> areas[4];                       // in the order of kAreaValues; none: not set
    std::optional<std::vector<std::uint8_t>> halftone;  // none: the driver's built-in default
};

// Reads the printer's values through the spooler; false with the reason.
bool ReadConfiguration(const std::u16string& printer, PrinterConfiguration* out, std::string* error);
// The index in kAreaValues of a value name, or -1.
int AreaIndex(const std::string& name);
// Checks an area value and, with the other end of its pair, the pair's order; false with
// the reason.
bool CheckAreaValue(const PrinterConfiguration& current, int index, long value, std::string* error);
// Writes one area value, or removes it (none); false with the reason.
bool WriteAreaValue(const std::u16string& printer, int index, std::optional<long> value, std::string* error);
// Writes the halftone setup record read from a file, or removes it (empty path).
bool WriteHalftoneSetup(const std::u16string& printer, const std::string& path, std::string* error);

// The human table: every value with its meaning and unit.
std::string DescribeConfiguration(const PrinterConfiguration& config);
// The machine-readable form: one NAME=VALUE line each (empty for a value not set; the
// halftone setup as hex).
std::string ListConfiguration(const PrinterConfiguration& config);
