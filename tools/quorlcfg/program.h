// program.h — quorlcfg's command line and its runs: scripted or interactive.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs quorlcfg with its arguments (without the program name); `interactive` when both
// standard input and output are a terminal.
int RunQuorlcfg(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive);
