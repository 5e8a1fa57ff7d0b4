#include "tools/QeManual/help_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/files/files.h"
#include "library/objects/texts.h"
#include "library/text/text.h"

namespace qe::manual {

size_t inline_length(const Text& text, size_t at) {
  if (at >= text.size()) return 0;
  const size_t left = text.size() - at;
  if (text[at] == kControl) return std::min(kControlLength, left);
  if (text[at] == kIconMark) return std::min(kIconLength, left);
  return 0;
}

Text control_sequence(int type, int colour, int height) {
  // The background stays as it is (-1); a height of 8 or more rides in the last unit.
  qe_wchar b[5] = {};
  qe_make_text_ctrlW(b, type, height, colour, -1);
  return Text(b, 4);
}

int control_height(const Text& text, size_t at) {
  if (at + kControlLength > text.size() || text[at] != kControl) return -1;
  // The background with its '0' stays below 1024.
  const int h = int(text[at + 3]) >> 10;
  return h >= 8 ? h : -1;
}

Text icon_sequence(int resource, int icon) {
  // The pool as the server reads it: 253 - 256 + '0'.
  Text out{kIconMark, char16_t(resource + '0'), char16_t(kIconPool - 256 + '0')};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%5d", icon);
  for (int i = 0; i < 5; ++i) out.push_back(char16_t(digits[i]));
  return out;
}

int icon_of(const Text& text, size_t at) {
  if (at + kIconLength > text.size() || text[at] != kIconMark) return -1;
  int value = 0;
  bool any = false;
  for (size_t i = at + 3; i < at + kIconLength; ++i) {
    const char16_t c = text[i];
    if (c == ' ' && !any) continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : -1;
}

int control_type(const Text& text, size_t at) {
  if (at + kControlLength > text.size() || text[at] != kControl) return -1;
  return int(text[at + 1]) - '0';
}

Text plain(const Text& text) {
  Text out;
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = inline_length(text, i)) {
      i += n;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

bool is_line_end(char16_t c) { return c == '\r' || c == '\n'; }
bool is_blank(char16_t c) { return c == ' ' || c == '\t'; }

Text decode_help_bytes(const std::vector<uint8_t>& bytes) {
  Text out;
  if (bytes.size() >= 2) {
    const char16_t first = char16_t(bytes[0] | bytes[1] << 8);
    if (first == 0xFEFF || first == 0xFFFE) {
      const bool swap = first == 0xFFFE;
      out.reserve(bytes.size() / 2);
      for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        out.push_back(swap ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i] | bytes[i + 1] << 8));
      return out;
    }
  }
  // 8-bit text; a NUL byte would end the conversion, so each piece is converted alone.
  size_t start = 0;
  while (start < bytes.size()) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(bytes.data() + start, 0, bytes.size() - start));
    const size_t end = nul ? size_t(nul - bytes.data()) : bytes.size();
    if (end > start) {
      std::string piece(reinterpret_cast<const char*>(bytes.data() + start), end - start);
      std::vector<qe_wchar> wide(piece.size() + 1);
      const int n = ansi_to_unicode(piece.c_str(), wide.data());
      out.append(wide.data(), size_t(std::max(0, n)));
    }
    start = end + 1;
  }
  return out;
}

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

size_t last_separator(const std::string& s, size_t before) {
  if (before == 0) return std::string::npos;
  const size_t p = s.find_last_of("/\\", before - 1);
  return p;
}

int open_nonempty(const std::string& path) {
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return -1;
  if (qe_get_size(id) <= 0) {
    qe_close(id);
    return -1;
  }
  return id;
}

}  // namespace

std::string find_help_file(const std::string& given, const std::string& extension) {
  std::string name = given;
  if (ends_with(name, ".hlp"))
    name.resize(name.size() - 4);
  else if (!extension.empty() && ends_with(name, extension))
    name.resize(name.size() - extension.size());
  std::vector<std::string> tries{name + extension};
  const size_t file_sep = last_separator(name, name.size());
  if (file_sep != std::string::npos) {
    const size_t dir_sep = last_separator(name, file_sep);
    const size_t dir_start = dir_sep == std::string::npos ? 0 : dir_sep + 1;
    const std::string file = name.substr(file_sep);  // with its separator
    // Without the last directory, then with "EN" in its place.
    tries.push_back(name.substr(0, dir_start == 0 ? 0 : dir_start - 1) + file + extension);
    tries.push_back(name.substr(0, dir_start) + "EN" + file + extension);
    // The directory just before the file name removed.
    tries.push_back(name.substr(0, dir_start) + file.substr(1) + extension);
  }
  for (const std::string& path : tries) {
    if (path.empty()) continue;
    const int id = open_nonempty(path);
    if (id < 0) continue;
    qe_close(id);
    return path;
  }
  return {};
}

