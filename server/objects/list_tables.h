// The line-bound tables of a text list: the lines with their selection bits,
// the per-line template and class texts and the per-cell tables of a table
// list, kept in step when lines come or go.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

// Resizes a per-line text table to `lines` entries. Shrinking frees the entries
// from there on (entry 0 stays: a table keeps one); growing appends copies of
// the last entry or, with `insert` between 1 and `old_lines` - 1, moves the
// entries from `insert` up and fills the gap with copies of the one before.
[[nodiscard]] bool resize_text_table(char16_t*** table, int32_t* count, int32_t lines, int32_t insert,
                                     int32_t old_lines);
// Brings a table list's text and cell tables from `old_lines` lines to its
// present line count, the change made at line `insert`.
[[nodiscard]] bool resize_list_tables(list_rec* list, int32_t insert, int32_t old_lines);
// Appends an empty line (selection bits and tables grown along); false
// without memory, the list unchanged.
[[nodiscard]] bool append_list_line(list_rec& list);

}  // namespace qe
