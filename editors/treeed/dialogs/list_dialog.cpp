#include "editors/treeed/dialogs/list_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/list_column_editor.h"
#include "editors/treeed/dialogs/list_columns.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {
namespace {

constexpr int kT = kListDialogTree;
enum : int {
  kSample = 127, kColumnList = 472, kCount = 205, kAdd = 647, kDeleteColumn = 649, kUp = 648, kDown = 654,
  kEditColumn = 650, kCaption = 112, kCaptionLabel = 204, kAlignLabel = 33, kAlignNone = 206, kAlignRight = 214,
  kAlignCentre = 211, kEventMode = 475, kModeLabel = 543, kDelivery = 179, kDeliveryLabel = 175,
  kHighlight = 364, kTextStyle = 228, kAutoSliders = 91, kHSlider = 92, kVSlider = 97, kNoFrame = 48,
  kAttr4 = 249, kAttr1000000 = 471, kSelectable = 126, kSignal = 441, kCaptionSelectable = 588,
  kMovableTabs = 440, kSwitch198 = 198, kCatchTabs = 403, kSignalChanges = 437, kSwitch542 = 542,
  kSecondDistance = 160, kFirstDistance = 294, kViewPosition = 640, kIconLeft = 641, kIconNone = 642,
  kIconRight = 644, kFontAnchor = 113, kPlacementAnchor = 114, kNameAnchor = 12, kGeometryAnchor = 13,
  kPages = 14, kManual = 569,
};
constexpr int kColourAnchors[6] = {122, 124, 239, 281, 376, 373};
constexpr Swatch kColourSlots[6] = {Swatch::kText,     Swatch::kBackground, Swatch::kActive,
                                    Swatch::kPosition, Swatch::kExtra2,     Swatch::kExtra3};
constexpr int kListType = 6, kElementView = 32;
constexpr int kModeTemplates = 295;  // tree 29: the three modes of element views
constexpr int kColumnHeads = 160;  // the column list's caption, a pool text
constexpr int kIconBytes = 766, kSampleSymbol = 0x8001, kEditSymbol = 0x801B;
constexpr int kViewControls[] = {kColumnList, kCount,          kAdd,           kDeleteColumn, kUp,
                                 kDown,       kEditColumn,     kSecondDistance, kFirstDistance, kMovableTabs,
                                 kSwitch542,  kSignalChanges};
constexpr int kListOnlyControls[] = {kViewPosition, kIconLeft, kIconNone, kIconRight};
constexpr int kCaptionControls[] = {kCaption, kAlignNone, kAlignRight, kAlignCentre, kCaptionLabel, kAlignLabel};

struct ListState {
  int tree = -1, object = -1, type = kListType;
  list_column_model model;
  int open_columns = 0;
  bool locked = false;
  std::vector<uint8_t> icon = std::vector<uint8_t>(kIconBytes, 0);
  int mode = 0, sample_columns = -1, sample_mode = -1;
  int32_t font = -1, height = -1;
  int32_t colours[6] = {-1, -1, -1, -1, -1, -1};
  uint32_t attr = 0;
};

bool is_view(const ListState& st) { return st.type == kElementView; }

void show_control(int object, bool shown) { qe_set_attr(kT, object, 0x100, shown ? 0 : 1); }

int slider_value(int object) {
  int length = 0, pos = 0;
  qe_get_slider(kT, object, &length, &pos);
  return pos;
}

uint8_t stored_colour(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }
int32_t shown_colour(uint8_t c) { return c == 255 ? -1 : c; }
int32_t palette_colour(int32_t c, bool background) {
  if (background && c == 254) return c;
  return c > 149 ? -1 : c;
}

std::u16string wide(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

// The event mode the selector shows: the entry's value.
int selected_mode() {
  const int v = qe_get_pvalue(kT, kEventMode, -1);
  return v < 0 ? 0 : v;
}

// The column list's caption with the edit symbol for its first field.
void renew_column_caption() {
  std::vector<char16_t> caption(2048, 0);
  {
    CurrentResource forms(editor().editor_forms);
    qe_get_textW(QE_TEXT_POOL, kColumnHeads, caption.data(), -1);
  }
  caption.back() = 0;
  std::u16string text = caption.data();
  const size_t tab = text.find(u'\t');
  text = tab == std::u16string::npos ? std::u16string() : text.substr(tab);
  char16_t symbol[16] = {};
  const int n = qe_make_text_iconW(symbol, editor().designer_forms, -1, kEditSymbol);
  UnformattedTexts plain;
  qe_set_captionW(kT, kColumnList, u"%s", (std::u16string(symbol, n > 0 ? n : 0) + text).c_str());
}

void fill_column_list(const ListState& st, int select) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < st.model.count; ++i)
    lines.push_back(column_line(st.model, i, editor().editor_forms, editor().designer_forms));
  std::vector<const char16_t*> ptrs;
  for (const auto& l : lines) ptrs.push_back(l.c_str());
  qe_set_listW(kT, kColumnList, ptrs.empty() ? nullptr : ptrs.data(), static_cast<int>(ptrs.size()),
               std::max(select, 0), nullptr, 1);
}

