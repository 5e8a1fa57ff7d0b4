#include "tools/QeWrite/colouring.h"

#include <algorithm>
#include <vector>

#include "library/objects/lists.h"
#include "library/objects/texts.h"
#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/file_dialogs.h"

namespace qe::write {
namespace {

using Words = std::array<std::u16string_view, 120>;

Words sorted_words() {
  Words w{u"and", u"and_eq", u"asm", u"auto", u"bitand", u"bitor", u"bool", u"break", u"case", u"catch",
          u"char", u"class", u"compl", u"const", u"const_cast", u"continue", u"default", u"delete", u"do",
          u"double", u"dynamic_cast", u"else", u"enum", u"explicit", u"export", u"extern", u"false", u"float",
          u"for", u"friend", u"goto", u"if", u"inline", u"int", u"long", u"mutable", u"namespace", u"new",
          u"not", u"not_eq", u"operator", u"or", u"or_eq", u"private", u"protected", u"public", u"register",
          u"reinterpret_cast", u"return", u"short", u"signed", u"sizeof", u"static", u"static_cast", u"struct",
          u"switch", u"template", u"this", u"throw", u"true", u"try", u"typedef", u"typeid", u"typename",
          u"union", u"unsigned", u"using", u"virtual", u"void", u"volatile", u"wchar_t", u"while", u"xor",
          u"xor_eq", u"TCHAR", u"_export", u"_import", u"Qe_slider", u"Object", u"Qe_event",
          u"Qe_pointer_event", u"Qe_bitmap_gc", u"Qe_font_metric", u"Graphic_element", u"Dtmod", u"Data_modul",
          u"Qe_rect", u"Qe_task_list", u"Qe_remote_info", u"Qe_window_stack", u"Qe_window_parts", u"Qe_dialog",
          u"QeRscHeader", u"QePixel", u"Qe_color", u"RGBQUAD", u"BITMAPINFOHEADER", u"BITMAPFILEHEADER",
          u"BITMAPINFO", u"Qe_taskbar", u"QE_EXPORT", u"uchar_t", u"Qe_popup", u"Qe_popupA", u"Qe_popupW",
          u"FileEntry", u"FileEntryA", u"FileEntryW", u"Qe_device_table", u"Qe_device_tableA",
          u"Qe_device_tableW", u"Qe_shell_obj", u"Qe_shell_objA", u"Qe_shell_objW", u"QeDisplay", u"QeRGB",
          u"QePoint", u"Qe_softkeyboard_properties", u"Qe_button_state", u"Qe_button_design"};
  std::sort(w.begin(), w.end());
  return w;
}

bool is_delimiter(char16_t c) {
  if (c >= 0x100) return false;
  return c == 0x09 || c == 0x20 || c == 0x21 || c == 0x22 || (c >= 0x26 && c <= 0x2D) || c == 0x2F ||
         (c >= 0x3A && c <= 0x3E) || c == 0x5B || c == 0x5D || c == 0x5E || (c >= 0x7B && c <= 0x7E);
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool is_constant(std::u16string_view t) {
  if (t.empty() || !is_digit(t[0])) return false;
  const bool hex = t.size() > 1 && t[0] == u'0' && t[1] == u'x';
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (is_digit(c) || c == u'.') continue;
    if (i == 1 && c == u'x') continue;
    if (i + 1 == t.size() && c == u'L') continue;
    if (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) continue;
    return false;
  }
  return true;
}

int token_class(std::u16string_view t) {
  if (is_reserved_word(t)) return kReservedClass;
  if (t[0] == u'#') return kPreprocessorClass;
  if (is_constant(t)) return kConstantClass;
  return -1;
}

// Builds one coloured line; the sequences come from the library so that the
// object reads them as its own.
struct Painter {
  const ColourScheme& s;
  std::u16string& out;

