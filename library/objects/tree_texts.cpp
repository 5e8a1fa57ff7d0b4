// Indented lines turned into the tree codes list objects draw as lines:
// 16 blank, 17 vertical, 18/19/20 a branch with a sibling after it, 21/22/23
// the last branch of its level (19, 20, 22 and 23 for entries with sub-entries).
#include <vector>

#include "library/objects/popups.h"

namespace qe::objects {
namespace {

enum : int { kBlank = 16, kVertical = 17, kBranch = 18, kBranchSubA = 19, kBranchSubB = 20, kLast = 21,
             kLastSubA = 22, kLastSubB = 23 };

template <typename Char>
bool is_code(Char c) {
  return c >= 16 && c <= 31;
}

template <typename Char>
int depth(const Char* line) {
  int n = 0;
  while (line && is_code(line[n])) ++n;
  return n;
}

template <typename Char>
int leading_blanks_to_codes(Char** lines, int count) {
  int changed = 0;
  for (int i = 0; i < count; ++i)
    for (Char* c = lines[i]; c && *c == ' '; ++c, ++changed) *c = Char(kBlank);
  return changed;
}

template <typename Char>
Char last_of(Char c) {
  return Char(c == kBranchSubA || c == kLastSubA ? kLastSubA : c == kBranchSubB || c == kLastSubB ? kLastSubB : kLast);
}

template <typename Char>
Char sibling_of(Char c) {
  return Char(c == kBranchSubA || c == kLastSubA ? kBranchSubA
              : c == kBranchSubB || c == kLastSubB ? kBranchSubB
                                                   : kBranch);
}

// A vertical line in column `col` that nothing below continues: it stops at
// the branch it came from.
template <typename Char>
void end_vertical(Char** lines, const std::vector<int>& depths, int from, int col) {
  int r = from;
  for (; r >= 0 && depths[size_t(r)] > col && lines[r][col] == kVertical; --r) lines[r][col] = Char(kBlank);
  if (r < 0 || depths[size_t(r)] <= col) return;
  const Char c = lines[r][col];
  lines[r][col] = Char(c == kBranchSubA ? kLastSubA : c == kBranchSubB ? kLastSubB : kLast);
}

template <typename Char>
void connect_lines(Char** lines, int count) {
  std::vector<int> depths(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) depths[size_t(i)] = depth(lines[i]);
  for (int i = 0; i < count; ++i) {
    const int n = depths[size_t(i)];
    for (int j = 0; j < n; ++j) {
      int k = i + 1;
      while (k < count && depths[size_t(k)] - 1 > j) ++k;
      Char& c = lines[i][j];
      if (j < n - 1) {
        c = Char(k < count ? kVertical : kBlank);
        continue;
      }
      const bool last = i == count - 1 || k == count || depths[size_t(i + 1)] < n;
      if (!last) {
        c = sibling_of(c);
        continue;
      }
      c = last_of(c);
      for (int col = j - 1; col >= 0 && i + 1 < count; --col)
        if (lines[i][col] == kVertical && depths[size_t(i + 1)] - 1 < col) end_vertical(lines, depths, i, col);
    }
  }
}

template <typename Char>
void mark_sub_entries(Char** lines, int count) {
  if (!lines) return;
  for (int i = 0; i + 1 < count; ++i) {
    const int j = depth(lines[i]), k = depth(lines[i + 1]);
    if (j <= 0 || j >= k) continue;
    Char& c = lines[i][j - 1];
    if (c == kBranch) c = Char(kBranchSubA);
    else if (c == kLast) c = Char(kLastSubA);
  }
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_make_tree_structW(qe_wchar** lines, int count) {
  if (!lines) return -1;
  if (count <= 0) return 0;
  leading_blanks_to_codes(lines, count);
  connect_lines(lines, count);
  return count;
}

QE_API int qe_make_tree_structA(char** lines, int count) {
  if (!lines) return -1;
  if (count <= 0) return 0;
  const int changed = leading_blanks_to_codes(lines, count);
  connect_lines(lines, count);
  if (changed > 0) qe_make_tree_struct_plusA(lines, count);
  return count;
}

QE_API void qe_make_tree_struct_plusW(qe_wchar** lines, int count) { mark_sub_entries(lines, count); }

QE_API void qe_make_tree_struct_plusA(char** lines, int count) { mark_sub_entries(lines, count); }

}  // extern "C"
