// errors.h — the platform's error codes as words for the user.
#pragma once

#include <string>

#include "windef.h"

// A short lower-case reason for an error code ("access denied"); "error N" for a code
// without its own words.
std::string ErrorText(DWORD code);
