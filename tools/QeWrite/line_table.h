// The editor's own copy of the text, line by line, kept in step with the text
// object so that saving, searching and undo need no round trip to the server.
#ifndef QE_TOOLS_QEWRITE_LINE_TABLE_H
#define QE_TOOLS_QEWRITE_LINE_TABLE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/qe_types.h"

namespace qe::write {

using Text = std::u16string;
using TextView = std::u16string_view;

inline constexpr int32_t kTableStep = 1000;
// Each array holds this many entries past the capacity, so lines[count] is always null.
inline constexpr int32_t kTableSlack = 10;
inline constexpr uint16_t kOpenComment = 0xfffe;
// Lines of the whole text contribute at most this many units.
inline constexpr int kWholeTextLineLimit = 2000;

struct LineTable {
  std::vector<qe_wchar*> lines;        // capacity + kTableSlack entries, null from count on
  std::vector<qe_wchar*> coloured;     // empty unless colouring is on
  std::vector<uint16_t> comment_state; // empty unless colouring is on
  int32_t count = 0;
  int32_t capacity = 0;
};

struct Position {
  int32_t line = 0;
  int32_t column = 0;
};

void table_init(LineTable& t);
void table_finish(LineTable& t);

// Makes room for `more` lines past count; false when the allocation failed.
[[nodiscard]] bool table_reserve(LineTable& t, int32_t more);

[[nodiscard]] TextView line_at(const LineTable& t, int32_t line);
[[nodiscard]] int32_t line_length(const LineTable& t, int32_t line);
void set_line(LineTable& t, int32_t line, TextView text);
// Opens an empty line before `line` (line == count appends).
void open_line(LineTable& t, int32_t line);
void remove_lines(LineTable& t, int32_t first, int32_t n);
// Replaces the whole table by `lines`.
void set_all_lines(LineTable& t, const std::vector<Text>& lines);
// Counts the non-null entries again.
void recount(LineTable& t);

// Text from `from` to `to` (to exclusive), lines joined by `separator`.
[[nodiscard]] Text range_text(const LineTable& t, Position from, Position to, TextView separator);
// All lines joined by `separator`, each cut to kWholeTextLineLimit units.
[[nodiscard]] Text whole_text(const LineTable& t, TextView separator);

// Display column of index `index` with tab stops every 4 columns.
[[nodiscard]] int display_column(TextView line, int index);
// Index whose display column is the largest not beyond `column`.
[[nodiscard]] int index_at_display_column(TextView line, int column);

}  // namespace qe::write

#endif
