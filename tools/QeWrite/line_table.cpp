// Lines are single allocations, replaced whole on every change.
#include "tools/QeWrite/line_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qe::write {
namespace {

qe_wchar* copy_line(TextView text) {
  auto* p = new qe_wchar[text.size() + 1];
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  return p;
}

void free_line(qe_wchar*& p) {
  delete[] p;
  p = nullptr;
}

void resize_arrays(LineTable& t, int32_t capacity) {
  t.lines.resize(static_cast<size_t>(capacity + kTableSlack), nullptr);
  if (!t.coloured.empty()) t.coloured.resize(t.lines.size(), nullptr);
  if (!t.comment_state.empty()) t.comment_state.resize(t.lines.size(), 0);
  t.capacity = capacity;
}

}  // namespace

void table_init(LineTable& t) {
  t = LineTable{};
  resize_arrays(t, kTableStep);
}

void table_finish(LineTable& t) {
  for (auto& p : t.lines) free_line(p);
  for (auto& p : t.coloured) free_line(p);
  t = LineTable{};
}

bool table_reserve(LineTable& t, int32_t more) {
  if (more < 0) return false;
  const int64_t need = static_cast<int64_t>(t.count) + more;
  if (need <= t.capacity) return true;
  // Grown in whole steps, one step ahead, so that typing never reallocates.
  const int64_t capacity = (need / kTableStep + 1) * kTableStep + kTableStep;
  if (capacity > INT32_MAX - kTableSlack) return false;
  try {
    resize_arrays(t, static_cast<int32_t>(capacity));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

TextView line_at(const LineTable& t, int32_t line) {
  if (line < 0 || line >= t.count || !t.lines[line]) return {};
  return TextView(t.lines[line]);
}

int32_t line_length(const LineTable& t, int32_t line) { return static_cast<int32_t>(line_at(t, line).size()); }

void set_line(LineTable& t, int32_t line, TextView text) {
  qe_wchar* fresh = copy_line(text);
  free_line(t.lines[line]);
  t.lines[line] = fresh;
}

void open_line(LineTable& t, int32_t line) {
  if (!table_reserve(t, 1)) return;
  std::move_backward(t.lines.begin() + line, t.lines.begin() + t.count, t.lines.begin() + t.count + 1);
  t.lines[line] = copy_line({});
  if (!t.coloured.empty()) {
    std::move_backward(t.coloured.begin() + line, t.coloured.begin() + t.count, t.coloured.begin() + t.count + 1);
    t.coloured[line] = nullptr;
    std::move_backward(t.comment_state.begin() + line, t.comment_state.begin() + t.count,
                       t.comment_state.begin() + t.count + 1);
    t.comment_state[line] = 0;
  }
  ++t.count;
}

void remove_lines(LineTable& t, int32_t first, int32_t n) {
  n = std::min(n, t.count - first);
  if (first < 0 || n <= 0) return;
  for (int32_t i = first; i < first + n; ++i) free_line(t.lines[i]);
  std::move(t.lines.begin() + first + n, t.lines.begin() + t.count, t.lines.begin() + first);
  std::fill(t.lines.begin() + t.count - n, t.lines.begin() + t.count, nullptr);
  if (!t.coloured.empty()) {
    for (int32_t i = first; i < first + n; ++i) free_line(t.coloured[i]);
    std::move(t.coloured.begin() + first + n, t.coloured.begin() + t.count, t.coloured.begin() + first);
    std::fill(t.coloured.begin() + t.count - n, t.coloured.begin() + t.count, nullptr);
    std::move(t.comment_state.begin() + first + n, t.comment_state.begin() + t.count,
              t.comment_state.begin() + first);
  }
  t.count -= n;
}

void set_all_lines(LineTable& t, const std::vector<Text>& lines) {
  table_finish(t);
  table_init(t);
  if (!table_reserve(t, static_cast<int32_t>(lines.size()))) return;
  for (const Text& line : lines) t.lines[t.count++] = copy_line(line);
}

void recount(LineTable& t) {
  int32_t n = 0;
  while (n < t.capacity && t.lines[n]) ++n;
  t.count = n;
}

Text range_text(const LineTable& t, Position from, Position to, TextView separator) {
  Text out;
  if (from.line < 0 || to.line >= t.count || from.line > to.line) return out;
  // Length first, then one copy.
  size_t length = 0;
  for (int32_t i = from.line; i <= to.line; ++i) length += line_at(t, i).size() + separator.size();
  out.reserve(length);
  for (int32_t i = from.line; i <= to.line; ++i) {
    TextView line = line_at(t, i);
    const size_t end = i == to.line ? std::min<size_t>(std::max(to.column, 0), line.size()) : line.size();
    const size_t begin = i == from.line ? std::min<size_t>(std::max(from.column, 0), end) : 0;
    out.append(line.substr(begin, end - begin));
    if (i != to.line) out.append(separator);
  }
  return out;
}

Text whole_text(const LineTable& t, TextView separator) {
  Text out;
  for (int32_t i = 0; i < t.count; ++i) {
    if (i) out.append(separator);
    out.append(line_at(t, i).substr(0, kWholeTextLineLimit));
  }
  return out;
}

int display_column(TextView line, int index) {
  int column = 0;
  for (int i = 0; i < index && i < static_cast<int>(line.size()); ++i)
    column = line[i] == u'\t' ? (column / 4 + 1) * 4 : column + 1;
  return column;
}

int index_at_display_column(TextView line, int column) {
  int index = 0;
  int at = 0;
  while (index < static_cast<int>(line.size())) {
    const int next = line[index] == u'\t' ? (at / 4 + 1) * 4 : at + 1;
    if (next > column) break;
    at = next;
    ++index;
  }
  return index;
}

}  // namespace qe::write
