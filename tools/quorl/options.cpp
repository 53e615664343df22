// options.cpp — option values.
#include "options.h"

#include <algorithm>
#include <charconv>

#include "wide.h"

// Turns option text into checked values, with messages that name the option at fault. The word
// validator runs while CLI11 parses; an empty result accepts the value, anything else is the error
// shown. It holds its own copies of the words and their list, so it may outlive the vector passed
// in. The number and text readers are called later and return false with the message in `error`.
CLI::Validator OneOfWords(const std::vector<std::string>& words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    std::string description;
    for (const std::string& word : words) description += (description.empty() ? "" : "|") + word;
    return CLI::Validator(
        [words, list](std::string& value) -> std::string {
            if (std::find(words.begin(), words.end(), value) != words.end()) return {};
            return "must be " + list + ", not \"" + value + "\"";
        },
        description);
}

bool ReadWhole(const std::string& option, const std::string& text, long* value, std::string* error) {
    long parsed = 0;
    const char* end = text.data() + text.size();
    // "+20" reads as 20, as people write a lighter intensity.
    const char* start = text.size() > 1 && text[0] == '+' && text[1] != '-' ? text.data() + 1 : text.data();
    const auto [stop, status] = std::from_chars(start, end, parsed);
    // from_chars runs past all the digits even when the number does not fit, so `stop == end`
    // tells a number that is too large from one with other text after it.
    if (!text.empty() && status == std::errc::result_out_of_range && stop == end) {
        *error = option + ": " + text + " is out of range";
        return false;
    }
    if (text.empty() || status != std::errc() || stop != end) {
        *error = option + ": \"" + text + "\" is not a whole number";
        return false;
    }
    *value = parsed;
    return true;
}

bool ReadWide(const std::string& what, const std::string& text, std::u16string* out, std::string* error) {
    if (Utf8ToWide(text, out)) return true;
    *error = what + ": not valid UTF-8";
    return false;
}
