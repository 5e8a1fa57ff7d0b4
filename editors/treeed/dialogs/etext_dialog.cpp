#include "editors/treeed/dialogs/etext_dialog.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/entry_lists.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/kept_actions.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::treeed {
namespace {

constexpr int kT = kEtextDialogTree;
enum : int {
  kText = 167, kTemplate = 219, kValid = 232, kTextPos = 191, kTemplatePos = 221, kValidPos = 233, kClasses = 268,
  kFirstVariant = 26, kSecondVariant = 109, kPBox = 347, kSelection = 282, kCombo = 317, kPlainStyle = 312,
  kBottomStyle = 329, kContainerStyle = 602, kSliderStyle = 603, kNoEdit = 258, kSignal = 259, kAllKeys = 260,
  kChanges = 355, kField = 377, kTabKeys = 379, kOtherSignal = 445, kSelectable = 444, kBit20 = 273,
  kFocusKeys = 365, kNoKeySelect = 380, kHotkey = 356, kHotkeys = 531, kOwnTransparent = 746, kBackMode = 754,
  kWidthOn = 747, kWidth = 749, kWidthLabel = 751, kHeightOn = 750, kHeight = 752, kHeightLabel = 748,
  kAutoScroll = 753, kEntryList = 358, kLink = 932, kLinkName = 933, kLinkChoose = 934, kLink13 = 965,
  kLink13Name = 966, kLink13Choose = 967, kBackgroundAnchor = 225, kTextColourAnchor = 230, kPlacementAnchor = 328,
  kFontAnchor = 299, kChoiceAnchor = 289, kPositionAnchor = 240, kActiveAnchor = 222, kNameAnchor = 27,
  kGeometryAnchor = 241, kHelpAnchor = 29, kPages = 19,
};
constexpr int kEntryControls[] = {358, 56, 57, 58, 359, 360};
constexpr int kGeneralPage = 0, kKindPage = 1, kLookPage = 2, kEntriesPage = 3, kEtextPage = 4;
constexpr int kEtext = 3, kPBoxType = 7, kSelectionType = 8, kComboType = 34, kRegisterType = 35;
constexpr uint32_t kActionKinds = 0x4FC0E2;
constexpr size_t kEtextChars = 1024;
constexpr int kCaptionText = 1531;

bool is_register_style(int kind) {
  return kind == kPlainStyle || kind == kBottomStyle || kind == kContainerStyle || kind == kSliderStyle;
}
bool takes_etext(int kind) { return kind == kEtext || kind == kComboType; }
uint32_t style_bit(int kind) {
  return kind == kBottomStyle ? 0x4 : kind == kContainerStyle ? 0x40 : kind == kSliderStyle ? 0x800 : 0;
}

struct EtextState {
  int tree = -1, object = -1;
  int type = 0;  // the object's type as opened
  int kind = 0;  // the dialog kind
  EntryList entries;
  std::u16string strings[3];
  std::u16string caption;
  int32_t link_index = -1, link13_index = -1;
  int link_code = 1;
  KeptActions kept;
  EtextState(int t, int o) : tree(t), object(o), kept(t, o) {}
};

uint8_t stored(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }
std::u16string whole(long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

EntryKind entry_kind(int kind) {
  return is_register_style(kind) ? EntryKind::kRegister : kind == kComboType ? EntryKind::kCombo : EntryKind::kPlain;
}

// Page-kind bit 0x2 hides a page: at most one of the entries and edit-text pages.
void hide_kind_page(int page) {
  qe_wchar** texts = nullptr;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  qe_wchar* chars = nullptr;
  int count = 0, pos = 0;
  if (qe_get_registerW(kT, kPages, &texts, &values, &kinds, &chars, &count, &pos) != -1 && texts &&
      count > kEtextPage) {
    std::vector<int32_t> k(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) k[static_cast<size_t>(i)] = kinds ? kinds[i] : 0;
    for (int p : {kEntriesPage, kEtextPage}) k[static_cast<size_t>(p)] = p == page ? k[size_t(p)] | 0x2 : k[size_t(p)] & ~0x2;
    qe_set_registerW(kT, kPages, texts, values, k.data(), chars, count, pos);
  }
  if (texts) qe_free_list(texts, count);
  qe_free(values);
  qe_free(kinds);
  qe_free(chars);
}

void show_kind_controls(EtextState& st) {
  const int kind = st.kind;
  auto show = [](int c, bool on) { qe_set_attr(kT, c, 0x100, on ? 0 : 1); };
  const bool reg = is_register_style(kind), edit = kind == kEtext, combo = kind == kComboType;
  for (int c : {kPlainStyle, kBottomStyle, kContainerStyle, kSliderStyle}) show(c, reg);
  for (int c : {kPBox, kSelection, kCombo}) show(c, !reg && !edit);
  for (int c : {kFirstVariant, kSecondVariant}) show(c, edit);
  show(kNoEdit, edit || combo);
  for (int c : {kSignal, kAllKeys, kChanges}) show(c, edit || combo);
  show(kOtherSignal, !edit && !combo);
  for (int c : kEntryControls) show(c, !edit);
  if (!combo && !edit) {
    static const int32_t kTabs[] = {32, 334, -1};
    qe_set_tabs(kT, kEntryList, 0, 3, kTabs);
    std::vector<char16_t> caption(1024, 0);
    {
      CurrentResource forms(editor().editor_forms);
      qe_get_textW(QE_TEXT_POOL, kCaptionText, caption.data(), 0);
    }
    caption.back() = 0;
    st.caption = caption.data();
  } else {
    static const int32_t kNoTabs[] = {-1};
    qe_set_tabs(kT, kEntryList, 0, 1, kNoTabs);
    st.caption.clear();
  }
  st.entries.caption = st.caption;
  hide_kind_page(edit ? kEntriesPage : combo ? -1 : kEtextPage);
  const int on = reg ? kind : kind == kPBoxType ? kPBox : kind == kSelectionType ? kSelection : combo ? kCombo : -1;
  if (on >= 0) set_switch_on(kT, on, true);
  qe_set_handling(kT, -1, 0x8000000, edit || combo ? 1 : 0);
  st.entries.kind = entry_kind(kind);
}

void show_register_area(const Object& o, int mask) {
  const bool w = o.attr & 0x800000, h = o.attr & 0x1000000;
  if (mask & 1) set_field_text(kT, kWidth, w ? whole(o.h_length) : u"");
  if (mask & 2) set_switch_on(kT, kWidthOn, w);
  if (mask & 4) set_field_text(kT, kHeight, h ? whole(o.v_length) : u"");
  if (mask & 8) set_switch_on(kT, kHeightOn, h);
  enable_control(kT, kWidth, w);
  enable_control(kT, kHeight, h);
  grey_control(kT, kWidthLabel, !w);
  grey_control(kT, kHeightLabel, !h);
  set_switch_on(kT, kAutoScroll, o.handle & 0x1000);
}

void show_background_mode(int kind, uint32_t attr) { qe_set_pos(kT, kBackMode, background_mode(kind, attr)); }

void fill_classes() {
  int symbol = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
  qe_wchar* text = qe_get_dialog_info(editor().editor_forms, kValidityClassTree, &symbol, &b1, &b2, &b3, &extra);
  if (!text) return;
  qe_set_listW(kT, kClasses, text, -1, 0, nullptr, 1);
  qe_free(text);
}

void read_strings(EtextState& st) {
  const size_t room = static_cast<size_t>(std::max<int32_t>(qe_sizeof_data(), 1 << 16));
  std::vector<char16_t> a(room, 0), b(room, 0), c(room, 0);
  CurrentResource work(editor().work);
  qe_get_etextW(st.tree, st.object, a.data(), b.data(), c.data());
  a.back() = b.back() = c.back() = 0;
  st.strings[0] = std::u16string(a.data()).substr(0, kEtextChars);
  st.strings[1] = std::u16string(b.data()).substr(0, kEtextChars);
  st.strings[2] = std::u16string(c.data()).substr(0, kEtextChars);
}

void fix_choice_block(EtextState& st) {
  const DialogControls& dc = dialog_controls();
  const bool fixed = st.kind == kBottomStyle || st.kind == kPlainStyle;
  if (fixed) {
    grey_control(kT, kChoiceAnchor, true);
    for (int c : dc.choice) enable_control(kT, c, false);
    dialog_controls().choice_value = 2;
    if (dc.choice[1] >= 0) set_switch_on(kT, dc.choice[1], true);
  } else {
    grey_control(kT, kChoiceAnchor, false);
    for (int c : dc.choice) enable_control(kT, c, true);
  }
  qe_set_attr(kT, kHotkey, 0x100, fixed ? 1 : 0);
  qe_set_attr(kT, kHotkeys, 0x100, fixed ? 0 : 1);
}

void fill_etext(EtextState& st, DialogRun& run) {
  const Object& o = run.record;
  st.type = o.typ;
  st.kind = etext_dialog_kind(o.typ, o.attr);
  st.link_code = takes_etext(st.kind) ? 1 : 5;
  st.entries.dialog_tree = kT, st.entries.tree = st.tree, st.entries.object = st.object;
  st.entries.kind = entry_kind(st.kind);
  if (st.kind != kEtext) read_entries(st.tree, st.object, st.entries.kind, o.handle & 0x20000000, &st.entries.table);
  if (takes_etext(st.kind)) read_strings(st);
  add_name_block(kT, kNameAnchor, kPages, kGeneralPage, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, kGeneralPage, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, kGeneralPage, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  if (is_register_style(st.kind)) {
    bool any = false;
    for (int32_t v : st.entries.table.values) any = any || page_hotkey(v) != 0;
    const int pos = !(o.handle & 0x20000000) ? 1 : any ? 2 : 0;
    qe_set_pos(kT, kHotkeys, pos);
    show_hotkey_help(kT, kHotkeys);
    st.entries.hotkeys = pos == 2;
  } else {
    qe_set_pos(kT, kHotkeys, 1);
  }
  if (!takes_etext(st.kind)) hide_control(kT, kBit20);
  show_register_area(o, 0xF);
  show_kind_controls(st);
  if (st.kind == kEtext) set_switch_on(kT, (o.attr & 0x400) ? kSecondVariant : kFirstVariant, true);
  qe_set_pos(kT, kPages, 0);
  hmi_page_enable(kT, kPages);
  if (st.kind != kEtext) show_entry_list(st.entries);
  int32_t back = o.color == 255 ? -1 : o.color;
  if (st.kind == kEtext && back == -1 && (o.attr & 0x1800)) back = 254;
  set_switch_on(kT, kOwnTransparent, !(o.attr & 0x800));
  show_background_mode(st.kind, o.attr);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [bx, by] = right_of(kBackgroundAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, bx, by, back);
  auto [tx, ty] = right_of(kTextColourAnchor);
  add_colour_swatch(Swatch::kText, kT, kPages, kLookPage, tx, ty, o.font_fcolor);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, kLookPage, fx, fy, font_code(o), o.font_height == 255 ? -1 : o.font_height);
  auto [cx, cy] = right_of(kChoiceAnchor);
  add_choice_block(kT, kPages, kKindPage, cx, cy, static_cast<int>(o.attr & 0x3));
  auto [ox, oy] = right_of(kPositionAnchor);
  add_colour_swatch(Swatch::kPosition, kT, kPages, kLookPage, ox, oy, static_cast<uint8_t>(o.position));
  auto [ax, ay] = right_of(kActiveAnchor);
  add_colour_swatch(Swatch::kActive, kT, kPages, kLookPage, ax, ay, o.active_color);
  fix_choice_block(st);
  if (takes_etext(st.kind)) {
    set_field_text(kT, kText, st.strings[0]);
    set_field_text(kT, kTemplate, st.strings[1]);
    set_field_text(kT, kValid, st.strings[2]);
    const int mode = !(o.handle & 0x8) ? kNoEdit : (o.handle & 0x800) ? kChanges
                     : (o.handle & 0x4000000)                      ? kAllKeys
                                                                    : kSignal;
    set_switch_on(kT, mode, true);
    set_switch_on(kT, kField, o.handle & 0x100000);
    set_switch_on(kT, kTabKeys, !(o.handle & 0x400000));
  } else {
    set_switch_on(kT, kOtherSignal, o.handle & 0x8);
    for (int c : {kField, kTabKeys}) {
      set_switch_on(kT, c, false);
      enable_control(kT, c, false);
    }
  }
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kBit20, o.handle & 0x20);
  set_switch_on(kT, kFocusKeys, o.handle & 0x8000000);
  set_switch_on(kT, kNoKeySelect, o.handle & 0x800000);
  if ((o.handle & 0x20000000) && !is_register_style(st.kind)) set_char_text(kT, kHotkey, o.hotkey);
  fill_classes();
  for (int c : {kTextPos, kTemplatePos, kValidPos}) hide_control(kT, c);
  if (st.kept.keep()) {
    st.link_index = st.kept.show_link(st.link_code, kLink, kLinkName);
    st.link13_index = st.kept.show_link(13, kLink13, kLink13Name);
    action_list_fill(kT, st.kept.object());
  }
  check_variable_link(kLink);
  check_variable_link(kLink13);
}

// Writes a register's pages with the hotkeys the selector asks for.
void hotkey_choice(EtextState& st) {
  const int pos = show_hotkey_help(kT, kHotkeys);
  EntryTable& t = st.entries.table;
  if (pos == 0) {
    for (int32_t& v : t.values) v = pack_register_page(page_value(v), page_kind(v), 0);
  } else if (pos == 2) {
    EntryTable fresh;
    read_entries(st.tree, st.object, EntryKind::kRegister, true, &fresh);
    for (size_t i = 0; i < t.values.size() && i < fresh.values.size(); ++i)
      t.values[i] = pack_register_page(page_value(t.values[i]), page_kind(t.values[i]), page_hotkey(fresh.values[i]));
  }
  st.entries.hotkeys = pos == 2;
  {
    CurrentResource work(editor().work);
    qe_set_handling(st.tree, st.object, 0x20000000, pos == 1 ? 0 : 1);
  }
  if (pos != 1) write_entries(st.tree, st.object, EntryKind::kRegister, t);
}

void work_area(EtextState& st, int code) {
  if (code == kWidthOn || code == kHeightOn) {
    const int field = code == kWidthOn ? kWidth : kHeight;
    const bool on = switch_on(kT, code);
    enable_control(kT, field, on);
    grey_control(kT, code == kWidthOn ? kWidthLabel : kHeightLabel, !on);
    if (!on) set_field_text(kT, field, u"");
  }
  const long w = switch_on(kT, kWidthOn) ? wcs_to_l(field_text(kT, kWidth, 32).c_str()) : 0;
  const long h = switch_on(kT, kHeightOn) ? wcs_to_l(field_text(kT, kHeight, 32).c_str()) : 0;
  const int width = static_cast<int>(std::clamp(w, 0L, 32767L)), height = static_cast<int>(std::clamp(h, 0L, 32767L));
  CurrentResource work(editor().work);
  qe_set_register_work_area(st.tree, st.object, width, height, -1, -1);
}

// The background as the kind stores it; the attr bits it sets and clears.
void store_background(int kind, bool own_transparent, Object& o) {
  const int32_t c = dialog_controls().colour[static_cast<int>(Swatch::kBackground)];
  if (c == 254) {
    if (is_register_style(kind)) {
      o.color = 254;
    } else if (kind == kEtext) {
      o.color = 255;
      o.attr = (o.attr & ~0x1800u) | (own_transparent ? 0x1000u : 0x1800u);
    } else {
      o.color = 255;
    }
    return;
  }
  o.color = stored(c > 149 ? -1 : c);
  if (kind == kEtext) o.attr &= ~0x1800u;
}

void apply_common(EtextState& st) {
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const bool selectable = switch_on(kT, kSelectable);
  const bool own_transparent = switch_on(kT, kOwnTransparent);
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.attr = (o.attr & ~0x1003u) | static_cast<uint32_t>(dc.choice_value & 0x3);
  o.handle = (o.handle & ~0x1u) | (selectable ? 0x1u : 0u);
  o.font_fcolor = stored(dc.colour[static_cast<int>(Swatch::kText)]);
  o.position = static_cast<int8_t>(stored(dc.colour[static_cast<int>(Swatch::kPosition)]));
  o.active_color = stored(dc.colour[static_cast<int>(Swatch::kActive)]);
  store_background(st.kind, own_transparent, o);
  o.font_height = stored(height);
  set_font_code(o, font);
  qe_set_obj_desc(st.tree, st.object, &o);
  CurrentResource copy(dc.resource);
  show_background_mode(st.kind, o.attr);
}

bool list_event(EtextState& st, int code) {
  return action_list_event(kT, code, st.tree, st.object, st.kept.object(), true, treeed_event_record().doubleclick);
}

bool link_event(EtextState& st, int code) {
  struct Row {
    int sw, field, choose, code;
    int32_t* index;
  } rows[] = {{kLink, kLinkName, kLinkChoose, st.link_code, &st.link_index},
              {kLink13, kLink13Name, kLink13Choose, 13, &st.link13_index}};
  for (Row& r : rows) {
    if (code == r.field) {
      check_variable_link(r.sw);
      return true;
    }
    if (code != r.sw && code != r.choose) continue;
    hmi_object* h = st.kept.object();
    data_node* a = h && *r.index >= 0 && *r.index < h->reference_count ? &h->references[*r.index] : nullptr;
    edit_variable_link(code, a, r.index, r.code, st.tree, st.object);
    editor().hmi_changed++;
    return true;
  }
  return false;
}

void register_style(EtextState& st, int code) {
  st.kind = code;
  fix_choice_block(st);
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.attr = (o.attr & ~0x844u) | style_bit(code);
  qe_set_obj_desc(st.tree, st.object, &o);
}

void hotkey_field(EtextState& st) {
  const int key = first_char_of_text(kT, kHotkey);
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.hotkey = static_cast<uint8_t>(key);
  o.handle = key ? o.handle | 0x20000000u : o.handle & ~0x20000000u;
  qe_set_obj_desc(st.tree, st.object, &o);
}

void focus_change(const Qe_event& ev) {
  const int target = ev.object;
  if (target != kText && target != kTemplate && target != kValid) return;
  qe_set_keyboard_focus(kT, target);
  const int shown = target == kText ? kTextPos : target == kTemplate ? kTemplatePos : kValidPos;
  for (int c : {kTextPos, kTemplatePos, kValidPos}) qe_set_attr(kT, c, 0x100, c == shown ? 0 : 1);
  int32_t key = 0, pos = 0, flag = 0;
  qe_get_etext_event(&key, &pos, &flag);
  set_field_text(kT, shown, whole(pos & 0x7FFF));
}

// The clicked one of a group is the only one on, whatever the group's kind.
void only_one(std::initializer_list<int> group, int code) {
  if (std::find(group.begin(), group.end(), code) == group.end()) return;
  for (int c : group) set_switch_on(kT, c, c == code);
}

void etext_event(EtextState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  const Qe_event& ev = treeed_event_record();
  only_one({kPBox, kSelection, kCombo}, code);
  only_one({kPlainStyle, kBottomStyle, kContainerStyle, kSliderStyle}, code);
  only_one({kNoEdit, kSignal, kAllKeys, kChanges}, code);
  only_one({kFirstVariant, kSecondVariant}, code);
  if (code == -79) {
    if (!st.caption.empty()) show_kind_controls(st);
    return;
  }
  if (st.kind != kEtext && entry_event(st.entries, code, ev)) return;
  switch (code) {
    case kPBox: st.kind = kPBoxType; break;
    case kSelection: st.kind = kSelectionType; break;
    case kCombo: st.kind = kComboType; break;
    default: break;
  }
  if (code == kPBox || code == kSelection || code == kCombo) {
    show_kind_controls(st);
    show_entry_list(st.entries);
    return;
  }
  if (is_register_style(code)) {
    register_style(st, code);
    return;
  }
  if (code == kHotkey) {
    hotkey_field(st);
    return;
  }
  if (code == kHotkeys) {
    hotkey_choice(st);
    return;
  }
  if (code == kWidthOn || code == kHeightOn || code == kWidth || code == kHeight) {
    work_area(st, code);
    return;
  }
  if (code == -53) {
    focus_change(ev);
    return;
  }
  if (link_event(st, code) || list_event(st, code)) return;
  apply_common(st);
}

int chosen_kind(const EtextState& st) {
  if (st.type == kRegisterType) {
    for (int k : {kBottomStyle, kContainerStyle, kSliderStyle})
      if (switch_on(kT, k)) return k;
    return kPlainStyle;
  }
  if (st.type == kEtext) return kEtext;
  if (switch_on(kT, kPBox)) return kPBoxType;
  if (switch_on(kT, kCombo)) return kComboType;
  if (switch_on(kT, kSelection)) return kSelectionType;
  return st.kind;
}

bool etext_ok(EtextState& st) {
  DialogControls& dc = dialog_controls();
  const int kind = chosen_kind(st);
  const bool reg = is_register_style(kind);
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  uint32_t handle = 0;
  int hotkey = 0;
  if (reg && qe_get_pos(kT, kHotkeys) != 1) handle |= 0x20000000;
  if (takes_etext(kind)) {
    st.strings[0] = field_text(kT, kText, kEtextChars);
    st.strings[1] = field_text(kT, kTemplate, kEtextChars);
    st.strings[2] = field_text(kT, kValid, kEtextChars);
    if (switch_on(kT, kSignal)) handle |= 0x8;
    if (switch_on(kT, kAllKeys)) handle |= 0x4000008;
    if (switch_on(kT, kChanges)) handle |= 0x808;
    if (switch_on(kT, kBit20)) handle |= 0x20;
    if (switch_on(kT, kField)) handle |= 0x100000;
    if (!switch_on(kT, kTabKeys)) handle |= 0x400000;
  } else if (switch_on(kT, kOtherSignal)) {
    handle |= 0x8;
  }
  if (reg) {
    if (switch_on(kT, kAutoScroll)) handle |= 0x1000;
  } else {
    hotkey = first_char_of_text(kT, kHotkey);
    if (hotkey) handle |= 0x20000000;
  }
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (switch_on(kT, kFocusKeys)) handle |= 0x8000000;
  if (switch_on(kT, kNoKeySelect)) handle |= 0x800000;
  const bool own_transparent = switch_on(kT, kOwnTransparent);
  const bool second_variant = switch_on(kT, kSecondVariant);
  const std::u16string help = field_text(kT, dc.help_field);
  CurrentResource work(editor().work);
  if ((kind == kPBoxType || kind == kSelectionType || kind == kComboType) && kind != st.type) {
    qe_change_typ(st.tree, st.object, kind);
    st.type = kind;
  }
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  o.attr = (o.attr & 0x7FF03FFCu) | static_cast<uint32_t>(dc.choice_value & 0x3) | dc.placement_word;
  o.font_height = stored(height);
  set_font_code(o, font);
  o.handle = handle;
  o.hotkey = static_cast<uint8_t>(hotkey);
  {
    CurrentResource copy(dc.resource);
    read_geometry_block(kT, o);
  }
  o.font_fcolor = stored(dc.colour[static_cast<int>(Swatch::kText)]);
  o.active_color = reg ? 255 : stored(dc.colour[static_cast<int>(Swatch::kActive)]);
  o.position = static_cast<int8_t>(stored(dc.colour[static_cast<int>(Swatch::kPosition)]));
  o.attr &= ~0x1000u;
  store_background(kind, own_transparent, o);
  if (reg) o.attr = (o.attr & ~0x844u) | style_bit(kind);
  if (kind == kEtext) o.attr = second_variant ? o.attr | 0x400u : o.attr & ~0x400u;
  qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  qe_set_obj_desc(st.tree, st.object, &o);
  if (takes_etext(kind))
    qe_set_etextW(st.tree, st.object, st.strings[0].c_str(), st.strings[1].c_str(), st.strings[2].c_str());
  st.kind = kind;
  return true;
}

}  // namespace

int etext_dialog_kind(int type, uint32_t attr) {
  if (type != kRegisterType) return type;
  if (attr & 0x800) return kSliderStyle;
  if (attr & 0x4) return kBottomStyle;
  if (attr & 0x40) return kContainerStyle;
  return kPlainStyle;
}

int background_mode(int kind, uint32_t attr) {
  if (!takes_etext(kind)) return 0;
  return (attr & 0x1800) ? 1 : 2;
}

int treeed_etext_dialog(int tree, int object) {
  EtextState st(tree, object);
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_etext(st, run); };
  steps.on_event = [&](DialogRun&, int code) { etext_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return etext_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    uint32_t allowed = kActionKinds;
    {
      CurrentResource copy(dialog_controls().resource);
      if (switch_on(kT, kLink)) allowed |= st.link_code == 1 ? 0x1 : 0x10;
      if (switch_on(kT, kLink13)) allowed |= 0x1000;
    }
    st.kept.finish(run.end, allowed);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
