// config_values.cpp — reading, checking and writing the printer's configuration values.
#include "config_values.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "printers.h"
#include "wide.h"
#include "winspool.h"

namespace {

// Moves a printer's configuration between the spooler, a PrinterConfiguration and text.
// ReadConfiguration fills the struct from the printer's stored values; the two writers change the
// printer alone, so a caller that keeps a struct must update it or read again. Checking is a
// separate step that has to come before an area value is written. The pair logic relies on
// kAreaValues holding each start directly before its end.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream text;
    for (std::uint8_t b : bytes) text << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{b};
    return text.str();
}

// A 4-byte little-endian signed value; none for any other size.
std::optional<long> AreaNumber(const std::vector<std::uint8_t>& b) {
    if (b.size() != 4) return std::nullopt;
    // Each byte is widened to unsigned before its shift, and the cast below restores the sign: 2C
    // 01 00 00 gives 300, FF FF FF FF gives -1.
    const auto bits = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return static_cast<std::int32_t>(bits);
}

// Widens byte by byte, which holds for ASCII such as the names in kAreaValues; a multi-byte UTF-8
// character would be split.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

// "12.3 mm" for a value in tenths of a millimetre.
std::string Millimetres(long tenths) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << tenths / 10.0 << " mm";
    return text.str();
}

}  // namespace

bool ReadConfiguration(const std::u16string& printer, PrinterConfiguration* out, std::string* error) {
    PrinterDetails details;
    // *out is reset only after this read succeeds, so on failure the caller keeps the values it
    // had.
    if (!ReadPrinter(printer, &details, error)) return false;
    *out = PrinterConfiguration{};
    out->printer = details.name;
    out->port = details.port;
    for (const PrinterValue& value : details.values) {
        // A value under another name gives -1 and is skipped; an area value that is not 4 bytes
        // long counts as not set, without an error.
        const int index = AreaIndex(WideToUtf8(value.name));
        if (index >= 0) out->areas[index] = AreaNumber(value.bytes);
        if (value.name == kHalftoneSetupName) out->halftone = value.bytes;
    }
    return true;
}

// The match is exact, case included. The bound of 4 has to agree with kAreaValues and with
// PrinterConfiguration::areas.
int AreaIndex(const std::string& name) {
    for (int i = 0; i < 4; ++i) {
        if (name == kAreaValues[i].name) return i;
    }
    return -1;
}

// The index is used unchecked and must be 0 to 3. When the other end is not set, the range alone
// decides.
bool CheckAreaValue(const PrinterConfiguration& current, int index, long value, std::string* error) {
    if (value < 0 || value > kCardLengthTenths) {
        *error = std::string(kAreaValues[index].name) + ": " + std::to_string(value) + " is outside the card (0 to " +
                 std::to_string(kCardLengthTenths) + " tenths of a millimetre)";
        return false;
    }
    const int other = index ^ 1;  // the other end of the pair
    const std::optional<long>& end = current.areas[other];
    // Even indexes are starts, odd ones are ends. With an end of 800, a start of 801 is refused
    // but 800 passes, so a pair may be equal.
    if (end && ((index % 2 == 0 && value > *end) || (index % 2 == 1 && value < *end))) {
        *error = std::string(kAreaValues[index].name) + ": " + std::to_string(value) + " would put the start after "
                 "the end (" + kAreaValues[other].name + " is " + std::to_string(*end) + ")";
        return false;
    }
    return true;
}

bool WriteAreaValue(const std::u16string& printer, int index, std::optional<long> value, std::string* error) {
    const std::u16string name = Wide(kAreaValues[index].name);
    // Tests whether a value is present, not whether it is zero: 0 is stored, and only nullopt
    // deletes.
    return value ? SetAreaValue(printer, name, *value, error) : DeletePrinterValue(printer, name, error);
}

bool WriteHalftoneSetup(const std::u16string& printer, const std::string& path, std::string* error) {
    if (path.empty()) return DeletePrinterValue(printer, kHalftoneSetupName, error);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than the limit, so that a file that is too long shows up as oversized below
    // and is refused, not cut to fit.
    std::vector<std::uint8_t> record(kMaxHalftoneSetup + 1);
    record.resize(std::fread(record.data(), 1, record.size(), file.get()));
    if (record.empty() || record.size() > kMaxHalftoneSetup) {
        *error = path + ": a halftone setup has 1 to " + std::to_string(kMaxHalftoneSetup) + " bytes";
        return false;
    }
    return SetHalftoneSetup(printer, record, error);
}

std::string DescribeConfiguration(const PrinterConfiguration& config) {
    std::ostringstream text;
    text << "Printer " << WideToUtf8(config.printer) << " on " << WideToUtf8(config.port) << "\n"
         << "Positions in tenths of a millimetre from the card's leading edge (0 to " << kCardLengthTenths << ")\n";
    for (int i = 0; i < 4; ++i) {
        // A width holds for the next item only, so each column sets its own; std::left stays in
        // force.
        text << "  " << std::left << std::setw(18) << kAreaValues[i].name << std::setw(8)
             << (config.areas[i] ? std::to_string(*config.areas[i]) : "not set") << std::setw(10)
             << (config.areas[i] ? Millimetres(*config.areas[i]) : "") << kAreaValues[i].meaning << "\n";
    }
    text << "  " << std::left << std::setw(18) << kHalftoneSetup
         << (config.halftone ? std::to_string(config.halftone->size()) + " bytes" : "not set: the driver's default")
         << "\n"
         << "An area is sent to the printer only when both of its values are set.\n";
    return text.str();
}

std::string ListConfiguration(const PrinterConfiguration& config) {
    std::ostringstream text;
    for (int i = 0; i < 4; ++i) {
        text << kAreaValues[i].name << "=" << (config.areas[i] ? std::to_string(*config.areas[i]) : "") << "\n";
    }
    // This line cannot be given back through --set, which takes area names only; the record is
    // stored from a file.
    text << kHalftoneSetup << "=" << (config.halftone ? Hex(*config.halftone) : "") << "\n";
    return text.str();
}
