// preview.cpp — every card of a job as a PNG file.
#include "vprint.h"

namespace vprint {

std::string CardFileName(const std::string& pattern, int card, int cardCount) {
    const std::string number = std::to_string(card);
    const std::size_t mark = pattern.find("%d");
    // Only the first "%d" is replaced, by plain text and not as a printf format, so any other
    // percent sign stays in the name. This also holds for a single card.
    if (mark != std::string::npos) return pattern.substr(0, mark) + number + pattern.substr(mark + 2);
    if (cardCount <= 1) return pattern;
    // The extension is the last '.' of the file's own name after its first character.
    const std::size_t slash = pattern.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = pattern.find_last_of('.');
    // A dot at or before the start of the name is no extension: "a.b/card" has its dot at 1 and
    // its name at 4, so card 2 becomes "a.b/card-2", and ".png" becomes ".png-2".
    if (dot == std::string::npos || dot <= nameStart) return pattern + "-" + number;
    return pattern.substr(0, dot) + "-" + number + pattern.substr(dot);
}

Image CardImage(const Card& card, const ViewOptions& options) {
    return ToImage(options.page ? RenderPage(card, options.layout) : RenderCard(card));
}

PreviewResult WritePreview(std::span<const std::uint8_t> job, const std::string& pattern, const ViewOptions& options) {
    const Job parsed = ParseJob(job);
    PreviewResult result;
    // A failed check does not return early; the cards that were read are still written below.
    result.error = parsed.error;
    const int count = static_cast<int>(parsed.cards.size());
    for (int k = 1; k <= count; ++k) {
        const std::string name = CardFileName(pattern, k, count);
        std::string reason;
        // A card that cannot be written is noted and the loop goes on.
        if (WritePng(CardImage(parsed.cards[k - 1], options), name, &reason))
            result.written.push_back(name);
        else
            result.problems.push_back(name + ": " + reason);
    }
    return result;
}

}  // namespace vprint
