#include "tools/QeWrite/write_keys.h"

#include <algorithm>

namespace qe::write {
namespace {

constexpr int32_t ctrl(char letter) { return letter - 'A' + 1; }

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

TextView skip_blanks(TextView t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  return t;
}

bool begins_without_blanks(TextView line, TextView start) {
  line = skip_blanks(line);
  start = skip_blanks(start);
  return line.substr(0, start.size()) == start;
}

bool word_stop(char16_t c, bool hash_stops) {
  if (c == 0x23) return hash_stops;
  return c == 0x09 || c == 0x0A || (c >= 0x20 && c <= 0x22) || c == 0x26 || (c >= 0x28 && c <= 0x2F) ||
         (c >= 0x3A && c <= 0x3C) || c == 0x3E || (c >= 0x5B && c <= 0x5E) || (c >= 0x7B && c <= 0x7E);
}

bool before(Position a, Position b) { return a.line < b.line || (a.line == b.line && a.column < b.column); }

bool name_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

KeyTable classic_key_table() {
  KeyTable t{};
  auto pair = [&](int i, char a, char b) { t[size_t(i)] = {ctrl(a), ctrl(b)}; };
  auto one = [&](int i, int32_t key) { t[size_t(i)] = {key, 0}; };
  pair(0, 'Q', 'L');
  pair(1, 'K', 'B');
  pair(2, 'K', 'K');
  pair(3, 'Q', 'R');
  pair(4, 'Q', 'C');
  one(5, ctrl('Y'));
  one(6, ctrl('T'));
  pair(7, 'Q', 'F');
  pair(8, 'Q', 'A');
  pair(9, 'K', 'X');
  pair(10, 'K', 'S');
  pair(11, 'K', 'Q');
  pair(12, 'K', 'W');
  pair(13, 'K', 'R');
  one(14, ctrl('W'));
  one(15, ctrl('R'));
  pair(16, 'K', 'V');
  pair(17, 'K', 'C');
  pair(18, 'K', 'Y');
  one(19, ctrl('L'));
  pair(20, 'Q', 'S');
  pair(21, 'Q', 'D');
  pair(22, 'Q', 'B');
  pair(23, 'Q', 'K');
  one(24, ctrl('U'));
  one(25, ctrl('Z'));
  pair(26, 'K', 'D');
  one(27, ctrl('N'));
  one(28, ctrl('P'));
  one(35, ctrl('F'));
  one(37, ctrl('G'));
  one(38, kKeyF3);
  return t;
}

int32_t translate_key(int32_t key) {
  switch (key) {
    case 0x03: return kKeyCtrlInsert;
    case 0x16: return kKeyShiftInsert;
    case 0x18: return kKeyShiftDelete;
    default: return key;
  }
}

bool is_movement_key(int32_t key) {
  switch (key) {
    case kKeyLeft: case kKeyRight: case kKeyUp: case kKeyDown:
    case kKeyHome: case kKeyEnd: case kKeyPageUp: case kKeyPageDown: return true;
    default: return false;
  }
}

int single_key_command(const KeyTable& t, int32_t key, bool& two_key) {
  two_key = false;
  if (key == 0) return -1;
  for (int i = 0; i < kCommandCount; ++i) {
    if (t[size_t(i)].first != key) continue;
    if (t[size_t(i)].second == 0) return i;
    two_key = true;
    return -1;
  }
  return -1;
}

int pair_command(const KeyTable& t, int32_t first, int32_t second) {
  if (first == 0 || second == 0) return -1;
  if (second >= 'a' && second <= 'z') second = second - 'a' + 1;
  for (int i = 0; i < kCommandCount; ++i)
    if (t[size_t(i)].first == first && t[size_t(i)].second == second) return i;
  return -1;
}

std::optional<int32_t> nearest_line(const std::vector<Text>& lines, int32_t line, TextView start) {
  const auto n = int32_t(lines.size());
  if (line < 0 || line >= n) return std::nullopt;
  for (int32_t d = 0; line - d >= 0 || line + d < n; ++d) {
    if (line - d >= 0 && begins_without_blanks(lines[size_t(line - d)], start)) return line - d;
    if (d > 0 && line + d < n && begins_without_blanks(lines[size_t(line + d)], start)) return line + d;
  }
  return line;
}

std::pair<int32_t, int32_t> word_around(TextView line, int32_t column) {
  const auto n = int32_t(line.size());
  column = std::clamp(column, 0, n);
  int32_t first = std::min(column, n - 1);
  while (first >= 0 && !word_stop(line[size_t(first)], true)) --first;
  ++first;
  int32_t end = first;
  while (end < n && !word_stop(line[size_t(end)], false)) ++end;
  return {first, end};
}

std::string help_word(TextView line, int32_t first, int32_t end) {
  // Blanks and double quotes end words, so the word stays one argument of the command line.
  std::string word;
  const bool to_end = end >= int32_t(line.size());
  for (int32_t i = first; i < end && i < int32_t(line.size()); ++i) {
    const char16_t c = line[size_t(i)];
    if (to_end && !name_char(c)) break;
    if (c < 0x80) word += char(c);
  }
  return word;
}

std::vector<int32_t> pending_keys(int32_t key, int tab_handling, bool indent_lines, TextView line, int32_t column) {
  if (key == kKeyTab && tab_handling > 0) return std::vector<int32_t>(size_t(std::min(tab_handling, kTabLimit)), ' ');
  std::vector<int32_t> keys{key};
  if (key == kKeyReturn && indent_lines) {
    for (int32_t i = 0; i < column && i < int32_t(line.size()) && is_blank(line[size_t(i)]); ++i)
      keys.push_back(line[size_t(i)]);
  }
  return keys;
}

Position moved_by_insertion(Position bound, Position at, Position end, bool start_bound) {
  if (before(bound, at) || (!start_bound && !before(at, bound))) return bound;
  if (bound.line == at.line) return {end.line, end.column + bound.column - at.column};
  return {bound.line + end.line - at.line, bound.column};
}

Position moved_by_removal(Position bound, Position from, Position to) {
  if (!before(from, bound)) return bound;
  if (before(bound, to)) return from;
  if (bound.line == to.line) return {from.line, from.column + bound.column - to.column};
  return {bound.line - (to.line - from.line), bound.column};
}

}  // namespace qe::write