int current_column(const ListState& st) {
  const int p = qe_get_pos(kT, kColumnList);
  return p >= 0 && p < st.model.count ? p : (st.model.count > 0 ? 0 : -1);
}

// Opening step 6 and the re-read: what depends on the mode and the columns.
void show_mode_controls(const ListState& st) {
  const bool open_table = st.mode == 3 && st.model.count < 2 && !is_view(st);
  show_control(kCatchTabs, open_table);
  show_control(kSwitch198, !open_table);
  show_control(kDelivery, st.mode == 3);
  show_control(kDeliveryLabel, st.mode == 3);
  for (int c : kCaptionControls) show_control(c, st.model.count < 2 || is_view(st));
  show_control(kMovableTabs, !is_view(st) && st.model.count >= 2);
  enable_control(kT, kDeleteColumn, st.model.count >= 3);
  const bool highlight = !is_view(st) && (st.mode == 1 || st.mode == 2);
  enable_control(kT, kHighlight, highlight);
  if (!highlight) qe_set_pos(kT, kHighlight, 0);
  enable_control(kT, kSwitch198, st.mode > 0);
  if (st.mode == 0) set_switch_on(kT, kSwitch198, false);
}

void set_sample_lines(const ListState& st) {
  if (is_view(st)) {
    std::vector<std::u16string> names;
    char buffer[32];
    for (int k = 0; k < 100; ++k) {
      std::snprintf(buffer, sizeof buffer, "icon %d", k);
      names.push_back(wide(buffer));
    }
    std::vector<const char16_t*> ptrs;
    std::vector<int32_t> values(names.size(), 0);
    for (const auto& n : names) ptrs.push_back(n.c_str());
    const void* images[1] = {st.icon.data()};
    qe_set_image_listW(kT, kSample, values.data(), ptrs.data(), static_cast<int>(ptrs.size()), images, 1, nullptr,
                       0, 0, 0);
    return;
  }
  const auto lines = sample_lines(st.model.count >= 2 ? st.model.count : 0);
  std::vector<const char16_t*> ptrs;
  for (const auto& l : lines) ptrs.push_back(l.c_str());
  qe_set_listW(kT, kSample, ptrs.data(), static_cast<int>(ptrs.size()), 0, nullptr, 1);
}

