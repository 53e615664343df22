// tone_rows.h — the ways MapChannels maps one row (dib-internal), declared for the tests
// that hold them to the same bytes. Byte i of a row goes through the table of its position
// i mod 3 in the pixel: blue, green, red. `in` and `out` are the same row or do not overlap.
#pragma once

#include <cstddef>

#include "common/dib/dib.h"

namespace tonerows {

// The tables by the position of a byte in its pixel: blue, green, red. An 8-bit bitmap,
// and a 24-bit one whose three tables are equal, has the same table in all three.
struct ChannelTables {
    const ToneTable* byPosition[3];
};

// WORD entries of a pair table: one for every value of two bytes.
inline constexpr std::size_t kPairCount = 65536;

// Byte by byte, any tables.
void MapRowByBytes(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes);
// Fills the pair table of `t` (kPairCount entries).
void BuildPairTable(const ToneTable& t, WORD* pairs);
// Two bytes at a time through the pair table of `t`, for rows that take one table.
void MapRowByPairs(const ToneTable& t, const WORD* pairs, const BYTE* in, BYTE* out, std::size_t bytes);
// True when the processor has the vector instructions MapRowByVectors needs.
bool HaveVectorRows();
// 32 bytes at a time with the processor's vector instructions (only when HaveVectorRows);
// the same bytes as the other two.
void MapRowByVectors(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes);

}  // namespace tonerows
