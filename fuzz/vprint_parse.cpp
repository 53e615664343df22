// Fuzz target: the virtual printer's reader, listing and renderers on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/vprint/vprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vprint::Job job = vprint::ParseJob(std::span<const std::uint8_t>(data, size));
    (void)vprint::DumpJob(job);
    if (job.error && job.error->offset > size) __builtin_trap();
    for (const vprint::Card& card : job.cards) {
        (void)vprint::ToImage(vprint::RenderCard(card));
        (void)vprint::RenderPage(card, vprint::PageLayout{vprint::Orientation::Landscape});
    }
    return 0;
}
