// Fuzz target: the virtual printer's reader and its listing on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_input.h"
#include "tools/vprint/vprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vprint::Job job = vprint::ParseJob(std::span<const std::uint8_t>(data, size));
    (void)vprint::DumpJob(job);
    fuzz::Require(!job.error || job.error->offset <= size, "an error's offset lies inside the job");
    return 0;
}
