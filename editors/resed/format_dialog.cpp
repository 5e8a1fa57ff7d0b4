#include "editors/resed/format_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/resed/resed_state.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_ops.h"
#include "form_headers/QeResEd.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/color_select.h"
#include "library/objects/lists.h"

namespace qe::resed {

// The numbers are the contract with the designer's form.
static_assert(FORMAT_DIALOG == kFormatTree && FORMAT_PAGES == kFormatPages && FORMAT_WINDOWS == kWindowTicks);
static_assert(TYPE_TEXT == kFirstTypeSwitch && TYPE_SPIN == kFirstTypeSwitch + kTypeSwitchCount - 1);
static_assert(SEARCH_COLOUR == kSearchColour && SEARCH_FONT_COLOUR == kSearchFontColour && SEARCH_FONT == kSearchFont &&
              SEARCH_HEIGHT == kSearchHeight && SEARCH_STYLE == kSearchStyle);
static_assert(REPLACE_COLOUR == kReplaceColour && REPLACE_FONT_COLOUR == kReplaceFontColour &&
              REPLACE_FONT == kReplaceFont && REPLACE_HEIGHT == kReplaceHeight && REPLACE_STYLE == kReplaceStyle);
static_assert(TICK_ALL == kTickAll && TICK_NONE == kTickNone && FORMAT_CLOSE == kFormatClose &&
              FORMAT_HITS == kHitList && SEARCH_BUTTON == kSearchButton && REPLACE_BUTTON == kReplaceButton);
static_assert(TXT_FORMAT_ANY == 20 && TXT_FORMAT_DEFAULT == 21 && TXT_FORMAT_KEEP == 22 && TXT_FORMAT_NONE == 41);

namespace {

constexpr int kClose = -8, kMarksChanged = -58;
constexpr int kWindowRecord = 13;
constexpr uint32_t kInactive = 0x100;
constexpr int kHeaderControl = 250;
// Texts of the form's pool shown for colour values: any, default, keep, none.
constexpr int kAnyText = TXT_FORMAT_ANY, kKeepText = TXT_FORMAT_KEEP;

std::vector<std::string> name_list(bool trees) {
  CurrentRsc edited(designer().edited_rsc);
  char** list = nullptr;
  const int n = trees ? qe_get_tree_defs(nullptr, nullptr, &list) : qe_get_obj_defs(nullptr, nullptr, &list);
  std::vector<std::string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : "");
  name_list_free(list, n);
  return out;
}

std::u16string pool_text(int number) {
  std::vector<char16_t> buffer(4096, 0);
  qe_get_textW(QE_TEXT_POOL, number, buffer.data(), -1);
  buffer.back() = 0;
  return buffer.data();
}

// Where the tick of a line is: after the leaf code on hit lines; -1 for a
// window's header line.
int tick_at(const std::u16string& line, bool hit_list) {
  if (!hit_list) return 0;
  return !line.empty() && (line[0] == kLeaf || line[0] == kLastLeaf) ? 1 : -1;
}

// Symbols read back as their bare number: the icon is compared as written.
bool has_icon(const std::u16string& line, int at, int icon) {
  return at >= 0 && line.size() >= size_t(at) + kIconUnits && line.compare(size_t(at), kIconUnits, form_icon(icon)) == 0;
}

std::vector<uint8_t> marks_of(int tree, int list, size_t lines) {
  std::vector<uint8_t> marks(lines / 8 + 1, 0);
  if (qe_get_lmarks(tree, list, marks.data(), int(marks.size())) < 0) std::fill(marks.begin(), marks.end(), 0);
  return marks;
}

bool marked(const std::vector<uint8_t>& marks, size_t line) { return (marks[line / 8] >> (line % 8)) & 1; }

void send_lines(int tree, int list, const std::vector<std::u16string>& lines) {
  std::vector<const qe_wchar*> texts;
  for (const std::u16string& l : lines) texts.push_back(reinterpret_cast<const qe_wchar*>(l.c_str()));
  qe_set_listW(tree, list, texts.empty() ? nullptr : texts.data(), int(texts.size()), 0, nullptr, 0);
}

void send_line(int tree, int list, const std::u16string& line, size_t at) {
  const qe_wchar* text = reinterpret_cast<const qe_wchar*>(line.c_str());
  qe_change_listW(tree, list, QE_LIST_REPLACE_LINES, &text, 1, int(at), -1, -1);
}

// A replaced line loses the list's marks: they are put back as they were.
void restore_marks(int tree, int list, const std::vector<uint8_t>& marks, size_t lines) {
  for (size_t i = 0; i < lines; ++i)
    if (marked(marks, i)) qe_set_mark(tree, list, int(i), 1);
}

// Ticks and marks every line of a list that carries a tick, or none. The
// ticks are set here, not read back from the marks: replacing a line drops
// the list's marks, which are set again after the new ticks.
void mark_all(int tree, int list, std::vector<std::u16string>& lines, bool hit_list, bool on) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const int at = tick_at(lines[i], hit_list);
    qe_set_mark(tree, list, int(i), on && at >= 0);
    if (at < 0) continue;
    const int wanted = on ? kTickedIcon : kUntickedIcon;
    if (!has_icon(lines[i], at, kTickedIcon) && !has_icon(lines[i], at, kUntickedIcon)) continue;
    if (has_icon(lines[i], at, wanted)) continue;
    lines[i].replace(size_t(at), kIconUnits, form_icon(wanted));
    send_line(tree, list, lines[i], i);
  }
  if (on) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (tick_at(lines[i], hit_list) >= 0) qe_set_mark(tree, list, int(i), 1);
  }
}

