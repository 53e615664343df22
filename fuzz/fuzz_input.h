// fuzz_input.h — what the fuzz targets share: an input taken apart into the values a target
// needs, and the check that stops a run when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// Reads an input front to back; past its end every number is 0 and every piece empty.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    std::uint8_t Byte();
    std::uint16_t Word();  // little-endian
    // The next `count` bytes, fewer at the end.
    std::span<const std::uint8_t> Take(std::size_t count);
    // Everything not read yet.
    std::span<const std::uint8_t> Rest();
    bool Empty() const { return at_ >= bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// A copy of the bytes in a heap block of exactly their size (operator new aligns it for any
// record), so that a read or write past them is a sanitizer's finding.
std::vector<std::uint8_t> ExactCopy(std::span<const std::uint8_t> bytes);

// A path for the run's own files, `name` with the process id added: in memory where the
// system has a memory file system (/dev/shm), else in the temporary folder.
std::filesystem::path ScratchPath(const std::string& name);

// Stops the run with a message when a property of the code under test does not hold.
void Require(bool holds, const char* what);

}  // namespace fuzz
