// options.h — reading the values of quorl's options, with messages that name the option.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// Accepts only the listed words; the message lists them ("must be bw or grey, not "red"").
CLI::Validator OneOf(std::vector<std::string> words);
// A whole number of the text; false with "OPTION: "TEXT" is not a whole number".
bool ReadWhole(const std::string& option, const std::string& text, long* value, std::string* error);
// UTF-8 text of the command line as the platform's UTF-16; false with "WHAT: not valid UTF-8".
bool ReadWide(const std::string& what, const std::string& text, std::u16string* out, std::string* error);