std::string hit_name(int object, const std::vector<std::string>& names) {
  if (const char* button = button_name(object)) return button;
  if (object >= 0 && size_t(object) < names.size() && !names[size_t(object)].empty()) return names[size_t(object)];
  char text[32];
  std::snprintf(text, sizeof text, "NAME_%ld", long(object));
  return text;
}

// The flags the colour dialog opens with, by field.
int colour_flags(int object) {
  switch (object) {
    case kSearchColour: return 0x50;
    case kSearchFontColour: return 0x40;
    case kReplaceColour: return 0x30;
    default: return 0x20;
  }
}

}  // namespace

void colour_sample(int tree, int object, int value) {
  const int text = colour_sample_text(value);
  if (text >= 0) {
    const std::u16string shown = pool_text(text);
    qe_set_text_unformatedW(tree, object, reinterpret_cast<const qe_wchar*>(shown.c_str()), 0);
    return;
  }
  char16_t control[kControlUnits + 1] = {};
  qe_make_text_ctrlW(control, -1, value, -1, -1);
  const std::u16string swatch = std::u16string(control, kControlUnits) + u"\u2588\u2588\u2588\u2588\u2588\u2588";
  qe_set_text_unformatedW(tree, object, reinterpret_cast<const qe_wchar*>(swatch.c_str()), 0);
}

void font_selector_fill(int tree, int object, const std::vector<qe::editors::font_family>& families,
                        const std::u16string& first) {
  std::vector<const qe_wchar*> names;
  names.push_back(reinterpret_cast<const qe_wchar*>(first.c_str()));
  for (const qe::editors::font_family& f : families) names.push_back(reinterpret_cast<const qe_wchar*>(f.name));
  qe_set_para_objW(tree, object, names.data(), nullptr, int(names.size()), 0);
}

void tick_refresh(int tree, int list, std::vector<std::u16string>& lines, bool hit_list) {
  const std::vector<uint8_t> marks = marks_of(tree, list, lines.size());
  bool sent = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int at = tick_at(lines[i], hit_list);
    if (at < 0) continue;
    // A replaced hit keeps its mark of being done.
    if (!has_icon(lines[i], at, kTickedIcon) && !has_icon(lines[i], at, kUntickedIcon)) continue;
    const int wanted = marked(marks, i) ? kTickedIcon : kUntickedIcon;
    if (has_icon(lines[i], at, wanted)) continue;
    lines[i].replace(size_t(at), kIconUnits, form_icon(wanted));
    send_line(tree, list, lines[i], i);
    sent = true;
  }
  if (sent) restore_marks(tree, list, marks, lines.size());
}

