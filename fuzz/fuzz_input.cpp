// fuzz_input.cpp — taking fuzz inputs apart.
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace fuzz {

// Past the end this gives 0, the same as a real zero byte, so a short input still parses.
std::uint8_t FuzzInput::Byte() {
    const std::span<const std::uint8_t> one = Take(1);
    return one.empty() ? 0 : one[0];
}

std::uint16_t FuzzInput::Word() {
    // The low byte needs its own statement because the operands of | have no fixed order; bytes 34
    // 12 give 0x1234.
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
}

std::span<const std::uint8_t> FuzzInput::Take(std::size_t count) {
    const std::size_t from = std::min(at_, bytes_.size());
    // Clamping to what is left avoids overflow in from + count: at 8 of 10 bytes, Take(5) gives 2.
    const std::size_t taken = std::min(count, bytes_.size() - from);
    at_ = from + taken;
    return bytes_.subspan(from, taken);
}

std::span<const std::uint8_t> FuzzInput::Rest() { return Take(bytes_.size()); }

std::vector<std::uint8_t> ExactCopy(std::span<const std::uint8_t> bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::filesystem::path ScratchPath(const std::string& name) {
    std::error_code noMemoryFolder;
    // With the error code, a missing folder yields false instead of throwing.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", noMemoryFolder)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    // The process id keeps parallel runs off each other's file.
    return base / (name + "-" + std::to_string(getpid()));
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    // Aborting makes the fuzzer keep the failing input.
    std::abort();
}

}  // namespace fuzz
