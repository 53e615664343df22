// options.cpp — option values.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "messages.h"
#include "wide.h"

// Only the typed value is lowered, so the words and synonyms in the list must be lower case
// themselves to match.
CLI::Validator OneOfWords(const WordList& words) {
    std::vector<std::string> shown;
    for (const auto& word : words) shown.push_back(word.first);
    const std::string list = ListOfWords(shown);
    std::string description;
    for (const std::string& word : shown) description += (description.empty() ? "" : "|") + word;
    return CLI::Validator(
        [words, list](std::string& value) -> std::string {
            std::string lower = value;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const auto& [word, synonyms] : words) {
                if (lower == word || std::find(synonyms.begin(), synonyms.end(), lower) != synonyms.end()) {
                    // Replaces a synonym or another case by the listed word, which Chosen later
                    // compares exactly. An empty result means accepted to CLI11.
                    value = word;
                    return {};
                }
            }
            return "must be " + list + ", not \"" + value + "\"";
        },
        description);
}

// Writes value only on success. from_chars takes a minus sign but no plus, hence the skipped '+';
// "+-5" keeps its plus and is refused.
bool ReadWhole(const std::string& option, const std::string& text, long* value, std::string* error) {
    long parsed = 0;
    const char* end = text.data() + text.size();
    // "+20" reads as 20, as people write a lighter intensity.
    const char* start = text.size() > 1 && text[0] == '+' && text[1] != '-' ? text.data() + 1 : text.data();
    const auto [stop, status] = std::from_chars(start, end, parsed);
    // Out of range is reported only when the digits run to the end of the text; a huge number
    // followed by letters is not a whole number.
    if (!text.empty() && status == std::errc::result_out_of_range && stop == end) {
        *error = option + ": " + text + " is out of range";
        return false;
    }
    // from_chars stops at the first odd character, so "12x" parses as 12 and only the comparison
    // with end refuses it.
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