int open_help_file(const std::string& name, const std::string& extension) {
  const std::string path = find_help_file(name, extension);
  return path.empty() ? -1 : open_nonempty(path);
}

bool read_help_text(const std::string& name, Text* out) {
  std::string extension = ".hlp";
  if (name.size() >= 4 && name[name.size() - 4] == '.') extension = name.substr(name.size() - 4);
  const int id = open_help_file(name, extension);
  if (id < 0) return false;
  const long size = qe_get_size(id);
  std::vector<uint8_t> bytes(size_t(std::max(0L, size)));
  const bool ok = size > 0 && qe_read(id, bytes.data(), int(size)) == size;
  qe_close(id);
  if (!ok) return false;
  *out = decode_help_bytes(bytes);
  return true;
}

Text line_at(const Text& text, size_t at) {
  size_t end = at;
  while (end < text.size() && !is_line_end(text[end])) ++end;
  return text.substr(std::min(at, text.size()), end - std::min(at, end));
}

size_t next_line(const Text& text, size_t at) {
  while (at < text.size() && !is_line_end(text[at])) ++at;
  if (at < text.size() && text[at] == '\r') ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  return at;
}

namespace {

bool starts_with_at(const Text& text, size_t at, const Text& word) {
  return !word.empty() && text.size() >= at + word.size() && text.compare(at, word.size(), word) == 0;
}

size_t skip_inline(const Text& line, size_t i) {
  for (;;) {
    if (const size_t n = inline_length(line, i)) {
      i += n;
    } else if (i < line.size() && line[i] == kHalfSpace) {
      ++i;
    } else {
      return i;
    }
  }
}

}  // namespace

int line_level(Text& line, const std::vector<Text>& keywords, bool fix) {
  size_t i = skip_inline(line, 0);
  while (i < line.size() && line[i] == '<') {
    const size_t close = line.find(u'>', i);
    if (close == Text::npos) return 0;
    i = close + 1;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) return 9;
    if (line[i] != '<') return 0;
    i = skip_inline(line, i);
  }
  // A number of digits and dots.
  size_t run = i;
  int digits = 0, dots = 0;
  while (run < line.size() && ((line[run] >= '0' && line[run] <= '9') || line[run] == '.')) {
    (line[run] == '.' ? dots : digits)++;
    ++run;
  }
  if (digits > 0 && dots > 0) {
    if (fix && run < line.size() && is_blank(line[run])) {
      size_t after = run + 1;
      while (after < line.size() && is_blank(line[after])) ++after;
      if (after < line.size()) {
        line[run] = ' ';
        line.erase(run + 1, after - run - 1);
      }
    }
    return dots;
  }
  // A first word that ends with ':'.
  size_t word_end = i;
  while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
  if (word_end > i && line[word_end - 1] == ':') {
    size_t rest = word_end;
    while (rest < line.size() && line[rest] == ' ') ++rest;
    return rest >= line.size() ? 8 : 0;
  }
  size_t lead = 0;
  while (lead < line.size() && is_blank(line[lead])) ++lead;
  for (const Text& k : keywords)
    if (starts_with_at(line, lead, k)) return 8;
  return 0;
}

size_t find(const Text& text, const char* word, size_t from) {
  const size_t n = std::strlen(word);
  if (n == 0 || text.size() < n) return Text::npos;
  for (size_t i = from; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && text[i + k] == char16_t(uint8_t(word[k]))) ++k;
    if (k == n) return i;
  }
  return Text::npos;
}

bool contains(const Text& text, const char* word) { return find(text, word) != Text::npos; }

