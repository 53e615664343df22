// config_command.h — the command line that starts the printer's configuration program.
#pragma once

#include <string>

#include "windef.h"

// The program's name, as it stands first on its command line and beside the module.
inline constexpr WCHAR kProgramName[] = u"quorlcfg";

// The configuration program's command line: its name, the port and the quoted printer
// name, each quoted by the platform's command-line rules so that it arrives as exactly one
// argument. Names without quotes, backslashes or blanks give "quorlcfg PORT \"PRINTER\"".
std::u16string ConfigurationCommandLine(const WCHAR* port, const WCHAR* printerName);
