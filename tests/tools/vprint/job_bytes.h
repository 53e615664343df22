// job_bytes.h — hand-made jobs for the virtual printer's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vprint_test {

using Bytes = std::vector<std::uint8_t>;

// Appends commands to a job; every method returns the builder for chaining.
struct JobBytes {
    Bytes bytes;

    JobBytes& Raw(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    JobBytes& Text(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    JobBytes& Word() { return Raw({0, 0, 0, 0}); }
    // Card tray, printhead 2, fixed command: the shortest complete preamble.
    JobBytes& Preamble() { return Raw({0x1B, 'c', 0x1B, 'i', '2', 0x1B, 'X', '8'}); }
    JobBytes& Feed(std::uint8_t count) { return Raw({0x1B, 'J', count}); }
    // A line command (prefix "Q", "G" or "$G"): the lead zero bytes, then the data.
    JobBytes& Line(std::string_view prefix, int lead, const Bytes& data) {
        bytes.push_back(0x1B);
        Text(prefix);
        bytes.push_back(static_cast<std::uint8_t>(lead + data.size()));
        bytes.insert(bytes.end(), static_cast<std::size_t>(lead), 0);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    JobBytes& Mono(int lead, const Bytes& data) { return Line("Q", lead, data); }
    JobBytes& Grey(int lead, const Bytes& high, const Bytes& low) {
        return Line("G", lead, high).Line("$G", lead, low);
    }
    JobBytes& End() { return Raw({0x0C, 0x1B, '2'}); }
};

}  // namespace vprint_test
