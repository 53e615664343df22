// driver_version.cpp — reading a driver library's version.
#include "driver_version.h"

#include <filesystem>

#include "wide.h"

std::u16string DriverFileBeside(const std::u16string& besidePath, const std::u16string& library) {
    const std::size_t slash = besidePath.find_last_of(u'/');
    if (slash == std::u16string::npos) return {};
    return besidePath.substr(0, slash + 1) + library;
}

// The one place that reads a version record. The platform has no version-record reader
// yet, so every library that is there reports that it has none.
std::string DriverVersion(const std::u16string& path) {
    std::error_code ignored;
    if (path.empty() || !std::filesystem::is_regular_file(WideToUtf8(path), ignored)) return "(not found)";
    return "(no version record)";
}