  void sequence(int attribute, int colour) {
    qe_wchar buffer[8] = {};
    const int n = qe_make_text_ctrlW(buffer, attribute, -1, colour, -1);
    out.append(buffer, size_t(std::max(n, 0)));
  }
  bool open(int cls) {
    const ClassLook& look = s.classes[size_t(cls)];
    if (look.colour < 0) return false;
    sequence(look.type | s.font_type, look.colour);
    return true;
  }
  void close() { sequence(s.font_type, s.text_colour); }
  void span(int cls, std::u16string_view text, bool closed = true) {
    const bool coloured = cls >= 0 && open(cls);
    out.append(text);
    if (coloured && closed) close();
  }
};

// The end of a "/*" comment opened before `from`: behind its "*/", or npos.
size_t comment_end(std::u16string_view line, size_t from) {
  const size_t at = line.find(u"*/", from);
  return at == std::u16string_view::npos ? at : at + 2;
}

// The end of a string opened at `open`: behind the first unescaped quote, or the line end.
size_t string_end(std::u16string_view line, size_t open) {
  for (size_t i = open + 1; i < line.size(); ++i)
    if (line[i] == u'"' && line[i - 1] != u'\\') return i + 1;
  return line.size();
}

// Length of a character literal at `at` (3 or 4), 0 when there is none.
size_t literal_length(std::u16string_view line, size_t at) {
  if (at + 2 >= line.size()) return 0;
  if (line[at + 1] == u'\\' && at + 3 < line.size() && line[at + 3] == u'\'') return 4;
  if (line[at + 2] == u'\'') return 3;
  return 0;
}

}  // namespace

bool colouring_for_name(const qe_wchar* name) {
  if (!name) return false;
  const std::u16string_view n(name);
  auto ends = [&](std::u16string_view tail, size_t least) {
    return n.size() >= least && n.substr(n.size() - tail.size()) == tail;
  };
  for (auto tail : {u".c", u".h", u".C", u".H"})
    if (ends(tail, 3)) return true;
  for (auto tail : {u".cpp", u".CPP", u".hpp", u".HPP"})
    if (ends(tail, 5)) return true;
  return false;
}

bool is_reserved_word(std::u16string_view word) {
  static const Words words = sorted_words();
  static_assert(std::tuple_size_v<Words> == 120);
  if (word.empty() || word[0] < 0x30 || word[0] > 0x7A) return false;
  return std::binary_search(words.begin(), words.end(), word);
}

uint16_t colour_text(std::u16string_view line, uint16_t state, const ColourScheme& s, std::u16string& out) {
  out.clear();
  Painter p{s, out};
  size_t i = 0;
  if (state == kOpenComment) {
    const size_t end = comment_end(line, 0);
    if (end == std::u16string_view::npos) {
      p.span(kCommentClass, line, false);
      return kOpenComment;
    }
    p.span(kCommentClass, line.substr(0, end), end < line.size());
    i = end;
  }
  size_t token = i;
  auto flush = [&] {
    if (i > token) {
      const std::u16string_view t = line.substr(token, i - token);
      p.span(token_class(t), t);
    }
  };
  while (i < line.size()) {
    const char16_t c = line[i];
    if (!is_delimiter(c)) {
      ++i;
      continue;
    }
    flush();
    size_t next = i + 1;
    if (c == u'"' && !(i > 0 && line[i - 1] == u'\'')) {
      next = string_end(line, i);
      p.span(kStringClass, line.substr(i, next - i));
    } else if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'*') {
      next = comment_end(line, i + 2);
      if (next == std::u16string_view::npos) {
        p.span(kCommentClass, line.substr(i), false);
        return kOpenComment;
      }
      p.span(kCommentClass, line.substr(i, next - i), next < line.size());
    } else if (const size_t n = c == u'\'' ? literal_length(line, i) : 0; n) {
      next = i + n;
      p.span(kConstantClass, line.substr(i, n));
    } else {
      out.push_back(c);
    }
    i = token = next;
  }
  flush();
  return 0;
}

namespace {

// A new text drops the table's coloured copies; they come back with the next hand-over.
bool active(const Editor& e) { return e.colours.on && e.table.coloured.size() == e.table.lines.size(); }

}  // namespace

