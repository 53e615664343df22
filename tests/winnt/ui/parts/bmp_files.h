// bmp_files.h — bitmap files of every variant the loader meets, built byte by byte.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace uitest {

inline void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// What a test file holds; the pixel rows are `rows` as given (already padded).
struct BmpFields {
    bool fileHeader = true;
    std::uint32_t headerSize = 40;  // 12 core, 40 info, 108, 124...
    std::int32_t width = 4;
    std::int32_t height = 2;
    unsigned bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    unsigned colors = 0;         // entries actually written to the table
    std::uint32_t gap = 0;       // bytes between the table and the rows (bfOffBits points past them)
    std::vector<std::uint8_t> rows;
};

// Colour entry i of the test tables: blue i, green 2i, red 3i (as bytes).
inline std::uint8_t TableByte(unsigned entry, unsigned channel) { return static_cast<std::uint8_t>(entry * (channel + 1)); }

inline std::vector<std::uint8_t> BuildBmp(const BmpFields& s) {
    std::vector<std::uint8_t> header;
    if (s.headerSize == 12) {
        Put32(header, 12);
        Put16(header, static_cast<unsigned>(s.width));
        Put16(header, static_cast<unsigned>(s.height));
        Put16(header, 1);
        Put16(header, s.bitCount);
    } else {
        Put32(header, s.headerSize);
        Put32(header, static_cast<std::uint32_t>(s.width));
        Put32(header, static_cast<std::uint32_t>(s.height));
        Put16(header, 1);
        Put16(header, s.bitCount);
        Put32(header, s.compression);
        Put32(header, s.sizeImage);
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, s.clrUsed);
        Put32(header, 0);
        header.resize(s.headerSize, 0);
    }
    std::vector<std::uint8_t> table;
    const unsigned entryBytes = s.headerSize == 12 ? 3 : 4;
    for (unsigned i = 0; i < s.colors; ++i) {
        for (unsigned c = 0; c < 3; ++c) table.push_back(TableByte(i, c));
        if (entryBytes == 4) table.push_back(0x77);  // the reserved byte as files may carry it
    }
    std::vector<std::uint8_t> out;
    const std::uint32_t offBits = (s.fileHeader ? 14 : 0) + static_cast<std::uint32_t>(header.size() + table.size()) + s.gap;
    if (s.fileHeader) {
        Put16(out, 0x4D42);
        Put32(out, offBits + static_cast<std::uint32_t>(s.rows.size()));
        Put32(out, 0);
        Put32(out, offBits);
    }
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), s.gap, 0xEE);
    out.insert(out.end(), s.rows.begin(), s.rows.end());
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// `count` bytes counting up from `first`.
inline std::vector<std::uint8_t> Counting(std::size_t count, std::uint8_t first = 1) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i * 13);
    return bytes;
}

}  // namespace uitest
