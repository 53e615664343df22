// messages.h — the one form of quorl's messages: "quorl: error: WHAT" for errors (the value
// and what is allowed), "quorl: warning: WHAT" for warnings, one line each.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

void WriteError(std::ostream& err, const std::string& what);
void WriteWarning(std::ostream& err, const std::string& what);

// "a, b or c".
std::string ListOfWords(const std::vector<std::string>& words);
// The candidate nearest to the word by edit distance (letters inserted, left out, changed
// or swapped), ignoring case; empty when none is close enough to be what was meant.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);