void hit_list_add(FormatDialog& d, int tree, int object, const std::vector<std::string>& names) {
  d.hits.push_back({tree, object});
  if (object == -1) {
    char16_t control[kControlUnits + 1] = {};
    qe_make_text_ctrlW(control, kHeaderControl, -1, -1, -1);
    const std::vector<std::string> trees = name_list(true);
    const std::string name = size_t(tree) < trees.size() ? trees[size_t(tree)] : "";
    d.hit_lines.push_back(std::u16string(control, kControlUnits) + widen(name));
    return;
  }
  d.hit_lines.push_back(std::u16string(1, kLeaf) + form_icon(kTickedIcon) + u" " + widen(hit_name(object, names)));
}

void replace_buttons(const FormatDialog& d, int busy) {
  const int page = qe_get_pos(kFormatTree, kFormatPages);
  const bool any_hit = std::any_of(d.hits.begin(), d.hits.end(), [](const format_hit& h) { return h.object != -1; });
  bool ticks = page == kWindowsPage || page == kTypesPage || (page == kHitsPage && any_hit);
  bool search = page == kValuesPage || (page == kHitsPage && !any_hit);
  bool replace = page == kHitsPage && any_hit;
  if (busy) ticks = replace = false, search = true;
  for (int o : {kTickAll, kTickNone}) qe_set_attr(kFormatTree, o, kInactive, ticks ? 0 : 1);
  qe_set_attr(kFormatTree, kSearchButton, kInactive, search ? 0 : 1);
  qe_set_attr(kFormatTree, kReplaceButton, kInactive, replace ? 0 : 1);
}