namespace {

bool matches_at(const Text& text, size_t at, const char* word) {
  const size_t n = std::strlen(word);
  if (at + n > text.size()) return false;
  for (size_t k = 0; k < n; ++k)
    if (text[at + k] != char16_t(uint8_t(word[k]))) return false;
  return true;
}

// The value of an attribute inside a tag: after the name, blanks, '=' and
// quotes, up to a quote, '>' or the end.
Text attribute(const Text& tag, const char* name) {
  const size_t at = find(tag, name);
  if (at == Text::npos) return {};
  size_t i = at + std::strlen(name);
  while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\'')) ++i;
  size_t end = i;
  while (end < tag.size() && tag[end] != '"' && tag[end] != '\'' && tag[end] != '>') ++end;
  return tag.substr(i, end - i);
}

}  // namespace

bool parse_tag(const Text& text, size_t at, Tag* tag) {
  if (at >= text.size() || text[at] != '<') return false;
  const size_t close = text.find(u'>', at);
  const size_t end = close == Text::npos ? text.size() : close + 1;
  *tag = Tag{};
  tag->end = end;
  if (matches_at(text, at, "<b>")) {
    tag->kind = 1;
  } else if (matches_at(text, at, "</b>")) {
    tag->kind = 2;
  } else if (matches_at(text, at, "</a>")) {
    tag->kind = 4;
  } else if (matches_at(text, at, "<a ")) {
    const Text inside = text.substr(at, end - at);
    if (contains(inside, "name=")) {
      tag->kind = 5;
      tag->name = attribute(inside, "name=");
      tag->index = attribute(inside, "index=");
    } else if (contains(inside, "href=")) {
      tag->kind = 3;
      tag->href = attribute(inside, "href=");
      tag->target = attribute(inside, "target=");
    }
  }
  return tag->kind != 0;
}

bool parse_command(const Text& text, size_t at, PageCommand* command) {
  if (at >= text.size() || text[at] != '|') return false;
  static const std::pair<const char*, Command> kWords[] = {
      {"BITMAP:", Command::bitmap},   {"FONT:", Command::font},         {"TEXT:", Command::text},
      {"POINT", Command::point},      {"CAPTION:", Command::caption},   {"KEYWORD:", Command::keyword},
      {"HYPERLINK:", Command::hyperlink}, {"BOOKNAME:", Command::bookname}, {"COLOR:", Command::color}};
  Command kind = Command::none;
  for (const auto& [word, k] : kWords)
    if (matches_at(text, at + 1, word)) kind = k;
  if (kind == Command::none) return false;
  size_t end = at + 1;
  while (end < text.size() && !is_line_end(text[end]) && text[end] != '|') ++end;
  command->kind = kind;
  command->body = text.substr(at + 1, std::min(end - at - 1, kMaxCommand));
  command->end = end < text.size() ? end + 1 : end;
  return true;
}

namespace {

// Every value after `key` up to CR, LF, '|' or the end.
std::vector<Text> values_of(const Text& text, const char* key, size_t limit) {
  std::vector<Text> out;
  for (size_t at = find(text, key); at != Text::npos && out.size() < limit; at = find(text, key, at + 1)) {
    size_t i = at + std::strlen(key), end = i;
    while (end < text.size() && !is_line_end(text[end]) && text[end] != '|') ++end;
    out.push_back(text.substr(i, end - i));
  }
  return out;
}

}  // namespace

CoverKeys parse_cover_keys(const Text& text) {
  CoverKeys keys;
  if (auto v = values_of(text, "CAPTION:", 1); !v.empty()) keys.caption = v[0];
  if (auto v = values_of(text, "BOOKNAME:", 1); !v.empty()) keys.bookname = v[0];
  for (Text& k : values_of(text, "KEYWORD:", kMaxKeywords))
    if (!k.empty()) keys.keywords.push_back(std::move(k));
  return keys;
}

Text to_text(const std::string& s) {
  std::vector<qe_wchar> wide(s.size() + 1);
  const int n = utf8_to_wcs(s.c_str(), wide.data());
  if (n >= 0) return Text(wide.data(), size_t(n));
  return Text(s.begin(), s.end());
}

std::string to_utf8(const Text& s) {
  std::string out(s.size() * 3 + 1, '\0');
  const Text copy = s;  // terminated
  const int n = wcs_to_utf8(copy.c_str(), out.data());
  out.resize(size_t(std::max(0, n)));
  return out;
}

}  // namespace qe::manual
