#include "tools/QeManual/api_data.h"

#include <algorithm>

#include "library/Sarvint9.h"

namespace qe::manual {
namespace {

char16_t fold(char16_t c) { return c < 255 && c >= 'a' && c <= 'z' ? char16_t(c - 32) : (c >= 0xE0 && c < 0xFF && c != 0xF7 ? char16_t(c - 32) : c); }

Text upper(const Text& t) {
  Text out = t;
  for (char16_t& c : out) c = fold(c);
  return out;
}

bool is_pass(char16_t c) { return c == u'\t' || c == u' ' || c == u'!' || c == u'.' || c == u';'; }
bool is_stop(char16_t c) { return is_pass(c) || c == u','; }
bool is_define_separator(char16_t c) { return is_stop(c); }

bool starts_with(const Text& t, const Text& head) { return t.size() >= head.size() && t.compare(0, head.size(), head) == 0; }
bool ends_with(const Text& t, const Text& tail) {
  return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
}

const char16_t* const kSectionKeywords[] = {
    u"Funktion:", u"G\u00fcltigkeit:", u"Besonderheit:", u"Achtung:", u"R\u00fcckgabewert:", u"Verwendung:",
    u"Parameter:", u"Bemerkung:", u"Beispiel:", u"Siehe:", u"Function:", u"Validity:", u"Attention:",
    u"Return value:", u"Usage:", u"Attributes:", u"Remark:", u"Example:", u"See also:"};

int compare_folded(const void* a, const void* b) {
  const Text& x = **static_cast<const Text* const*>(a);
  const Text& y = **static_cast<const Text* const*>(b);
  if (api_name_before(x, y)) return -1;
  return api_name_before(y, x) ? 1 : 0;
}

}  // namespace

bool api_name_before(const Text& a, const Text& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

int ApiNames::find(const Text& name) const {
  if (name.empty() || (name[0] < 256 && !first[name[0]])) return -1;
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : int(it - names.begin());
}

ApiNames make_api_names(const std::vector<Text>& lines) {
  ApiNames out;
  std::vector<const Text*> order;
  for (const Text& l : lines) order.push_back(&l);
  if (!order.empty()) qe_sort(order.data(), int(order.size()), int(sizeof(const Text*)), compare_folded);
  for (const Text* l : order) {
    out.names.push_back(*l);
    if (!l->empty() && (*l)[0] < 256) out.first[(*l)[0]] = true;
  }
  return out;
}

ApiNames& current_api() {
  static ApiNames names;
  return names;
}

const std::vector<Text>& api_names() { return current_api().names; }

Constants parse_constants(const Text& header) {
  Constants out;
  size_t at = 0;
  while (at < header.size()) {
    const Text line = line_at(header, at);
    at = next_line(header, at);
    if (!starts_with(line, u"#define")) continue;
    std::vector<Text> words;
    size_t i = 7;
    while (i < line.size() && words.size() < 2) {
      while (i < line.size() && is_define_separator(line[i])) ++i;
      const size_t start = i;
      while (i < line.size() && !is_define_separator(line[i])) ++i;
      if (i > start) words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;
    out.emplace_back(words[0], words.size() > 1 ? upper(words[1]) : Text());
  }
  static const std::pair<const char16_t*, const char16_t*> kFixed[] = {
      {u"QE_DONT_CHANGE_CAPTION", u"((TCHAR*)-1)"}, {u"QE_DELETE_CAPTION", u"((TCHAR*)0)"},
      {u"QE_DONT_CHANGE_LIST", u"((TCHAR**)-1)"},   {u"QE_DELETE_LIST", u"((TCHAR**)0)"},
      {u"QE_DONT_CHANGE_STRING", u"((TCHAR*)-1)"},  {u"QE_DELETE_STRING", u"((TCHAR*)0)"}};
  for (const auto& [name, value] : kFixed) out.emplace_back(name, upper(value));
  return out;
}

Constants load_constants(const std::string& install_dir, std::string* path) {
  path->clear();
  for (const char* place : {"/DEFS/Sarvint9.h", "/INCLUDE/Sarvint9.h"}) {
    Text header;
    const std::string file = install_dir + place;
    const int id = qe_openA(file.c_str(), QE_FILE_READ);
    if (id < 0) continue;
    const long size = qe_get_size(id);
    std::vector<uint8_t> bytes(size_t(std::max(0L, size)));
    const bool ok = size > 0 && qe_read(id, bytes.data(), int(size)) == size;
    qe_close(id);
    if (!ok) continue;
    *path = file;
    return parse_constants(decode_help_bytes(bytes));
  }
  return parse_constants(Text());
}

std::string shown_header_path(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
    else if (c >= 'a' && c <= 'z') c = char(c - 32);
  }
  return out;
}

const Text* constant_value(const Constants& constants, const Text& name) {
  for (const auto& [n, v] : constants)
    if (n == name) return &v;
  return nullptr;
}

bool is_section_keyword(const Text& line, const std::vector<Text>& book_keywords) {
  for (const char16_t* k : kSectionKeywords)
    if (line == k) return true;
  return std::find(book_keywords.begin(), book_keywords.end(), line) != book_keywords.end();
}

int word_scan(const Text& line, size_t start, size_t* end) {
  if (line.empty() || start >= line.size()) return -1;
  size_t i = start;
  if (i > 0 && !is_pass(line[i])) ++i;
  while (i < line.size() && is_pass(line[i])) ++i;
  size_t e = i;
  while (e < line.size() && !is_stop(line[e])) ++e;
  if (e == i) return -1;
  *end = e;
  return int(i);
}

Text LineFormatter::heading(const Text& line) const {
  if (mode == kModeGroups) {
    Text out = icon_sequence(resource, 1);
    out += kHalfSpace;
    out += control_sequence(58, text_colour, 0);
    out += ends_with(line, u":") ? line.substr(0, line.size() - 1) : line;
    return out;
  }
  return control_sequence(family() + 2, text_colour, 0) + line + control_sequence(0, text_colour, 0);
}

Text LineFormatter::quoted(const Text& line) const {
  return control_sequence(family() + 2, text_colour, 0) + kHalfSpace + line + control_sequence(0, text_colour, 0);
}

Text LineFormatter::prototype_line(const Text& line, bool first) const {
  size_t cut = line.find_last_of(u" \t");
  cut = cut == Text::npos ? 0 : cut;
  if (first && starts_with(line, u"void") && cut > 4 && line.find_first_not_of(u" \t", 4) == cut + 1) cut = 4;
  Text out = control_sequence(family(), 12, 0);
  out += kHalfSpace;
  out += line.substr(0, cut);
  out += control_sequence(first ? family() + 2 : family(), text_colour, 0);
  out += line.substr(cut);
  out += control_sequence(0, text_colour, 0);
  return out;
}

Text LineFormatter::linked(const Text& line, const Text* topic, bool whole, bool column) const {
  Text body = line, out;
  if (!body.empty() && body[0] == u'\t') {
    out = control_sequence(0, text_colour, 0);
    out += kHalfSpace;
    body.erase(0, 1);
    // A first word "QE..." before tabs is set in a column of 32.
    size_t word_end = 0;
    while (word_end < body.size() && !is_blank(body[word_end])) ++word_end;
    if (starts_with(body, u"QE") && word_end <= 29 && word_end < body.size() && body[word_end] == u'\t') {
      size_t after = word_end;
      while (after < body.size() && body[after] == u'\t') ++after;
      body = body.substr(0, word_end) + Text(32 - word_end, u' ') + body.substr(after);
    }
  }
  const bool columns = column && body.find(u"()\t") != Text::npos;
  int type = body_type;
  size_t copied = 0, at = 0, end = 0;
  for (int start; (start = word_scan(body, at, &end)) >= 0; at = end) {
    // Inline sequences already in the line are copied; a control sequence sets the type.
    for (size_t k = copied; k < size_t(start); ++k)
      if (body[k] == kControl) type = control_type(body, k);
    size_t word_end = size_t(start);
    while (word_end < end && body[word_end] != u':') ++word_end;
    const Text word = body.substr(size_t(start), word_end - size_t(start));
    if (word.empty() || inline_length(body, size_t(start)) != 0) continue;
    if (topic && !topic->empty() && starts_with(word, *topic)) continue;
    const int found = names ? names->find(word) : -1;
    if (found < 0) continue;
    const Text& name = names->names[size_t(found)];
    if (mode == kModeGroups && whole) {
      Text group{u' '};
      group += icon_sequence(resource, 2);
      group += kHalfSpace;
      group += control_sequence(body_type + 1, 2, 0);
      group += name;
      return group;
    }
    out += body.substr(copied, size_t(start) - copied);
    out += control_sequence(columns ? 1 : type + 1, 2, 0);
    out += name;
    size_t next = word_end;
    if (columns) {
      // What follows the name up to its tabs, then the rest from column 32.
      size_t tab = body.find(u'\t', next);
      if (tab != Text::npos) {
        Text head = body.substr(next, tab - next);
        out += head;
        while (tab < body.size() && body[tab] == u'\t') ++tab;
        const size_t used = name.size() + head.size();
        if (used < 32) out += Text(32 - used, u' ');
        next = tab;
      }
    }
    out += control_sequence(type, text_colour, 0);
    copied = next;
    end = std::max(end, next);
  }
  out += body.substr(std::min(copied, body.size()));
  return out;
}

Text LineFormatter::format(const Text& given, const Text* topic_given, int index, bool whole, bool column) {
  Text topic_text;
  const Text* topic = nullptr;
  if (topic_given) {
    topic_text = *topic_given;
    while (!topic_text.empty() && topic_text.back() == u' ') topic_text.pop_back();
    topic = &topic_text;
  }
  Text line = given;
  if (topic && index == 0) {
    // The topic's first line: a long run of blanks after the first word is shortened to five.
    const size_t word = line.find(u' ');
    if (word != Text::npos && word > 0) {
      const size_t after = line.find_first_not_of(u' ', word);
      if (after != Text::npos && after - word > 5) line.replace(word, after - word, Text(5, u' '));
    }
  }
  Text out;
  const bool group_line = whole && ends_with(line, u":") && (line.find(u' ') == Text::npos || mode == kModeGroups);
  if ((topic && index == 0) || is_section_keyword(line, keywords) || group_line) {
    out = heading(line);
  } else if (line.size() >= 2 && line.front() == u'\'' && line.back() == u'\'') {
    out = quoted(line);
  } else if (starts_with(line, u"#include")) {
    out = control_sequence(family(), 1, 0) + kHalfSpace + line + control_sequence(0, text_colour, 0);
  } else if (prototype_ && (starts_with(line, u");") || starts_with(line, u"..."))) {
    prototype_ = false;
    out = quoted(line);
  } else if (index < 10 && ends_with(line, u"(")) {
    prototype_ = true;
    out = prototype_line(line, true);
  } else if (prototype_) {
    out = prototype_line(line, false);
  } else {
    out = linked(line, topic, whole, column);
  }
  if (!topic || mode == kModeGroups) return out;
  return Text{kHalfSpace, kHalfSpace} + out;
}

LineFormatter& current_formatter() {
  static LineFormatter f;
  f.names = &current_api();
  return f;
}

void format_line(Text& line, const Text& topic, int display_index, bool whole_line, bool column) {
  if (current_api().empty()) return;
  // A line that already holds a link stays as it is.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == kControl && (control_type(line, i) & 1)) return;
  LineFormatter& f = current_formatter();
  const int mode = f.mode;
  f.mode = kModeTopic;
  // A help page's lines keep their own look: only the names become links.
  line = topic.empty() ? f.linked(line, nullptr, whole_line, column)
                       : f.format(line, &topic, display_index, whole_line, column);
  f.mode = mode;
}

}  // namespace qe::manual