void FormatDialog::open() {
  const Designer& des = designer();
  std::vector<std::string> windows;
  {
    const std::vector<std::string> trees = name_list(true);
    CurrentRsc edited(des.edited_rsc);
    for (size_t t = 0; t < trees.size(); ++t) {
      Object o{};
      if (!trees[t].empty() && qe_get_obj_desc(int(t), -1, &o) == 1 && o.typ == kWindowRecord)
        windows.push_back(trees[t]);
    }
  }
  std::sort(windows.begin(), windows.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  window_lines.clear();
  for (const std::string& w : windows) window_lines.push_back(form_icon(kUntickedIcon) + u" " + widen(w));
  send_lines(kFormatTree, kWindowTicks, window_lines);
  mark_all(kFormatTree, kWindowTicks, window_lines, false, false);
  hits.clear();
  hit_lines.clear();
  send_lines(kFormatTree, kHitList, hit_lines);
  qe_set_pos(kFormatTree, kFormatPages, kWindowsPage);
  search = replace = format_criteria{};
  colour_sample(kFormatTree, kSearchColour, kFormatAny);
  colour_sample(kFormatTree, kSearchFontColour, kFormatAny);
  colour_sample(kFormatTree, kReplaceColour, -3);
  colour_sample(kFormatTree, kReplaceFontColour, -3);
  families = qe::editors::build_family_table(des.edited_rsc, u"Default");
  if (!families.empty()) {
    font_selector_fill(kFormatTree, kSearchFont, families, pool_text(kAnyText));
    font_selector_fill(kFormatTree, kReplaceFont, families, pool_text(kKeepText));
  }
  for (int o : {kSearchFont, kSearchHeight, kSearchStyle, kReplaceFont, kReplaceHeight, kReplaceStyle})
    qe_set_pos(kFormatTree, o, 0);
  written = false;
  window = qe_form_draw(kFormatTree);
  replace_buttons(*this, 0);
}

void FormatDialog::read_criteria(type_switches* types) {
  for (int i = 0; i < kTypeSwitchCount; ++i) (*types)[size_t(i)] = qe_get_switch(kFormatTree, kFirstTypeSwitch + i) > 0;
  search.font = font_of_selector(qe_get_pos(kFormatTree, kSearchFont), families);
  replace.font = font_of_selector(qe_get_pos(kFormatTree, kReplaceFont), families);
  search.height = qe_get_pvalue(kFormatTree, kSearchHeight, -1);
  search.style = qe_get_pvalue(kFormatTree, kSearchStyle, -1);
  replace.height = qe_get_pvalue(kFormatTree, kReplaceHeight, -1);
  replace.style = qe_get_pvalue(kFormatTree, kReplaceStyle, -1);
}

void FormatDialog::search_hits() {
  hits.clear();
  hit_lines.clear();
  qe_set_pos(kFormatTree, kFormatPages, kHitsPage);
  type_switches types{};
  read_criteria(&types);
  const std::vector<std::string> trees = name_list(true), names = name_list(false);
  for (size_t i = 0; i < window_lines.size(); ++i) {
    if (!has_icon(window_lines[i], 0, kTickedIcon)) continue;
    const std::u16string name = window_lines[i].substr(std::min(window_lines[i].size(), size_t(kIconUnits + 1)));
    const auto at = std::find_if(trees.begin(), trees.end(),
                                 [&](const std::string& t) { return wide_ansi_compare(name, t) == 0; });
    if (at == trees.end()) continue;
    const int tree = int(at - trees.begin());
    std::vector<format_hit> found;
    {
      CurrentRsc edited(designer().edited_rsc);
      format_search(tree, types, search, replace, &found);
    }
    if (found.empty()) continue;
    hit_list_add(*this, tree, -1, names);
    for (const format_hit& h : found) hit_list_add(*this, h.tree, h.object, names);
    hit_lines.back()[0] = kLastLeaf;
  }
  send_lines(kFormatTree, kHitList, hit_lines);
  mark_all(kFormatTree, kHitList, hit_lines, true, true);
}

void FormatDialog::replace_ticked() {
  type_switches types{};
  read_criteria(&types);
  const std::vector<uint8_t> marks = marks_of(kFormatTree, kHitList, hit_lines.size());
  for (size_t i = 0; i < hits.size() && i < hit_lines.size(); ++i) {
    if (hits[i].object == -1 || !has_icon(hit_lines[i], 1, kTickedIcon)) continue;
    int changed = 0;
    {
      CurrentRsc edited(designer().edited_rsc);
      changed = format_apply(hits[i].tree, hits[i].object, types, search, replace);
    }
    if (!changed) continue;
    written = true;
    hit_lines[i].replace(1, kIconUnits, form_icon(kReplacedIcon));
    send_line(kFormatTree, kHitList, hit_lines[i], i);
  }
  if (written) restore_marks(kFormatTree, kHitList, marks, hit_lines.size());
}

bool FormatDialog::event(int code, int object) {
  if (code == kFormatClose || code == kClose) return true;
  const int page = qe_get_pos(kFormatTree, kFormatPages);
  switch (code) {
    case kMarksChanged:
      if (object == kWindowTicks) tick_refresh(kFormatTree, kWindowTicks, window_lines, false);
      else if (object == kHitList) tick_refresh(kFormatTree, kHitList, hit_lines, true);
      break;
    case kSearchColour: case kSearchFontColour: case kReplaceColour: case kReplaceFontColour: {
      const bool searching = code == kSearchColour || code == kSearchFontColour;
      const int start = searching ? search.colour : replace.colour;
      const int chosen = qe_select_color(kFormatTree, code, colour_flags(code), start, -1);
      if (chosen == -1) break;
      int32_t& value = code == kSearchColour ? search.colour
                       : code == kSearchFontColour ? search.font_colour
                       : code == kReplaceColour ? replace.colour
                                                : replace.font_colour;
      value = chosen;
      colour_sample(kFormatTree, code, !searching && chosen == kFormatAny ? -3 : chosen);
      break;
    }
    case kTickAll: case kTickNone: {
      const bool on = code == kTickAll;
      if (page == kWindowsPage) {
        mark_all(kFormatTree, kWindowTicks, window_lines, false, on);
      } else if (page == kTypesPage) {
        for (int i = 0; i < kTypeSwitchCount; ++i) qe_set_switch(kFormatTree, kFirstTypeSwitch + i, on ? 1 : 0);
      } else if (page == kHitsPage) {
        mark_all(kFormatTree, kHitList, hit_lines, true, on);
      }
      break;
    }
    case kSearchButton: search_hits(); break;
    case kReplaceButton: replace_ticked(); break;
    default: break;
  }
  replace_buttons(*this, 0);
  return false;
}

void FormatDialog::close() {
  if (window > 0) qe_form_redraw(window);
  window = -1;
  hits.clear();
  hit_lines.clear();
  window_lines.clear();
}

int format_replace_dialog() {
  const Designer& d = designer();
  if (d.edited_rsc < 0) return 0;
  CurrentRsc form(d.form_rsc);
  FormatDialog dialog;
  dialog.open();
  for (;;) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (dialog.event(code, ev.object)) break;
  }
  dialog.close();
  return dialog.written ? 1 : 0;
}

}  // namespace qe::resed
