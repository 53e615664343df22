// Fuzz target: the virtual printer's renderers on the cards it reads from any bytes — the
// printer's frame, its picture and the page in both orientations.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_input.h"
#include "tools/vprint/vprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vprint::Job job = vprint::ParseJob(std::span<const std::uint8_t>(data, size));
    for (const vprint::Card& card : job.cards) {
        const vprint::Bitmap frame = vprint::RenderCard(card);
        fuzz::Require(frame.levels.size() == static_cast<std::size_t>(frame.width) * frame.height,
                      "the card's bitmap holds its dots");
        (void)vprint::ToImage(frame);
        for (const vprint::Orientation orientation : {vprint::Orientation::Landscape, vprint::Orientation::Portrait})
            (void)vprint::RenderPage(card, vprint::PageLayout{orientation});
    }
    return 0;
}