// The sample shows every setting; its lines only when asked.
void rebuild_sample(ListState& st, bool lines) {
  qe_set_attr(kT, kSample, 0x2000000, 1);
  Object s{};
  qe_get_obj_desc(kT, kSample, &s);
  const int style = qe_get_pos(kT, kTextStyle);
  show_text_style_help(kT, kTextStyle);
  const bool on198 = switch_on(kT, kSwitch198);
  set_font_code(s, st.font);
  s.font_height = static_cast<uint8_t>(st.height < 0 ? 255 : st.height);
  s.font_fcolor = stored_colour(st.colours[0]);
  s.color = stored_colour(st.colours[1]);
  s.active_color = stored_colour(st.colours[2]);
  s.position = static_cast<int8_t>(stored_colour(st.colours[3]));
  s.ext_data[2] = stored_colour(st.colours[4]);
  s.ext_data[6] = stored_colour(st.colours[5]);
  uint32_t attr = s.attr & ~(0x1000000u | 0x80u | 0x800u | 0x4u | 0x400000u | 0x800000u);
  if (switch_on(kT, kAttr1000000)) attr |= 0x1000000;
  if (!is_view(st) && !switch_on(kT, kAutoSliders)) attr |= 0x80;
  if (switch_on(kT, kNoFrame)) attr |= 0x800;
  if (switch_on(kT, kAttr4)) attr |= 0x4;
  if (style == 1) attr |= 0x800000;
  if (style == 2) attr |= 0x400000;
  s.attr = attr;
  uint32_t handle = s.handle & ~(0x2u | 0x4u | 0x1u | 0x80000u | 0x100000u | 0x400000u);
  if (st.mode != 3 && qe_get_pos(kT, kHighlight) == 1) handle |= 0x6;
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (on198 && st.mode > 0) handle |= 0x80000;
  if (st.mode == 3 && st.model.count >= 2) handle |= 0x100000;
  if (st.mode == 3 && switch_on(kT, kCatchTabs)) handle |= 0x400000;
  s.handle = handle;
  if (!is_view(st)) {
    s.elements = static_cast<int16_t>(s.elements & ~0xFC0);
    if (switch_on(kT, kHSlider)) s.elements = static_cast<int16_t>(s.elements | 0xE00);
    if (switch_on(kT, kVSlider)) s.elements = static_cast<int16_t>(s.elements | 0x1C0);
  }
  s.event_mode = static_cast<uint8_t>(st.mode);
  qe_set_obj_desc(kT, kSample, &s);
  const DialogControls& dc = dialog_controls();
  fill_font_block(st.font, st.height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  if (!is_view(st)) {
    const int n = st.model.count >= 2 ? st.model.count : 0;
    write_columns(kT, kSample, s.attr, s.handle, palette_colour(st.colours[1], true), st.mode, n, st.model);
    if (n >= 2) {
      UnformattedTexts plain;
      qe_set_captionW(kT, kSample, u"%s", join_titles(st.model).c_str());
    }
    show_control(kSignalChanges, true);
    show_control(kSwitch542, true);
  } else {
    show_control(kSignalChanges, false);
    show_control(kSwitch542, false);
  }
  const bool count_changed = st.sample_columns != st.model.count;
  const bool to_table = st.mode == 3 && st.sample_mode != 3;
  if (lines || count_changed || to_table) set_sample_lines(st);
  st.sample_columns = st.model.count, st.sample_mode = st.mode;
  qe_set_line_distance(kT, kSample, slider_value(kFirstDistance), slider_value(kSecondDistance));
  qe_set_attr(kT, kSample, 0x2000000, 0);
  qe_obj_draw(kT, kSample);
}

std::u16string caption_field() { return field_text(kT, kCaption, 4096); }

// Everything the sample shows, read from the controls again.
void reread(ListState& st) {
  if (!st.locked) st.mode = selected_mode();
  if (st.mode == 0 || st.mode == 3) qe_set_pos(kT, kHighlight, 0);
  const DialogControls& dc = dialog_controls();
  for (int i = 0; i < 6; ++i)
    st.colours[i] = palette_colour(dc.colour[static_cast<int>(kColourSlots[i])], i == 1);
  read_font_block(st.font, st.height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  show_slider_help(st.type);
  show_mode_controls(st);
  if (!is_view(st) && st.model.count < 2) {
    const std::u16string c = caption_field();
    UnformattedTexts plain;
    if (c.empty()) qe_set_captionW(kT, kSample, nullptr);
    else qe_set_captionW(kT, kSample, u"%s", c.c_str());
  }
  rebuild_sample(st, false);
}

void set_sample_attr(uint32_t bits, bool on) {
  qe_set_attr(kT, kSample, static_cast<int>(bits), on ? 1 : 0);
  qe_obj_draw(kT, kSample);
}

// ---- Opening ----

// The place right of an anchor, and the page it lies on.
struct Place {
  int x, y, page;
};
Place right_of(int anchor) {
  Object a{};
  qe_get_obj_desc(kT, anchor, &a);
  return {a.x + a.width + 8, a.y, a.refer_to_nr};
}

void offer_modes(const ListState& st) {
  if (is_view(st)) {
    // The element view's three modes come from the templates.
    char16_t** lines = nullptr;
    int32_t* values = nullptr;
    int count = 0, pos = 0;
    {
      CurrentResource forms(editor().editor_forms);
      qe_get_para_objW(kTemplateTree, kModeTemplates, &lines, &values, &count, &pos);
    }
    if (lines && values && count > 0)
      qe_set_para_objW(kT, kEventMode, lines, values, std::min(count, 3), std::clamp(st.mode, 0, 2));
    if (lines) qe_free_list(lines, count);
    if (values) qe_free(values);
    return;
  }
  qe_set_pos(kT, kEventMode, st.mode);
  if (!st.locked) return;
  // Locked in mode 3: its entry names the template.
  char16_t** lines = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = 0;
  qe_get_para_objW(kT, kEventMode, &lines, &values, &count, &pos);
  char16_t text[512] = {};
  {
    CurrentResource forms(editor().editor_forms);
    qe_get_textW(kColumnEditorTree, 645, text, -1);
    text[511] = 0;
  }
  if (lines && values && count >= 4) {
    std::vector<const char16_t*> ptrs(lines, lines + count);
    ptrs[3] = text;
    qe_set_para_objW(kT, kEventMode, ptrs.data(), values, count, 3);
  }
  if (lines) qe_free_list(lines, count);
  if (values) qe_free(values);
  enable_control(kT, kEventMode, false);
  grey_control(kT, kModeLabel, true);
}

void fill_list_dialog(ListState& st, DialogRun& run) {
  const Object& o = run.record;
  st.type = o.typ == kElementView ? kElementView : kListType;
  std::u16string caption;
  int32_t first = 0, second = 0;
  {
    CurrentResource work(editor().work);
    std::vector<char16_t> buffer(8192, 0);
    if (o.text != -1 && qe_get_captionW(st.tree, st.object, buffer.data()) == 1) caption = buffer.data();
    if (!is_view(st)) read_columns(st.tree, st.object, st.model);
    qe_get_line_distance(st.tree, st.object, &first, &second);
    qe_get_icon(-3, kSampleSymbol, st.icon.data());
  }
  split_caption(st.model, caption);
  st.open_columns = st.model.count;
  st.mode = list_opening_mode(o);
  st.locked = !is_view(st) && st.mode == 3 && st.model.count < 2;
  st.font = font_code(o), st.height = o.font_height == 255 ? -1 : o.font_height;
  const uint8_t stored[6] = {o.font_fcolor, o.color, o.active_color, static_cast<uint8_t>(o.position),
                             o.ext_data[2], o.ext_data[6]};
  for (int i = 0; i < 6; ++i) st.colours[i] = shown_colour(stored[i]);

  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  const int32_t list_colours[4] = {8, 15, 15, 34};
  const int32_t list_tabs[4] = {40, 150, 60, -1};
  qe_set_tabs(kT, kColumnList, 0, 4, list_tabs);
  qe_set_tab_ext(kT, kColumnList, QE_TAB_COLOR, list_colours, 1, 4);
  renew_column_caption();
  if (is_view(st)) qe_change_typ(kT, kSample, kElementView);

  const int style = (o.attr & 0x800000) ? 1 : (o.attr & 0x400000) ? 2 : 0;
  qe_set_pos(kT, kTextStyle, style);
  set_field_text(kT, kCaption, o.text == -1 ? std::u16string() : caption);
  set_switch_on(kT, (o.attr & 0x1) ? kAlignRight : (o.attr & 0x2) ? kAlignCentre : kAlignNone, true);
  qe_set_pos(kT, kDelivery, (o.handle & 0x4000000) ? 1 : (o.handle & 0x800) ? 2 : 0);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kSignal, o.handle & 0x8);
  set_switch_on(kT, kCaptionSelectable, o.handle & 0x2000);
  set_switch_on(kT, kMovableTabs, o.handle & 0x1000);
  set_switch_on(kT, kSwitch198, o.handle & 0x80000);
  set_switch_on(kT, kCatchTabs, o.handle & 0x400000);
  set_switch_on(kT, kSignalChanges, o.handle & 0x800);
  qe_set_pos(kT, kHighlight, (o.handle & 0x6) ? 1 : 0);
  set_switch_on(kT, kNoFrame, o.attr & 0x800);
  set_switch_on(kT, kAttr4, o.attr & 0x4);
  set_switch_on(kT, kAttr1000000, o.attr & 0x1000000);
  qe_set_slider(kT, kCount, kMaxColumns - 2, std::max(st.model.count - 2, 0));
  qe_set_slider(kT, kFirstDistance, 19, shown_line_distance(first));
  qe_set_slider(kT, kSecondDistance, 19, shown_line_distance(second));
  if (is_view(st)) {
    for (int c : kViewControls) hide_control(kT, c);
    set_switch_on(kT, kAutoSliders, false);
    enable_control(kT, kAutoSliders, false);
    set_switch_on(kT, kHSlider, o.attr & 0x1000);
    set_switch_on(kT, kVSlider, !(o.attr & 0x1000));
    qe_set_pos(kT, kViewPosition, (o.attr & 0x400) ? 0 : 1);
    set_switch_on(kT, (o.attr & 0x10) ? kIconLeft : (o.attr & 0x20) ? kIconRight : kIconNone, true);
    qe_set_attr(kT, kSample, 0x1430, 0);
    qe_set_attr(kT, kSample, static_cast<int>(o.attr & 0x1430), 1);
  } else {
    for (int c : kListOnlyControls) hide_control(kT, c);
    const bool automatic = !(o.attr & 0x80);
    set_switch_on(kT, kAutoSliders, automatic);
    set_switch_on(kT, kHSlider, !automatic && (o.elements & 0x800));
    set_switch_on(kT, kVSlider, !automatic && (o.elements & 0x100));
  }
  offer_modes(st);
  show_mode_controls(st);

  for (int i = 0; i < 6; ++i) {
    const Place p = right_of(kColourAnchors[i]);
    add_colour_swatch(kColourSlots[i], kT, kPages, p.page, p.x, p.y, st.colours[i]);
  }
  // The last two colours belong to lists that are no tables.
  const DialogControls& dc = dialog_controls();
  for (Swatch s : {Swatch::kExtra2, Swatch::kExtra3}) enable_control(kT, dc.swatch[static_cast<int>(s)], st.mode != 3);
  const Place f = right_of(kFontAnchor);
  add_font_block(kT, kPages, f.page, f.x, f.y, st.font, st.height);
  const Place pl = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, pl.page, pl.x, pl.y, o.attr);
  fill_column_list(st, 0);
  rebuild_sample(st, true);
  show_slider_help(st.type);
  show_event_mode_help(kT, kEventMode);
  show_key_handling_help(kT, kDelivery);
  set_help_line(kT, kColumnList, "qe_set_tabs(); qe_set_tab_ext()");
  set_help_line(kT, kHighlight, qe_get_pos(kT, kHighlight) == 1
                                    ? "qe_set_handling(QE_HIGHLIGHT_TEXT = TRUE, QE_HIGHLIGHT_FIRST = TRUE)"
                                    : "qe_set_handling(QE_HIGHLIGHT_TEXT = FALSE, QE_HIGHLIGHT_FIRST = FALSE)");
}

