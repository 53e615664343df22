// driver_version.cpp — reading a driver library's version from its version record.
#include "driver_version.h"

#include <filesystem>
#include <vector>

#include "wide.h"
#include "winver.h"

// Finds a file next to another one and turns a library's version record into text, with failures
// returned as bracketed words in place of a number. Only '/' separates folders, so a path without
// one yields an empty result, which DriverVersion reports as not found.
std::u16string DriverFileBeside(const std::u16string& besidePath, const std::u16string& library) {
    const std::size_t slash = besidePath.find_last_of(u'/');
    if (slash == std::u16string::npos) return {};
    return besidePath.substr(0, slash + 1) + library;
}

// The file version of the record's fixed part, as four numbers: "3.0.0.15".
std::string DriverVersion(const std::u16string& path) {
    std::error_code ignored;
    if (path.empty() || !std::filesystem::is_regular_file(WideToUtf8(path), ignored)) return "(not found)";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return "(no version record)";
    std::vector<std::uint8_t> record(size);
    void* value = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoW(path.c_str(), handle, size, record.data()) == FALSE ||
        VerQueryValueW(record.data(), u"\\", &value, &length) == FALSE || length < sizeof(VS_FIXEDFILEINFO))
        return "(no version record)";
    // This points into `record`, so the buffer must stay alive and unresized while `fixed` is
    // read.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return std::to_string(fixed->dwFileVersionMS >> 16) + "." + std::to_string(fixed->dwFileVersionMS & 0xFFFF) + "." +
           std::to_string(fixed->dwFileVersionLS >> 16) + "." + std::to_string(fixed->dwFileVersionLS & 0xFFFF);
}
