// The display-wide design tables a client may replace entry by entry.
#pragma once
#include <cstdint>

namespace qe {

// Table kinds (the lowest set bit chooses).
inline constexpr int32_t kThemeStyleTable = 1;  // ten 132-byte theme style records
inline constexpr int32_t kTextStyleTable = 2;   // ten 92-byte value-object designs
inline constexpr int32_t kFrameStyleTable = 4;  // twenty 16-byte frame styles

inline constexpr int32_t kDesignTablesModule = 32;
inline constexpr int32_t kErrBadTableEntry = (kDesignTablesModule << 24) | (124 << 8) | 3;
inline constexpr int32_t kErrBadEntrySize = (kDesignTablesModule << 24) | (129 << 8) | 10;

// Copies `size` bytes of `data` into entry `index` of the table that `kind`
// chooses; nothing is redrawn. 0, or -1 with the error word set and the table
// unchanged (also for null data).
int32_t set_boxen_design(int32_t index, const void* data, int32_t size, int32_t kind);

}  // namespace qe
