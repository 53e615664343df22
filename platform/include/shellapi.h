// shellapi.h — the shell's command-line splitter.
#pragma once

#include "windef.h"

// Splits a command line into its arguments by the same rules CreateProcessW uses to hand a
// program its argument vector (see the README's "Processes"), so that a caller can check
// what a program will receive. Returns one block (LocalFree frees it) holding the
// argument pointers, then a null pointer, then the texts; the count goes to *count.
// An empty command line gives the running program's full path as its only argument.
// None with the last error set when the arguments are missing or memory runs out.
PLATFORM_API LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);
