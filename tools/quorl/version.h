// version.h — what `quorl --version` prints.
#pragma once

#include <string>

// "quorl 1.0" and a line for each driver library beside the program with the version its
// version record gives.
std::string VersionText();
