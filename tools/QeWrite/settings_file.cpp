#include "tools/QeWrite/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "library/files/dirs.h"

namespace qe::write {
namespace {

constexpr const char* kClassColourKeys[] = {"COMMENT_COLOR", "CONSTANT_VALUE_COLOR", "RESERVED_WORD_COLOR",
                                            "PREPROCESSOR_COLOR", "STRING_COLOR"};
constexpr const char* kClassTypeKeys[] = {"COMMENT_TYPE", "CONSTANT_VALUE_TYPE", "RESERVED_WORD_TYPE",
                                          "PREPROCESSOR_TYPE", "STRING_TYPE"};
constexpr char16_t kClassic[] = u"EMULATION:CLASSIC";

Text ascii(std::string_view s) { return Text(s.begin(), s.end()); }

struct Writer {
  Text out;
  void text(const char* key, TextView value) {
    out += ascii(key);
    out += u':';
    out += value;
    out += u'\n';
  }
  void number(const char* key, long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    text(key, ascii(digits));
  }
};

// The value of "KEY:" at the start of a line, up to CR, LF or the end; empty when absent.
TextView value_of(TextView all, std::string_view key) {
  const Text k = ascii(key) + u":";
  for (size_t at = 0; at < all.size();) {
    const size_t end = std::min(all.find_first_of(u"\r\n", at), all.size());
    const TextView line = all.substr(at, end - at);
    if (line.substr(0, k.size()) == k) return line.substr(k.size());
    at = end + 1;
  }
  return {};
}

// A number that does not parse or fit keeps the setting.
void read_number(TextView all, const char* key, int& target) {
  const TextView v = value_of(all, key);
  std::string digits;
  for (char16_t c : v) {
    if (c > 0x7f) return;
    digits += char(c);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end != digits.data()) target = value;
}

void read_text(TextView all, const char* key, Text& target) {
  const TextView v = value_of(all, key);
  if (!v.empty()) target = Text(v.substr(0, kSettingTextLimit));
}

}  // namespace

std::string settings_bytes(const EditorSettings& s) {
  Writer w;
  w.text("GREPEXPRESSION", s.search);
  w.text("REPLACEOLD", s.replace_old);
  w.text("REPLACENEW", s.replace_new);
  w.number("CASESENSITIVE", s.case_sensitive);
  w.number("FONTHEIGHT", s.font_height);
  w.number("FONTTYPE", s.font_type);
  if (s.font_colour != -1) w.number("FONTCOLOR", s.font_colour);
  if (s.background != -1) w.number("BACKGND", s.background);
  for (size_t i = 0; i < 5; ++i) w.number(kClassColourKeys[i], s.classes[i].colour);
  for (size_t i = 0; i < 5; ++i) w.number(kClassTypeKeys[i], s.classes[i].type);
  if (s.classic) w.out += Text(kClassic) + u"\n";
  w.number("INSERT", s.insert);
  w.number("INDENTLINES", s.indent_lines);
  w.number("TABHANDLING", s.tab_handling);
  w.text("ENCODING", s.encoding);
  std::string bytes = "\xff\xfe";
  for (char16_t c : w.out) {
    bytes += char(c & 0xff);
    bytes += char(c >> 8);
  }
  return bytes;
}

void parse_settings(std::string_view bytes, EditorSettings& s) {
  size_t at = bytes.substr(0, 2) == "\xff\xfe" ? 2 : 0;
  Text all;
  all.reserve(bytes.size() / 2);
  for (; at + 1 < bytes.size(); at += 2) all += char16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
  read_text(all, "GREPEXPRESSION", s.search);
  read_text(all, "REPLACEOLD", s.replace_old);
  read_text(all, "REPLACENEW", s.replace_new);
  read_number(all, "CASESENSITIVE", s.case_sensitive);
  read_number(all, "FONTHEIGHT", s.font_height);
  read_number(all, "FONTTYPE", s.font_type);
  read_number(all, "FONTCOLOR", s.font_colour);
  read_number(all, "BACKGND", s.background);
  for (size_t i = 0; i < 5; ++i) {
    read_number(all, kClassColourKeys[i], s.classes[i].colour);
    read_number(all, kClassTypeKeys[i], s.classes[i].type);
  }
  // A line of its own, like the keys: a stored search text does not switch it.
  if (value_of(all, "EMULATION") == u"CLASSIC") s.classic = true;
  read_number(all, "INDENTLINES", s.indent_lines);
  read_number(all, "TABHANDLING", s.tab_handling);
}

bool read_settings_file(const std::string& path, EditorSettings& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  parse_settings(bytes, s);
  return true;
}

bool write_settings_file(const std::string& path, EditorSettings& s, int part) {
  const EditorSettings aside = s;
  if (part != kPartAll) (void)read_settings_file(path, s);
  if (part == kPartSearch) {
    s.search = aside.search;
    s.case_sensitive = aside.case_sensitive;
  } else if (part == kPartReplace) {
    s.replace_old = aside.replace_old;
    s.replace_new = aside.replace_new;
    s.case_sensitive = aside.case_sensitive;
  } else {
    s.font_height = aside.font_height;
    s.font_type = aside.font_type;
  }
  const std::string bytes = settings_bytes(s);
  s.search = aside.search;
  s.replace_old = aside.replace_old;
  s.replace_new = aside.replace_new;
  s.case_sensitive = aside.case_sensitive;
  s.font_height = aside.font_height;
  s.font_type = aside.font_type;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

std::string settings_path() {
  char buffer[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathA(buffer) < 0 || !buffer[0]) return {};
  return std::string(buffer) + "/QeWrite.mem";
}

}  // namespace qe::write