// ---- Columns ----

void after_column_change(ListState& st, int select) {
  fill_column_list(st, select);
  qe_set_slider(kT, kCount, kMaxColumns - 2, std::max(st.model.count - 2, 0));
  if (st.model.count >= 2) set_field_text(kT, kCaption, join_titles(st.model));
  show_mode_controls(st);
  rebuild_sample(st, false);
}

// A title or width typed into a line of the column list.
void take_typed_cell(ListState& st, int line) {
  if (line < 0 || line >= st.model.count) return;
  std::vector<char16_t> text(4096, 0);
  qe_get_textW(kT, kColumnList, text.data(), line);
  text.back() = 0;
  const std::u16string l = text.data();
  const std::u16string title = tab_field(l, 1), width = tab_field(l, 2);
  std::string digits(width.begin(), width.end());
  char* end = nullptr;
  const long w = std::strtol(digits.c_str(), &end, 10);
  bool changed = false;
  if (title != st.model.titles[static_cast<size_t>(line)]) {
    st.model.titles[static_cast<size_t>(line)] = title.substr(0, 1000);
    changed = true;
  }
  // A width that is no number keeps the old one.
  if (end && end != digits.c_str() && w >= -1 && w <= 0xFFFF && w != st.model.widths[static_cast<size_t>(line)]) {
    st.model.widths[static_cast<size_t>(line)] = static_cast<int32_t>(w);
    changed = true;
  }
  if (changed) {
    set_field_text(kT, kCaption, join_titles(st.model));
    rebuild_sample(st, false);
  }
}

