// wide.h — text between the command line (UTF-8) and the platform's UTF-16 names.
#pragma once

#include <string>
#include <string_view>

// The UTF-16 form of UTF-8 text; false when the text is not well-formed UTF-8.
bool Utf8ToWide(std::string_view text, std::u16string* out);
// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);