void set_colouring(Editor& e, bool on) {
  LineTable& t = e.table;
  e.colours.on = on;
  for (auto& line : t.coloured) {
    delete[] line;
    line = nullptr;
  }
  t.coloured.assign(on ? t.lines.size() : 0, nullptr);
  t.comment_state.assign(on ? t.lines.size() : 0, 0);
}

void forget_coloured(Editor& e, int32_t line) {
  if (!active(e) || line < 0 || line >= e.table.count) return;
  delete[] e.table.coloured[size_t(line)];
  e.table.coloured[size_t(line)] = nullptr;
}

namespace {

// Colours one line; true when its coloured copy changed.
bool colour_into_table(Editor& e, int32_t line, uint16_t previous, uint16_t& state) {
  LineTable& t = e.table;
  std::u16string out;
  state = colour_text(line_at(t, line), previous, e.colours, out);
  t.comment_state[size_t(line)] = state;
  qe_wchar*& stored = t.coloured[size_t(line)];
  if (stored && std::u16string_view(stored) == out) return false;
  auto* fresh = new qe_wchar[out.size() + 1];
  std::copy(out.begin(), out.end(), fresh);
  fresh[out.size()] = 0;
  delete[] stored;
  stored = fresh;
  return true;
}

uint16_t state_before(const Editor& e, int32_t line) {
  return line > 0 ? e.table.comment_state[size_t(line - 1)] : uint16_t(0);
}

void send_run(const Editor& e, int32_t first, int32_t n) {
  if (e.target.tree < 0 || n <= 0) return;
  std::vector<const qe_wchar*> lines(e.table.coloured.begin() + first, e.table.coloured.begin() + first + n);
  qe_change_listW(e.target.tree, e.target.object, QE_LIST_REPLACE_LINES, lines.data(), n, first, -1, -1);
}

}  // namespace

int colour_line(Editor& e, int32_t line, uint16_t previous_state, bool send) {
  if (!active(e) || line < 0 || line >= e.table.count) return 0;
  uint16_t state = 0;
  if (colour_into_table(e, line, previous_state, state) && send)
    object_change(e, 3, line, 0, e.table.coloured[size_t(line)]);
  return state;
}

int recolour(Editor& e, int32_t first, int32_t count) {
  if (!active(e)) return 0;
  LineTable& t = e.table;
  first = std::max(first, 0);
  const int32_t end = std::min(t.count, first + std::max(count, 0));
  std::vector<bool> changed;
  int32_t line = first;
  bool reaches_on = false;
  // The given lines, then each following line while the state it starts in
  // differs from before: a line is settled once its end state stays the same.
  for (; line < t.count && (line < end || reaches_on); ++line) {
    const uint16_t old = t.comment_state[size_t(line)];
    uint16_t now = 0;
    changed.push_back(colour_into_table(e, line, state_before(e, line), now));
    reaches_on = now != old;
  }
  for (size_t i = 0; i < changed.size();) {
    if (!changed[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < changed.size() && changed[j]) ++j;
    send_run(e, first + int32_t(i), int32_t(j - i));
    i = j;
  }
  return 0;
}

void resend_coloured(Editor& e, int32_t first, int32_t count) {
  if (!active(e)) return;
  for (int32_t i = first; i < first + count; ++i) forget_coloured(e, i);
  recolour(e, first, count);
}

int hand_over_lines(Editor& e) {
  if (e.colours.on && !active(e)) set_colouring(e, true);
  std::vector<Text> lines;
  uint16_t state = 0;
  for (int32_t i = 0; i < e.table.count; ++i) {
    if (e.colours.on) {
      colour_into_table(e, i, state, state);
      lines.emplace_back(e.table.coloured[size_t(i)]);
    } else {
      lines.emplace_back(line_at(e.table, i));
    }
  }
  if (e.target.tree >= 0) set_object_lines(e.target.tree, e.target.object, lines);
  return 0;
}

}  // namespace qe::write