void edit_column(ListState& st, int i) {
  if (i < 0 || i >= st.model.count) return;
  if (run_column_editor(st.model, i, st.mode) == 1) after_column_change(st, i);
}

void column_event(ListState& st, int code) {
  const int current = current_column(st);
  switch (code) {
    case kColumnList: {
      const Qe_event& ev = treeed_event_record();
      const int line = ev.cursor_y2 >= 0 ? ev.cursor_y2 : current;
      const bool opens = (ev.button == 1 || ev.button == ' ') && ev.cursor_x2 == 0;
      if (opens) edit_column(st, line);
      else take_typed_cell(st, line);
      break;
    }
    case kAdd:
      if (st.model.count >= kMaxColumns) break;
      set_column_count(st.model, st.model.count + 1);
      after_column_change(st, st.model.count - 1);
      break;
    case kDeleteColumn:
      if (current < 0) break;
      delete_column(st.model, current);
      after_column_change(st, std::min(current, st.model.count - 1));
      break;
    case kUp:
    case kDown:
      if (swap_columns(st.model, current, code == kUp ? -1 : 1))
        after_column_change(st, current + (code == kUp ? -1 : 1));
      break;
    case kEditColumn: edit_column(st, current); break;
    case kCount:
      set_column_count(st.model, slider_value(kCount) + 2);
      after_column_change(st, std::min(current, st.model.count - 1));
      break;
    default: break;
  }
}

