// The older .qef layout (versions 0 and 1): 256 fixed records after the header
// and a row area of most-significant-bit-first rows. Only the font editor
// reads it; it is turned into version-2 glyphs in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontfile/qef_format.h"

namespace qe {

inline constexpr size_t kQefOldRecords = 256;
inline constexpr size_t kQefOldRecordSize = 12;
inline constexpr size_t kQefOldRowsAt = sizeof(qef_header) + kQefOldRecords * kQefOldRecordSize;
inline constexpr int kQefOldMaxWidth = 32;

// True when the image starts with a header of version 0 or 1 (either byte order).
[[nodiscard]] bool is_qef_old_layout(const uint8_t* data, size_t size);

// The header in host order and the glyphs of codes 32..255 whose advance is
// not 0, ascending, with one-bit pixels in the version-2 packing. False (and
// nothing kept) for a file that is cut, or whose boxes or rows do not fit.
[[nodiscard]] bool import_qef_old_layout(const uint8_t* data, size_t size, qef_header* header,
                                         std::vector<qef_glyph>* glyphs);

}  // namespace qe
