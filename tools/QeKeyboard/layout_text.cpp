#include "tools/QeKeyboard/layout_text.h"

#include <optional>
#include <sstream>
#include <vector>

#include "tools/QeKeyboard/keyboard_placement.h"

namespace qe {
namespace {

std::optional<char32_t> decode_utf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b = static_cast<unsigned char>(s[0]);
  const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || static_cast<int>(s.size()) != len) return std::nullopt;
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    const auto x = static_cast<unsigned char>(s[i]);
    if ((x & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (x & 0x3F);
  }
  return c;
}

std::optional<char16_t> level_value(std::string_view token) {
  if (token == "--") return char16_t{0};
  bool dead = false;
  if (token.size() > 5 && token.substr(0, 5) == "dead:") {
    dead = true;
    token.remove_prefix(5);
  }
  char32_t c = 0;
  if (token.size() > 2 && token.substr(0, 2) == "U+") {
    const std::string_view hex = token.substr(2);
    if (hex.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char h : hex) {
      const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<unsigned>(d);
    }
    c = static_cast<char32_t>(v);
  } else if (auto u = decode_utf8(token)) {
    c = *u;
  } else {
    return std::nullopt;
  }
  if (c > 0xFFFF || (dead && !is_dead_char(static_cast<char16_t>(c)))) return std::nullopt;
  return dead ? dead_mark(static_cast<char16_t>(c)) : static_cast<char16_t>(c);
}

}  // namespace

bool parse_layout_text(std::string_view text, KeyboardLayout& layout, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    const auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "type" && w.size() == 2) {
      const long t = parse_decimal(w[1].c_str());
      if (t != 101 && t != 102 && t != 106) return fail("type must be 101, 102 or 106");
      layout.type_object = t == 106 ? kType106 : t == 102 ? kType102 : kType101;
    } else if (w[0] == "base" && w.size() == 2 && w[1] == "us") {
      const int type = layout.type_object;
      layout = builtin_us_layout();
      layout.type_object = type;
    } else {
      const char* end = nullptr;
      const long scan = parse_decimal(w[0].c_str(), &end);
      if (*end || scan < 0 || scan >= kScanCount) return fail("no scan index: " + w[0]);
      if (w.size() > 5) return fail("more than four levels");
      for (size_t level = 1; level < w.size(); ++level) {
        const auto v = level_value(w[level]);
        if (!v) return fail("bad character: " + w[level]);
        layout.tables[level - 1][scan] = *v;
      }
    }
  }
  return true;
}

}  // namespace qe
