// QeShowFont's dialogs: save, open, merge, properties and the block list.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "form_headers/QeShowFont.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/vectors/graphic.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"
#include "tools/QeShowFont/editor_state.h"
#include "tools/QeShowFont/font_files.h"

namespace qe::showfont {
namespace {

constexpr int kOk = -3, kYes = -5;
constexpr int kSaveTree = 3, kOpenTree = 7, kPropertiesTree = 8, kMergeTree = 14;
constexpr int kSelected = 0x10;

std::string text_of(int tree, int object) {
  char text[4096] = {};
  qe_get_textA(tree, object, text, -1);
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Decimal, or hexadecimal after "0x" (a leading 0 is no octal here).
int number_of(int tree, int object) {
  const std::string t = text_of(tree, object);
  const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  return static_cast<int>(std::strtol(t.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10));
}

bool selected(int tree, int object) {
  Object o{};
  return qe_get_obj_desc(tree, object, &o) >= 0 && (o.stat & kSelected);
}

void set_switch(int tree, int object, bool on) { qe_obj_state(tree, object, on ? kSelected : 0); }

// Runs a dialog until OK, Cancel or close; `step` sees the other events.
template <class Step>
bool run_dialog(int tree, Step step) {
  qe_form_draw(tree);
  int code;
  while ((code = qe_event()) != kOk && code != -2 && code != -8) step(code);
  qe_form_redraw(tree);
  return code == kOk;
}

const char* const kCharsets[] = {"All characters", "-", "Arabic", "Japanese (JIS)", "Chinese (Big5)",
                                 "Cyrillic", "Latin", "Greek", "Chinese (GB2312)", "Korean (KS X 1001)"};

int charset_position(int tree, int object) {
  int32_t* values = nullptr;
  char** list = nullptr;
  int count = 0, pos = 0;
  qe_get_para_objA(tree, object, &list, &values, &count, &pos);
  if (list) qe_free_list(list, count);
  if (values) qe_free(values);
  return pos;
}

// The font and height lists of the open and merge dialogs.
struct FontChoice {
  std::vector<FontFamily> families;
  int family = -1, height = 0;
};

void fill_heights(int tree, int object, FontChoice& c, int shown) {
  std::string text;
  if (c.family < 0) return;
  const FontFamily& f = c.families[static_cast<size_t>(c.family)];
  c.height = preselect_height(f, shown);
  int at = 0;
  for (size_t i = 0; i < f.heights.size(); ++i) {
    text += std::to_string(f.heights[i]) + "\n";
    if (f.heights[i] == c.height) at = static_cast<int>(i);
  }
  qe_set_listA(tree, object, text.c_str(), -1, at, nullptr, 0);
}

void fill_fonts(Editor& e, int tree, int fonts, int heights, int charsets, FontChoice& c) {
  c.families = font_families(qef_files(e.install + "/FONTS"));
  std::string text;
  for (const FontFamily& f : c.families) text += f.label() + "\n";
  qe_set_listA(tree, fonts, text.c_str(), -1, 0, nullptr, 0);
  c.family = c.families.empty() ? -1 : 0;
  fill_heights(tree, heights, c, e.shown_height);
  qe_set_para_objA(tree, charsets, kCharsets, nullptr, static_cast<int>(std::size(kCharsets)), 0);
}

void font_choice_event(Editor& e, int tree, int fonts, int heights, int code, FontChoice& c) {
  if (code != fonts && code != heights) return;
  int32_t src = 0, sel = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
  qe_get_list_event(0, 0, &src, &sel, &d1, &d2, &d3, &d4, &d5);
  if (code == fonts && sel >= 0 && sel < static_cast<int>(c.families.size())) {
    c.family = sel;
    fill_heights(tree, heights, c, e.shown_height);
  } else if (code == heights && c.family >= 0) {
    const auto& h = c.families[static_cast<size_t>(c.family)].heights;
    if (sel >= 0 && sel < static_cast<int>(h.size())) c.height = h[static_cast<size_t>(sel)];
  }
}

std::string codetables(const Editor& e) { return e.install + "/Codetables"; }

bool write_font(Editor& e, const std::string& path) {
  SaveNames names{text_of(kSaveTree, FACE_NAME), text_of(kSaveTree, FULL_NAME), text_of(kSaveTree, NOTICE)};
  const std::string failure = save_font(e.font, names, path);
  if (!failure.empty()) {
    // The font stays changed: the next exit offers saving again.
    qe::dialogbox_as_is(failure, 0x8002, 9, 0, 0);
    return false;
  }
  e.path = path;
  e.changed = false;
  return true;
}

}  // namespace

void fill_save_fields(Editor& e) {
  const qef_header& h = e.font.header;
  qe::set_text_as_is(kSaveTree, FILE_NAME, e.path);
  const std::string face(h.face_name, strnlen(h.face_name, sizeof h.face_name));
  qe::set_text_as_is(kSaveTree, FACE_NAME, face);
  std::string full(h.full_name, strnlen(h.full_name, sizeof h.full_name));
  if (full.empty()) {
    full = face + "-" + std::to_string(e.font.metrics.cell_height);
    if (e.font.metrics.style & kQefStyleBold) full += "-Bold";
    if (e.font.metrics.style & kQefStyleItalic) full += "-Italic";
  }
  qe::set_text_as_is(kSaveTree, FULL_NAME, full);
  std::string notice(h.notice, strnlen(h.notice, sizeof h.notice));
  if (notice.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    notice = "Copyright (c) " + std::to_string(tm.tm_year + 1900);
  }
  qe::set_text_as_is(kSaveTree, NOTICE, notice);
  const Metrics& m = e.font.metrics;
  set_switch(kPropertiesTree, PROPORTIONAL, m.flags & kQefProportional);
  set_switch(kPropertiesTree, STYLE_BOLD, m.style & kQefStyleBold);
  set_switch(kPropertiesTree, STYLE_ITALIC, m.style & kQefStyleItalic);
}

bool save_dialog(Editor& e) {
  for (;;) {
    if (!run_dialog(kSaveTree, [](int) {})) return false;
    const std::string name = text_of(kSaveTree, FILE_NAME);
    if (name.empty()) {
      qe_dialogA(e.rsc, NAME_MISSING);
      continue;
    }
    if (text_of(kSaveTree, FACE_NAME).empty()) {
      qe_dialogA(e.rsc, FACE_MISSING);
      continue;
    }
    const std::string path = save_path(e.install, name);
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && qe_dialogA(e.rsc, FILE_EXISTS, path.c_str()) != kYes) continue;
    return write_font(e, path);
  }
}

bool offer_saving(Editor& e) {
  if (!e.changed) return true;
  if (qe_dialogA(e.rsc, SAVE_CHANGES) != kYes) return true;
  return save_dialog(e);
}

bool open_dialog(Editor& e) {
  FontChoice c;
  fill_fonts(e, kOpenTree, OPEN_FONTS, OPEN_HEIGHTS, OPEN_CHARSET, c);
  if (!run_dialog(kOpenTree, [&](int code) { font_choice_event(e, kOpenTree, OPEN_FONTS, OPEN_HEIGHTS, code, c); }))
    return false;
  if (c.family < 0) return false;
  const FontFamily& f = c.families[static_cast<size_t>(c.family)];
  if (!open_font(e, f.face, c.height, f.style)) return true;
  e.font.remove(0x0020);
  e.font.remove(0x3000);
  reduce_to_charset(&e.font, charset_position(kOpenTree, OPEN_CHARSET), codetables(e));
  return true;
}

bool merge_dialog(Editor& e) {
  FontChoice c;
  fill_fonts(e, kMergeTree, MERGE_FONTS, MERGE_HEIGHTS, MERGE_CHARSET, c);
  if (!run_dialog(kMergeTree,
                  [&](int code) { font_choice_event(e, kMergeTree, MERGE_FONTS, MERGE_HEIGHTS, code, c); }) ||
      c.family < 0)
    return false;
  const FontFamily& f = c.families[static_cast<size_t>(c.family)];
  Editor other;
  other.install = e.install;
  other.rsc = e.rsc;
  if (!open_font(other, f.face, c.height, f.style)) return false;
  reduce_to_charset(&other.font, charset_position(kMergeTree, MERGE_CHARSET), codetables(e));
  const int first = number_of(kMergeTree, MERGE_FIRST);
  const int last = text_of(kMergeTree, MERGE_LAST).empty() ? 0xFFFF : number_of(kMergeTree, MERGE_LAST);
  if (e.font.merge(other.font, static_cast<uint32_t>(std::max(first, 0)), static_cast<uint32_t>(std::max(last, 0)),
                   selected(kMergeTree, MERGE_REPLACE)) > 0)
    e.changed = true;
  // Opening the other font set the caption and the save fields: they are ours again.
  qe::set_caption_text(0, -1, "QeShowFont " + e.path.substr(e.path.rfind('/') + 1));
  fill_save_fields(e);
  return true;
}

bool properties_dialog(Editor& e) {
  Metrics& m = e.font.metrics;
  qe::set_text_as_is(kPropertiesTree, CELL_HEIGHT, std::to_string(m.cell_height));
  qe::set_text_as_is(kPropertiesTree, ASCENT, std::to_string(m.ascent));
  qe::set_text_as_is(kPropertiesTree, DESCENT, std::to_string(m.descent));
  qe::set_text_as_is(kPropertiesTree, SPACING, std::to_string(m.extra_advance));
  qe::set_text_as_is(kPropertiesTree, AVERAGE_WIDTH, std::to_string(m.avg_width));
  if (!run_dialog(kPropertiesTree, [](int) {})) return false;
  qef_header& h = e.font.header;
  h.cell_height = m.cell_height = number_of(kPropertiesTree, CELL_HEIGHT);
  h.ascent = m.ascent = number_of(kPropertiesTree, ASCENT);
  h.descent = m.descent = number_of(kPropertiesTree, DESCENT);
  h.extra_advance = m.extra_advance = number_of(kPropertiesTree, SPACING);
  h.avg_width = m.avg_width = number_of(kPropertiesTree, AVERAGE_WIDTH);
  h.flags = m.flags = (m.flags & ~kQefProportional) | (selected(kPropertiesTree, PROPORTIONAL) ? kQefProportional : 0);
  if (!(m.flags & kQefProportional)) h.max_width = m.max_width = h.reference_size = m.avg_width;
  int32_t style = m.style & ~(kQefStyleBold | kQefStyleItalic);
  if (selected(kPropertiesTree, STYLE_BOLD)) style |= kQefStyleBold;
  if (selected(kPropertiesTree, STYLE_ITALIC)) style |= kQefStyleItalic;
  h.style = m.style = style;
  e.changed = true;
  return true;
}

void fill_block_choice(Editor& e) {
  std::vector<std::string> texts;
  for (const UnicodeBlock& b : e.blocks) {
    char line[128];
    std::snprintf(line, sizeof line, "%s (%04lx - %04lx)", b.name, static_cast<unsigned long>(b.first),
                  static_cast<unsigned long>(b.first + b.count - 1));
    texts.push_back(line);
  }
  std::vector<const char*> list;
  for (const std::string& t : texts) list.push_back(t.c_str());
  qe_set_para_objA(0, BLOCKS, list.data(), nullptr, static_cast<int>(list.size()), 0);
}

void set_block_choice(Editor& e, int index) {
  Object o{};
  if (qe_get_obj_desc(0, BLOCKS, &o) < 0) return;
  o.v_pos = index;
  qe_set_obj_desc(0, BLOCKS, &o);
  (void)e;
}

}  // namespace qe::showfont
