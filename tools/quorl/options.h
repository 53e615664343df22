// options.h — reading the values of quorl's options, with messages that name the option.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

// A word an option takes, what it stands for, and the other words that mean the same.
template <typename T>
struct Choice {
    std::string word;
    T value;
    std::vector<std::string> synonyms = {};
};
template <typename T>
using Choices = std::vector<Choice<T>>;

// The words and their synonyms, each synonym paired with its word.
using WordList = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Accepts the listed words and synonyms in any case and turns the value into its word; the
// message lists the words ("must be bw or grey, not "red"").
CLI::Validator OneOfWords(const WordList& words);

template <typename T>
CLI::Validator OneOf(const Choices<T>& choices) {
    WordList words;
    for (const auto& choice : choices) words.emplace_back(choice.word, choice.synonyms);
    return OneOfWords(words);
}

// What the word stands for; none for an empty word (the option was not given) or one that
// is not a choice (the validator lets none through).
template <typename T>
std::optional<T> Chosen(const Choices<T>& choices, const std::string& word) {
    for (const auto& choice : choices) {
        if (choice.word == word) return choice.value;
    }
    return std::nullopt;
}

// A whole number of the text, with or without a sign; false with "OPTION: "TEXT" is not a whole number" (or "is
// out of range" when it does not fit a long).
bool ReadWhole(const std::string& option, const std::string& text, long* value, std::string* error);
// UTF-8 text of the command line as the platform's UTF-16; false with "WHAT: not valid UTF-8".
bool ReadWide(const std::string& what, const std::string& text, std::u16string* out, std::string* error);
