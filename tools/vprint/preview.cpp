// preview.cpp — every card of a job as a PNG file.
#include "vprint.h"

namespace vprint {

std::string CardFileName(const std::string& pattern, int card, int cardCount) {
    const std::string number = std::to_string(card);
    const std::size_t mark = pattern.find("%d");
    // Only the first mark is replaced: "%d-%d.png" for card 2 gives "2-%d.png".
    if (mark != std::string::npos) return pattern.substr(0, mark) + number + pattern.substr(mark + 2);
    if (cardCount <= 1) return pattern;
    // The extension is the last '.' of the file's own name after its first character.
    const std::size_t slash = pattern.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = pattern.find_last_of('.');
    // A dot in a folder name or at the start of the file's own name marks no extension, so the
    // number goes at the very end: "a.b/card" becomes "a.b/card-2".
    if (dot == std::string::npos || dot <= nameStart) return pattern + "-" + number;
    return pattern.substr(0, dot) + "-" + number + pattern.substr(dot);
}

Image CardImage(const Card& card, const ViewOptions& options, bool* clipped) {
    const Bitmap bitmap = options.page ? RenderPage(card, options.layout) : RenderFrame(card);
    if (clipped != nullptr) *clipped = bitmap.clipped;
    return ToImage(bitmap);
}

int CountCards(std::span<const std::uint8_t> job) {
    int count = 0;
    // Each call overwrites the count with the card's 1-based number, so the last card's number is
    // the total, and a job without cards leaves 0.
    StreamJob(job, [&count](const Card&, int number, std::span<const Command>) { count = number; });
    return count;
}

PreviewResult WritePreview(std::span<const std::uint8_t> job, const std::string& pattern, const ViewOptions& options) {
    // The job is read twice because the first card's name already depends on the total: "-N" is
    // added only when there are several cards.
    const int count = CountCards(job);
    PreviewResult result;
    result.error = StreamJob(job, [&](const Card& card, int number, std::span<const Command>) {
                       const std::string name = CardFileName(pattern, number, count);
                       std::string reason;
                       // A failed write is recorded and the remaining cards are still tried.
                       if (WritePng(CardImage(card, options), name, &reason))
                           result.written.push_back(name);
                       else
                           result.problems.push_back(name + ": " + reason);
                   }).error;
    return result;
}

}  // namespace vprint