// ---- Events ----

bool rereads(int code) {
  if (code >= 9000 && code <= 9009) return true;
  switch (code) {
    case kEventMode: case kCatchTabs: case kTextStyle: case kSwitch198: case kAttr1000000: case kHighlight:
    case kAutoSliders: case kHSlider: case kVSlider: return true;
    default: return false;
  }
}

void slider_switches(ListState& st, int code) {
  if (code == kAutoSliders && switch_on(kT, kAutoSliders)) {
    set_switch_on(kT, kHSlider, false);
    set_switch_on(kT, kVSlider, false);
  }
  if ((code == kHSlider || code == kVSlider) && switch_on(kT, code)) {
    set_switch_on(kT, kAutoSliders, false);
    if (is_view(st)) {
      const bool h = code == kHSlider;
      set_switch_on(kT, h ? kVSlider : kHSlider, false);
      Object s{};
      qe_get_obj_desc(kT, kSample, &s);
      s.elements = static_cast<int16_t>((s.elements & ~0xFC0) | (h ? 0xE00 : 0x1C0));
      s.attr = h ? ((s.attr | 0x1000) & ~0x1000000u) : ((s.attr | 0x1000000) & ~0x1000u);
      qe_set_obj_desc(kT, kSample, &s);
    }
  }
}

int32_t api_code(const ListState& st) {
  return (((st.open_columns << 8) | st.mode) << 16) | st.type;
}

