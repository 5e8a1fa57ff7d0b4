#include "server/objects/list_tables.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "server/objects/lookup.h"

namespace qe {
namespace {

// Grows a table from `old_count` to `count` entries, the new ones cleared.
// Lines come one at a time: the block grows in place while it has room, else
// to half as much again, so appends do not copy the table each time.
template <typename T>
T* resized(T* block, int64_t old_count, int64_t count) {
  const int64_t size = int64_t(sizeof(T)), used = old_count * size, want = count * size;
  if (block && want <= _qe_block_room(block)) {
    if (want > used) std::memset(reinterpret_cast<char*>(block) + used, 0, size_t(want - used));
    return block;
  }
  const int64_t room = std::max(want, block ? _qe_block_room(block) / size * 3 / 2 * size : 0);
  return static_cast<T*>(qe_realloc(block, long(used), long(room)));
}

// One cell table from `old_rows` to `rows` rows of `columns` cells.
bool resize_cells(int32_t*& cells, int32_t columns, int32_t old_rows, int32_t rows, int32_t insert) {
  const size_t row = size_t(columns);
  if (rows < old_rows) {
    const int32_t removed = old_rows - rows;
    if (insert >= 0 && insert < rows)
      std::memmove(cells + size_t(insert) * row, cells + size_t(insert + removed) * row,
                   size_t(old_rows - insert - removed) * row * sizeof(int32_t));
    return true;
  }
  int32_t* grown = resized(cells, int64_t(old_rows) * columns, int64_t(rows) * columns);
  if (!grown) return false;
  cells = grown;
  const int32_t added = rows - old_rows;
  const int32_t from = insert >= 0 && insert < old_rows ? insert : old_rows;
  std::memmove(cells + size_t(from + added) * row, cells + size_t(from) * row,
               size_t(old_rows - from) * row * sizeof(int32_t));
  // New rows copy the row at the insertion line; appended ones the last row.
  const int32_t model = from < old_rows ? from + added : old_rows - 1;
  for (int32_t r = from; r < from + added; ++r)
    std::memcpy(cells + size_t(r) * row, cells + size_t(model) * row, row * sizeof(int32_t));
  return true;
}

}  // namespace

bool resize_text_table(char16_t*** table, int32_t* count, int32_t lines, int32_t insert, int32_t old_lines) {
  const int32_t want = std::max(lines, 1), have = *count;
  if (!*table || have <= 0) return true;
  if (want < have) {
    for (int32_t i = want; i < have; ++i) checked_free((*table)[i]);
    *count = want;
    return true;
  }
  if (want == have) return true;
  char16_t** grown = resized(*table, have, want);
  if (!grown) return false;
  *table = grown;
  const int32_t added = want - have;
  if (insert >= 1 && insert <= old_lines - 1 && insert < have) {
    std::memmove(grown + insert + added, grown + insert, size_t(have - insert) * sizeof(char16_t*));
    for (int32_t i = insert; i < insert + added; ++i) grown[i] = grown[insert - 1] ? mem_wcsdup(grown[insert - 1]) : nullptr;
  } else {
    for (int32_t i = have; i < want; ++i) grown[i] = grown[have - 1] ? mem_wcsdup(grown[have - 1]) : nullptr;
  }
  *count = want;
  return true;
}

bool resize_list_tables(list_rec* l, int32_t insert, int32_t old_lines) {
  if (!l || l->tab_count <= 0) return true;
  for (int k = 0; k < 2; ++k)
    if (!resize_text_table(&row_texts(*l, k), &row_text_count(*l, k), l->line_count, insert, old_lines)) return false;
  const int32_t old_rows = std::max(old_lines, 1), rows = cell_rows(*l);
  for (int k = 0; k < 4; ++k)
    if (cell_table(*l, k) && rows != old_rows && !resize_cells(cell_table(*l, k), l->tab_count, old_rows, rows, insert))
      return false;
  return true;
}

bool append_list_line(list_rec& l) {
  const int32_t n = l.line_count;
  char16_t* empty = mem_wcsdup(u"");
  char16_t** lines = resized(l.lines, n, n + 1);
  if (!empty || !lines) return checked_free(empty), false;
  l.lines = lines;
  uint8_t* marks = resized(l.marks, n / 8 + 1, (n + 1) / 8 + 1);
  if (!marks) return checked_free(empty), false;
  l.marks = marks;
  l.lines[n] = empty;
  l.line_count = n + 1;
  if (!resize_list_tables(&l, n, n)) {
    checked_free(l.lines[n]);
    l.line_count = n;
    return false;
  }
  return true;
}

}  // namespace qe
