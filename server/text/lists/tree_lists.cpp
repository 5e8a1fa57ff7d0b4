// Prefix codes of tree lists: their normalisation and opening a line's
// ancestors.
#include "server/text/lists/tree_lists.h"

#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_views.h"

namespace qe {

namespace {

bool is_prefix_code(char16_t c) { return (c >= 16 && c <= 31) || c == kTreePlus || c == kTreeMinus; }
bool has_connector(char16_t c) { return c >= kTreeVertical && c <= kTreeLastMinus; }
bool is_branch(char16_t c) { return c >= kTreeBranch && c <= kTreeBranchMinus; }
bool is_last(char16_t c) { return c >= kTreeLast && c <= kTreeLastMinus; }

// The code at prefix position p of a line, 0 when the prefix is shorter.
char16_t code_at(char16_t* const* lines, int32_t line, int32_t p) {
  const char16_t* s = lines[line];
  return s && p < tree_prefix_length(s) ? s[p] : 0;
}

class Fixer {
 public:
  Fixer(char16_t** lines, int32_t count) : lines_(lines), count_(count) {
    tree_changed_lines().assign(size_t(count / 8 + 1), 0);
  }
  void run() {
    if (count_ <= 0) return;
    keep_last_code(count_ - 1);
    for (int32_t i = 0; i + 1 < count_; ++i) match_next(i);
    for (int32_t i = 1; i < count_; ++i) mend_above(i);
    for (int32_t p = 0; p < tree_prefix_length(lines_[count_ - 1]); ++p) {
      const char16_t c = lines_[count_ - 1][p];
      if (is_branch(c)) put(count_ - 1, p, char16_t(c + 3));
    }
  }

 private:
  void put(int32_t line, int32_t p, char16_t c) {
    if (lines_[line][p] == c) return;
    lines_[line][p] = c;
    tree_changed_lines()[size_t(line >> 3)] |= uint8_t(1u << (line & 7));
  }
  void keep_last_code(int32_t line) {
    const int32_t n = lines_[line] ? tree_prefix_length(lines_[line]) : 0;
    for (int32_t p = 0; p + 1 < n; ++p) put(line, p, kTreeEmpty);
  }
  void match_next(int32_t i) {
    if (!lines_[i]) return;
    for (int32_t p = 0; p < tree_prefix_length(lines_[i]); ++p) {
      const char16_t c = lines_[i][p];
      const bool below = has_connector(code_at(lines_, i + 1, p));
      if (is_last(c) && below) put(i, p, char16_t(c - 3));
      else if (c == kTreeVertical && !below) put(i, p, kTreeEmpty);
      else if (is_branch(c) && !below) put(i, p, char16_t(c + 3));
    }
  }
  // A connector above that now leads nowhere ends, one that is needed starts.
  void mend_above(int32_t i) {
    if (!lines_[i]) return;
    for (int32_t p = 0; p < tree_prefix_length(lines_[i]); ++p) {
      const char16_t c = lines_[i][p], above = code_at(lines_, i - 1, p);
      if (c == kTreeEmpty && has_connector(above)) walk_up(i - 1, p, true);
      else if (c != kTreeEmpty && above == kTreeEmpty) walk_up(i - 1, p, false);
    }
  }
  void walk_up(int32_t j, int32_t p, bool ending) {
    for (; j >= 0; --j) {
      const char16_t c = code_at(lines_, j, p);
      if (!c || (ending ? is_last(c) : is_branch(c))) return;
      if (ending && c == kTreeVertical) put(j, p, kTreeEmpty);
      else if (ending && is_branch(c)) put(j, p, char16_t(c + 3));
      else if (!ending && c == kTreeEmpty) put(j, p, kTreeVertical);
      else if (!ending && is_last(c)) put(j, p, char16_t(c - 3));
    }
  }
  char16_t** lines_;
  int32_t count_;
};

}  // namespace

int32_t tree_prefix_length(const char16_t* text) {
  int32_t n = 0;
  if (text)
    while (is_prefix_code(text[n])) ++n;
  return n;
}

int32_t tree_node_collapsed(const char16_t* text) {
  const int32_t n = tree_prefix_length(text);
  if (n == 0) return -1;
  const char16_t c = text[n - 1];
  return c == kTreeBranchPlus || c == kTreeLastPlus || c == kTreePlus ? n : -1;
}

int32_t tree_node_expanded(const char16_t* text) {
  const int32_t n = tree_prefix_length(text);
  if (n == 0) return -1;
  const char16_t c = text[n - 1];
  return c == kTreeBranchMinus || c == kTreeLastMinus || c == kTreeMinus ? n : -1;
}

std::vector<uint8_t>& tree_changed_lines() {
  static std::vector<uint8_t> bits;
  return bits;
}

void list_fix_tree_lines(obj_rec* list) {
  list_rec* l = text_list_of(list);
  if (!l || !l->lines) return;
  Fixer(l->lines, l->line_count).run();
}

int32_t list_expand_to_line(obj_rec* list, int32_t line) {
  list_rec* l = text_list_of(list);
  if (!l || !l->lines || line < 0 || line >= l->line_count) return -1;
  int32_t result = line, depth = tree_prefix_length(l->lines[line]) - 1;
  bool opened = false;
  for (int32_t j = line - 1; j >= 0 && depth > 0; --j) {
    char16_t* s = l->lines[j];
    if (!s || tree_prefix_length(s) < depth) continue;
    char16_t& c = s[depth - 1];
    if (c == kTreeBranchPlus || c == kTreeLastPlus || c == kTreePlus) {
      c = c == kTreePlus ? kTreeMinus : char16_t(c + 1);
      result = j, opened = true, --depth;
    } else if (c == kTreeBranchMinus || c == kTreeLastMinus || c == kTreeMinus) {
      --depth;
    }
  }
  if (opened) list_build_tree_view(list);
  return result;
}

}  // namespace qe