void list_event(ListState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  const Qe_event& ev = treeed_event_record();
  switch (code) {
    case -79: renew_column_caption(); return;
    case kNoFrame: set_sample_attr(0x800, switch_on(kT, kNoFrame)); return;
    case kAttr4: set_sample_attr(0x4, switch_on(kT, kAttr4)); return;
    case kSelectable: qe_set_handling(kT, kSample, 0x1, switch_on(kT, kSelectable)); return;
    case kCaptionSelectable: qe_set_handling(kT, kSample, 0x2000, switch_on(kT, kCaptionSelectable)); return;
    case kMovableTabs: qe_set_handling(kT, kSample, 0x1000, switch_on(kT, kMovableTabs)); return;
    case kFirstDistance:
    case kSecondDistance:
      qe_set_line_distance(kT, kSample, slider_value(kFirstDistance), slider_value(kSecondDistance));
      qe_obj_draw(kT, kSample);
      return;
    case kCaption:
      if (st.model.count >= 2 && ev.button == '\t') forward_hotkey_key(kT, kCaption);
      reread(st);
      return;
    case kAlignNone:
    case kAlignRight:
    case kAlignCentre:
      qe_set_attr(kT, kSample, 0x3, 0);
      if (code != kAlignNone) qe_set_attr(kT, kSample, code == kAlignRight ? 0x1 : 0x2, 1);
      qe_obj_draw(kT, kSample);
      return;
    case kViewPosition:
    case kIconLeft:
    case kIconNone:
    case kIconRight:
      qe_set_attr(kT, kSample, 0x430, 0);
      if (qe_get_pos(kT, kViewPosition) == 0) qe_set_attr(kT, kSample, 0x400, 1);
      if (switch_on(kT, kIconLeft)) qe_set_attr(kT, kSample, 0x10, 1);
      if (switch_on(kT, kIconRight)) qe_set_attr(kT, kSample, 0x20, 1);
      qe_obj_draw(kT, kSample);
      return;
    case kDelivery: show_key_handling_help(kT, kDelivery); return;
    case kPages:
      if (qe_get_pvalue(kT, kPages, -1) == kApiPage) fill_api_list(kT, api_code(st));
      return;
    case kColumnList: case kAdd: case kDeleteColumn: case kUp: case kDown: case kEditColumn: case kCount:
      column_event(st, code);
      if (code != kCount) return;
      break;
    default: break;
  }
  if (code == kAutoSliders || code == kHSlider || code == kVSlider) slider_switches(st, code);
  if (code == kHighlight || code == kEventMode) {
    set_help_line(kT, kHighlight, qe_get_pos(kT, kHighlight) == 1
                                      ? "qe_set_handling(QE_HIGHLIGHT_TEXT = TRUE, QE_HIGHLIGHT_FIRST = TRUE)"
                                      : "qe_set_handling(QE_HIGHLIGHT_TEXT = FALSE, QE_HIGHLIGHT_FIRST = FALSE)");
    show_event_mode_help(kT, kEventMode);
  }
  if (rereads(code) || code == kCount) reread(st);
}

// ---- OK ----

