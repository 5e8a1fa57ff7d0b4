#include "tools/QeList/make_lines.h"

#include <initializer_list>

#include "library/objects/texts.h"

namespace qe {
namespace {

// Longer runs of digits are no source position; the line is an ordinary one.
constexpr size_t kMaxNumberDigits = 39;

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool has_any(const std::string& s, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (has(s, p)) return true;
  return false;
}

std::string head(const std::string& s, size_t n) { return s.substr(0, n); }

std::string colour(int c) { return text_control(-1, c); }

struct Position {
  size_t colon;        // the first ':' with something after it
  std::string digits;  // the number right after it, followed by ':'
};

bool source_position(const std::string& l, Position& pos) {
  const size_t p = l.find(':');
  if (p == std::string::npos || p + 1 >= l.size()) return false;
  size_t e = p + 1;
  while (e < l.size() && l[e] >= '0' && l[e] <= '9') ++e;
  const size_t n = e - p - 1;
  if (n == 0 || n > kMaxNumberDigits || e >= l.size() || l[e] != ':') return false;
  pos = {p, l.substr(p + 1, n)};
  return true;
}

std::string tool_error(MakeState& st, const std::string& l) {
  if (head(l, 6) != st.prefix) ++st.errors;
  st.prefix = head(l, 6);
  return colour(9) + l;
}

std::string numbered(MakeState& st, const std::string& l, const Position& pos) {
  const std::string message = l.substr(pos.colon + pos.digits.size() + 2);
  const bool warning = has(l, "warning:");
  if (!st.included_from && has(l, ".h:") && !warning) {
    ++st.errors;
    st.prefix.clear();
    return l.substr(0, pos.colon + 1) + " " + colour(1) + l.substr(pos.colon + 2);
  }
  std::string start;
  size_t prefix_len;
  if (st.included_from) {
    start = l.substr(0, pos.colon + 1);
    prefix_len = pos.colon + 1;
  } else {
    start = pos.digits + ":    ";
    prefix_len = 6;
  }
  if (warning) {
    const std::string out = start + colour(4) + message;
    if (head(out, prefix_len) != st.prefix) ++st.warnings;
    st.prefix = head(out, prefix_len);
    return out;
  }
  if (st.included_from) return l;
  if (has_any(l, {"o such file or directory", " undefined reference", " undefined or invalid"})) {
    ++st.errors;
    st.prefix = head(l, 6);
    return text_control(2, 0) + l.substr(0, pos.colon) + colour(1) + message;
  }
  const std::string out = start + colour(1) + message;
  if (st.prefix.size() > 6 && head(out, 6) != st.prefix) ++st.errors;
  st.prefix = head(out, 6);
  return out;
}

std::string ordinary(MakeState& st, std::string l) {
  std::string out;
  if (has_any(l, {"o rule to make", "o such file or directory", "undefined reference to"})) {
    ++st.errors;
    out = text_control(0, 1) + l;
  } else if (has(l, "In file included from")) {
    st.included_from = true;
    out = text_control(2, 0) + l;
  } else {
    if (has(l, " from ") && l.compare(0, 10, "          ") == 0) l.erase(0, 10);
    out = l;
  }
  st.prefix = head(l, 6);
  return out;
}

}  // namespace

std::string text_control(int attribute, int c) {
  char buf[8];
  qe_make_text_ctrlA(buf, attribute, -1, c, -1);
  return std::string(buf, 4);
}

std::string label_line(int c, const std::string& text) {
  return text_control(c == 0 ? 2 : -1, c) + text;
}

std::string format_make_line(MakeState& st, const std::string& l) {
  if (has(l, "ERROR:") || (has(l, "Error") && (has(l, "make: ") || has(l, "gcc: "))))
    return tool_error(st, l);
  if (has_any(l, {".c:", ".h:", ".cpp:", ".hpp:", ".txt:", ".def:", ".hin:"}) && !has(l, "included from ")) {
    Position pos;
    if (source_position(l, pos)) return numbered(st, l, pos);
    if (has_any(l, {" function ", "n file included from", "t top level"})) {
      st.included_from = has(l, "n file included from");
      st.prefix = head(l, 6);
      return text_control(2, 0) + l;
    }
  }
  return ordinary(st, l);
}

}  // namespace qe
