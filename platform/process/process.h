// process.h — what the process component's files share (not exported).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace platform::process {

// The arguments of a command line by the platform's rules (see cmdline.cpp).
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// Whether the next process start is the one a test asked to fail (counts the start).
bool TakeStartFault();
// Records a start for the tests: the command line, the program file and the arguments
// handed to it, and whether it started (else the error code).
void RecordStart(std::u16string commandLine, std::string program, std::vector<std::u16string> arguments,
                 bool started, DWORD error);

}  // namespace platform::process
