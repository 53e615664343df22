// options.h — reading the values of quorl's options, with messages that name the option.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

// The words an option takes and what each stands for.
template <typename T>
using Choices = std::vector<std::pair<std::string, T>>;

// Accepts only the listed words; the message lists them ("must be bw or grey, not "red"").
CLI::Validator OneOfWords(const std::vector<std::string>& words);

template <typename T>
CLI::Validator OneOf(const Choices<T>& choices) {
    std::vector<std::string> words;
    for (const auto& choice : choices) words.push_back(choice.first);
    return OneOfWords(words);
}

// What the word stands for; none for an empty word (the option was not given) or one that
// is not a choice (the validator lets none through).
template <typename T>
std::optional<T> Chosen(const Choices<T>& choices, const std::string& word) {
    for (const auto& choice : choices) {
        if (choice.first == word) return choice.second;
    }
    return std::nullopt;
}

// A whole number of the text, with or without a sign; false with "OPTION: "TEXT" is not a whole number" (or "is
// out of range" when it does not fit a long).
bool ReadWhole(const std::string& option, const std::string& text, long* value, std::string* error);
// UTF-8 text of the command line as the platform's UTF-16; false with "WHAT: not valid UTF-8".
bool ReadWide(const std::string& what, const std::string& text, std::u16string* out, std::string* error);
