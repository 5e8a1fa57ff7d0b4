// The columns of a text list or table as the list dialog edits them: the
// working copy, its operations, the lines of the dialog's column list and
// the writing of the column tables into a list object.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qe::treeed {

inline constexpr int kMaxColumns = 256;
inline constexpr size_t kMaxColumnText = 1000;  // templates and valid texts
inline constexpr int32_t kNewColumnWidth = 50;

struct list_column_model {
  int32_t count = 0;
  std::array<int32_t, kMaxColumns> widths{};
  std::array<int32_t, kMaxColumns> kinds{};    // 0x1 right aligned, 0x2 centred
  std::array<int32_t, kMaxColumns> cells{};    // 0, 0x1 or 0x1000001
  std::array<int32_t, kMaxColumns> colours{};  // -1 the object's
  std::array<int32_t, kMaxColumns> styles{};   // -1 the object's, 0 flat, 2 raised, 3 lowered
  std::u16string templates, valid;             // tab-separated, field i = column i
  std::array<std::u16string, kMaxColumns> titles;  // empty = none
};

// Field i of a tab-separated text (empty past its end).
std::u16string tab_field(const std::u16string& text, int i);
// Field i replaced (empty fields added up to it), or removed with its tab
// when `field` is none; the result is cut at kMaxColumnText units.
std::u16string replace_tab_field(const std::u16string& text, int i, const std::optional<std::u16string>& field);
// True when each of the first n values equals `value` or -1.
bool uniform_values(const int32_t* values, int n, int32_t value);

// The caption's tab-separated fields become the titles (256 at most).
void split_caption(list_column_model& m, const std::u16string& caption);
// The titles joined up to the last one given; empty when none is.
std::u16string join_titles(const list_column_model& m);
// Grows (new columns width 50, empty title) or shrinks to n columns.
void set_column_count(list_column_model& m, int n);
void delete_column(list_column_model& m, int i);
// Swaps column i with i + d when both exist; false otherwise.
bool swap_columns(list_column_model& m, int i, int d);
// The width a column is shown and stored with: -1 only in the last column.
int32_t column_width(const list_column_model& m, int i);
// A column's template (cell flag 0x1000001) and its two texts.
bool has_template(const list_column_model& m, int i);

// The object's own 3-D style in the column styles' terms.
int32_t object_text_style(uint32_t attr);

// What write_columns hands the server, as plain data: the tab positions and,
// per table kind 12, 13, 10, 11, the values or none; 14 and 15 as 8-bit lines.
struct ColumnTables {
  std::vector<int32_t> tabs;
  std::optional<std::vector<int32_t>> kinds, cells, colours, styles;
  std::optional<std::string> templates, valid;
};
ColumnTables column_tables(const list_column_model& m, uint32_t attr, uint32_t handle, int32_t colour,
                           int event_mode, int n);
// Writes the tables into the list of the current resource.
void write_columns(int tree, int object, uint32_t attr, uint32_t handle, int32_t colour, int event_mode, int n,
                   const list_column_model& m);
// Reads the tables of a list of the current resource; the column count.
int read_columns(int tree, int object, list_column_model& m);

// One line of the column list: index, title, width and the three icons
// (editor forms `editor_rsc`, designer forms `designer_rsc`).
std::u16string column_line(const list_column_model& m, int i, int editor_rsc, int designer_rsc);
// The sample's lines: "line %ld" without columns, else "%ld" and
// "\tcolumn %ld" for each further column.
std::vector<std::u16string> sample_lines(int columns);

}  // namespace qe::treeed
