// driver_version.h — a driver library's version, as its version record gives it.
#pragma once

#include <string>

// The file `library` in the folder of `besidePath` (a file's full path); empty when
// `besidePath` is empty.
std::u16string DriverFileBeside(const std::u16string& besidePath, const std::u16string& library);
// "1.0.0.1" from the library's version record; "(not found)" when the file is not there and
// "(no version record)" when it has none that can be read.
std::string DriverVersion(const std::u16string& path);
