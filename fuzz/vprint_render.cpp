// Fuzz target: the virtual printer's renderers on the cards it reads from any bytes — the
// printer's frame and its picture, or the page in one of the two orientations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_input.h"
#include "tools/vprint/vprint.h"

namespace {

// Cards of a job that are rendered. Each card is drawn on its own, whatever came before it
// (the reading of a whole job is the parse target's), and every card costs a blank frame
// or page of up to a card's size: more cards an input would only make a run slower.
constexpr std::size_t kRenderedCards = 1;
// Frames of up to this many dots are also turned into a picture. The picture's size follows
// the frame's sides by the frame's fixed resolutions, and small frames reach every rounding
// of it; larger ones would only spend the run's time on the same dot-by-dot copy.
constexpr std::size_t kMaxPictureDots = std::size_t{1} << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vprint::Job job = vprint::ParseJob(std::span<const std::uint8_t>(data, size));
    const std::size_t cards = std::min(job.cards.size(), kRenderedCards);
    for (std::size_t i = 0; i < cards; ++i) {
        const vprint::Card& card = job.cards[i];
        // One renderer an input, by its length (mutations change lengths all the time, so
        // each meets every kind of card): clearing and filling the blank bitmap is most of
        // a renderer's time.
        switch (size % 3) {
            case 0: {
                const vprint::Bitmap frame = vprint::RenderCard(card);
                fuzz::Require(frame.levels.size() == static_cast<std::size_t>(frame.width) * frame.height,
                              "the card's bitmap holds its dots");
                if (frame.levels.size() <= kMaxPictureDots) (void)vprint::ToImage(frame);
                break;
            }
            case 1:
                (void)vprint::RenderPage(card, vprint::PageLayout{vprint::Orientation::Landscape});
                break;
            default:
                (void)vprint::RenderPage(card, vprint::PageLayout{vprint::Orientation::Portrait});
                break;
        }
    }
    return 0;
}