bool list_ok(ListState& st, DialogRun& run) {
  CurrentResource copy(run.copy);
  reread(st);
  ListSettings s;
  s.type = st.type;
  s.event_mode = st.mode;
  s.columns = !is_view(st) && st.model.count >= 2 ? st.model.count : 0;
  s.selectable = switch_on(kT, kSelectable);
  s.signal = switch_on(kT, kSignal);
  s.selectable_caption = switch_on(kT, kCaptionSelectable);
  s.movable_tabs = switch_on(kT, kMovableTabs);
  s.switch_198 = switch_on(kT, kSwitch198);
  s.catch_tabs = switch_on(kT, kCatchTabs);
  s.signal_changes = switch_on(kT, kSignalChanges);
  s.highlight = qe_get_pos(kT, kHighlight) == 1;
  s.delivery = st.mode == 3 ? std::max(qe_get_pos(kT, kDelivery), 0) : 0;
  const uint32_t handle = list_handling_word(s);
  const std::u16string caption = s.columns >= 2 ? join_titles(st.model) : caption_field();
  const uint32_t align = switch_on(kT, kAlignRight) ? 0x1 : switch_on(kT, kAlignCentre) ? 0x2 : 0;
  uint32_t view_bits = 0;
  if (is_view(st)) {
    if (switch_on(kT, kIconLeft)) view_bits |= 0x10;
    if (switch_on(kT, kIconRight)) view_bits |= 0x20;
    if (qe_get_pos(kT, kViewPosition) == 0) view_bits |= 0x400;
    if (switch_on(kT, kHSlider)) view_bits |= 0x1000;
  }
  const int style = qe_get_pos(kT, kTextStyle);
  const bool automatic = switch_on(kT, kAutoSliders), hs = switch_on(kT, kHSlider), vs = switch_on(kT, kVSlider);
  const bool no_frame = switch_on(kT, kNoFrame), attr4 = switch_on(kT, kAttr4), a471 = switch_on(kT, kAttr1000000);
  const int32_t first = slider_value(kFirstDistance), second = slider_value(kSecondDistance);
  const uint32_t placement = dialog_controls().placement_word;

  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  read_geometry_block(kT, o);
  if (!is_view(st)) qe_set_line_distance(st.tree, st.object, first, second);
  set_font_code(o, st.font);
  o.font_height = static_cast<uint8_t>(st.height < 0 ? 255 : st.height);
  o.font_fcolor = stored_colour(st.colours[0]);
  o.color = stored_colour(st.colours[1]);
  o.active_color = stored_colour(st.colours[2]);
  o.position = static_cast<int8_t>(stored_colour(st.colours[3]));
  o.ext_data[2] = stored_colour(st.colours[4]);
  o.ext_data[6] = stored_colour(st.colours[5]);
  o.event_mode = static_cast<uint8_t>(st.mode);
  uint32_t attr = (o.attr & 0x7EF03778u & ~(0x3u | 0x800FC000u)) | align | placement;
  if (is_view(st)) attr = (attr & ~0x1430u) | view_bits;
  attr &= ~(0x1000000u | 0x80u | 0x800u | 0x4u | 0x400000u | 0x800000u);
  if (a471) attr |= 0x1000000;
  if (!automatic && !is_view(st)) attr |= 0x80;
  if (no_frame) attr |= 0x800;
  if (attr4) attr |= 0x4;
  if (style == 1) attr |= 0x800000;
  if (style == 2) attr |= 0x400000;
  o.attr = attr;
  o.elements = static_cast<int16_t>(o.elements & ~0xFC0);
  if (!is_view(st) && hs) o.elements = static_cast<int16_t>(o.elements | 0xE00);
  if (!is_view(st) && vs) o.elements = static_cast<int16_t>(o.elements | 0x1C0);
  o.handle = is_view(st) ? handle & ~0x800u : handle;
  qe_set_obj_desc(st.tree, st.object, &o);
  if (!is_view(st) && s.columns >= 2)
    write_columns(st.tree, st.object, o.attr, o.handle, o.color == 255 ? -1 : o.color, st.mode, s.columns,
                  st.model);
  else if (!is_view(st))
    qe_set_tabs(st.tree, st.object, 0, 0, nullptr);
  UnformattedTexts plain;
  if (caption.empty()) qe_set_captionW(st.tree, st.object, nullptr);
  else qe_set_captionW(st.tree, st.object, u"%s", caption.c_str());
  return true;
}

int manual_variant(const ListState& st) {
  if (is_view(st)) return 3;
  if (st.model.count >= 2) return 1;
  return st.mode == 3 ? 2 : 0;
}

}  // namespace

uint32_t list_handling_word(const ListSettings& s) {
  uint32_t h = 0;
  if (s.selectable) h |= 0x1;
  if (s.signal && s.event_mode != 0) h |= 0x8;
  if (s.selectable_caption) h |= 0x2000;
  if (s.event_mode == 1) h |= 0x40;
  if (s.event_mode == 2) h |= 0x80;
  if (s.switch_198 && s.event_mode > 0) h |= 0x80000;
  if (s.signal_changes) h |= 0x800;
  if (s.catch_tabs && s.event_mode == 3) h |= 0x400000;
  if (s.delivery == 1) h |= 0x4000000;
  if (s.delivery == 2) h |= 0x800;
  if (s.highlight && (s.event_mode == 1 || s.event_mode == 2)) h |= 0x6;
  if (s.event_mode == 3 && s.columns >= 2) h |= 0x100000;
  if (s.movable_tabs && s.columns >= 2) h |= 0x1000;
  return h;
}

int list_opening_mode(const Object& o) {
  if (o.event_mode != 0) return std::min<int>(o.event_mode, 3);
  if (o.handle & 0x80) return 2;
  if (o.handle & 0x40) return 1;
  return 0;
}

int32_t shown_line_distance(int32_t d) { return std::clamp<int32_t>(d, 0, 19); }

int treeed_list_dialog(int tree, int object) {
  ListState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_list_dialog(st, run); };
  steps.on_event = [&](DialogRun&, int code) { list_event(st, code); };
  steps.on_ok = [&](DialogRun& run) { return list_ok(st, run); };
  steps.manual_variant = [&](const DialogRun&) { return manual_variant(st); };
  steps.on_end = [&](DialogRun& run) {
    if (run.end != -3) return;
    CurrentResource work(editor().work);
    qe_diff_draw(tree);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
