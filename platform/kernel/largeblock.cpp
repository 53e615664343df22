// largeblock.cpp — large zero-filled blocks mapped from the system (memhost.h).
#include <sys/mman.h>

#include <cstdint>

#include "memhost.h"

namespace {

// The huge page size of x86-64 and arm64 kernels; a block is cut to whole huge pages.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#endif

// The block's length in whole huge pages.
std::size_t MappedLength(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

PLATFORM_API void* MemHostMapBlock(SIZE_T bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
    const std::size_t length = MappedLength(bytes);
    // One huge page more than the block, so that it can start on a huge page boundary.
    const std::size_t reserved = length + kHugePageBytes;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* const first = static_cast<char*>(mapped);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(first);
    char* const block = first + ((kHugePageBytes - at % kHugePageBytes) % kHugePageBytes);
    if (block != first) munmap(first, static_cast<std::size_t>(block - first));
    char* const end = first + reserved;
    if (end != block + length) munmap(block + length, static_cast<std::size_t>(end - (block + length)));
    // Both are only advice: without huge pages the block has small ones, and a kernel that
    // cannot populate leaves the pages to be faulted in as they are first written.
    madvise(block, length, MADV_HUGEPAGE);
    madvise(block, length, kPopulateWrite);
    return block;
}

PLATFORM_API void MemHostUnmapBlock(void* block, SIZE_T bytes) {
    if (block != nullptr) munmap(block, MappedLength(bytes));
}
