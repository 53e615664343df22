// messages.cpp — the error and warning lines and the word suggestions.
#include "messages.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace {

// A suggestion is made when at most this many edits, and fewer than half the word, apart.
constexpr std::size_t kMostEdits = 3;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Edits between two words, a swap of neighbours counting as one (optimal string alignment).
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

void WriteError(std::ostream& err, const std::string& what) { err << "quorl: error: " << what << "\n"; }

void WriteWarning(std::ostream& err, const std::string& what) { err << "quorl: warning: " << what << "\n"; }

std::string ListOfWords(const std::vector<std::string>& words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return list;
}

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string lower = Lower(word);
    std::string best;
    std::size_t bestDistance = kMostEdits + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(lower, Lower(candidate));
        // A prefix ("pr" of "print") is as good as one edit.
        const bool prefix = lower.size() >= 2 && Lower(candidate).starts_with(lower);
        const std::size_t score = prefix ? std::min<std::size_t>(distance, 1) : distance;
        if (score < bestDistance && score * 2 < std::max<std::size_t>(word.size(), 2)) {
            best = candidate;
            bestDistance = score;
        }
    }
    return best;
}
