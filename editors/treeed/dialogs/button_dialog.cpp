#include "editors/treeed/dialogs/button_dialog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/dialogs/value_colour_dialog.h"
#include "editors/treeed/dialogs/text_format_dialog.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/color_select.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/transport/api_area.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {
using pools::read_last_icon_dir;
using pools::write_last_icon_dir;
namespace {

constexpr int kT = kButtonDialogTree;
enum : int {
  kPages = 95, kNameAnchor = 118, kGeometryAnchor = 119, kHelpAnchor = 148, kHotkeyLabel = 319, kHotkey = 320,
  kText = 397, kTextPool = 201, kTextChoose = 199, kKind = 316, kVariant = 256, kSwitchDesign = 255,
  kColoured = 111, kPlain = 96, kLeft = 37, kMiddle = 89, kRight = 94, kLayoutNone = 35, kLayout2 = 17,
  kLayout1 = 18, kIconOnly = 253, kFramed = 76, kKeepColoured = 587, kFlat = 708, kFlatNote = 786,
  kIsButton = 757, kBottom = 581, kSelectable = 367, kReturn = 371, kDefault = 394, kRepeat = 775,
  kToggle = 366, kRadio = 398, kTouch = 395, kPlainPress = 368, kInitialOn = 396, kGroup = 369,
  kFocusConsent = 508, kNavigation = 509, kTab = 510, kNoFocus = 511, kStyle4Frame = 153, kFontAnchor = 223,
  kPlacementAnchor = 257, kIconPool = 28, kIconChoose = 194, kIconEdit = 36, kDesignLabel = 147,
  kIconButtonSelector = 0, kNoPicture = 26,
};
constexpr int kBack[4] = {766, 767, 768, 262}, kFore[4] = {769, 770, 771, 264}, kThird[4] = {772, 773, 774, 272};
constexpr int kStyle10[4] = {706, 779, 781, 279}, kStyle20[4] = {778, 780, 782, 280};
constexpr int kTwoColourKind = 9;
// Link switches with their action codes and name fields.
struct Link {
  int sw, field, code;
  uint32_t keep;
};
constexpr Link kLinks[] = {{814, 889, 3, 0x4},  {815, 894, 9, 0x100},   {816, 898, 12, 0x800},
                           {817, 902, 1, 0x1},  {888, 906, 13, 0x1000}, {893, 910, 14, 0x2000}};
constexpr uint32_t kBaseActions = 0x4FC0E2;

struct ButtonState {
  int tree = -1, object = -1, type = 0;
  uint8_t stat_read = 0;
  StateBlock block{};
  int32_t kind = -1;
  int text_entry = -1;
  int icon_entry = -1, icon_pool = -1;
  void* image = nullptr;
  long image_size = 0;
  hmi_object* kept = nullptr;
  int32_t link_index[std::size(kLinks)] = {-1, -1, -1, -1, -1, -1};
};

bool standard_button(int type) { return type == 9 || type == 14 || type == 17 || type == 18 || type == 19; }
bool takes_text(int type) { return type == 2 || type == 5 || type == 10; }
int32_t palette(int32_t c) { return c > 149 ? -1 : c; }

hmi_object* project_object(const ButtonState& st) {
  hmi_project* p = hmied::hmi_editor_project();
  return p ? XML_FindObject(p, hmied::hmi_editor().resource, st.tree, st.object) : nullptr;
}

void show_block(const ButtonState& st) {
  for (int s = 0; s < 4; ++s) {
    const int colours[3] = {kBack[s], kFore[s], kThird[s]};
    for (int k = 0; k < 3; ++k) {
      const uint8_t c = st.block[static_cast<size_t>(s * 4 + k)];
      show_colour_in_swatch(kT, colours[k], c == 255 ? -1 : c);
      char help[200];
      std::snprintf(help, sizeof help, "qe_set_color(%s)", colour_name(c == 255 ? -1 : c));
      set_help_line(kT, colours[k], help);
    }
    const uint8_t style = st.block[static_cast<size_t>(s * 4 + 3)];
    set_switch_on(kT, kStyle10[s], style != 255 && (style & 0x10));
    set_switch_on(kT, kStyle20[s], style != 255 && (style & 0x20));
  }
  const uint8_t last = st.block[15];
  set_switch_on(kT, kStyle4Frame, last == 255 || !(last & 0x40));
}

uint32_t collect_attr(const ButtonState& st) {
  uint32_t a = 0;
  if (st.type == 10) {
    if (switch_on(kT, kLeft)) a |= 0x80;
    if (switch_on(kT, kRight)) a |= 0x800;
    if (switch_on(kT, kLayout2)) a |= 0x2;
    if (switch_on(kT, kLayout1)) a |= 0x1;
    if (switch_on(kT, kIconOnly)) a |= 0x400;
    if (switch_on(kT, kFramed)) a |= 0x8;
    if (qe_get_pos(kT, kKeepColoured) == 1) a |= 0x4;
  } else {
    if (switch_on(kT, kMiddle)) a |= 0x2;
    if (switch_on(kT, kRight)) a |= 0x1;
    if (switch_on(kT, kColoured)) a |= 0x4;
  }
  if (st.type != 5 && switch_on(kT, kFlat)) a |= 0x40;
  if (qe_get_pos(kT, kBottom) == 1) a |= 0x4000000;
  return a;
}

uint32_t collect_handle(bool at_ok) {
  uint32_t h = 0;
  if (switch_on(kT, kSelectable)) h |= 0x1;
  if (switch_on(kT, kReturn)) h |= 0x8;
  if (switch_on(kT, kDefault)) h |= 0x4;
  if (switch_on(kT, kToggle)) h |= at_ok ? 0x1800 : 0x800;
  if (switch_on(kT, kRadio)) h |= 0x1000;
  if (qe_get_pos(kT, kRepeat) == 1) h |= 0x10;
  if (at_ok) {
    if (switch_on(kT, kTouch)) h |= 0x100;
    if (switch_on(kT, kFocusConsent)) h |= 0x8000000;
    if (!switch_on(kT, kNavigation)) h |= 0x200000;
    if (!switch_on(kT, kTab)) h |= 0x400000;
    if (switch_on(kT, kNoFocus)) h |= 0x800000;
  }
  return h;
}

int hotkey_of() {
  const std::u16string t = field_text(kT, kHotkey, 4);
  return t.empty() ? 0 : t[0] < 256 ? t[0] : 0;
}

int32_t chosen_design(ButtonState& st, int code) {
  if (st.type == 5) {
    const int p = qe_get_pos(kT, kSwitchDesign);
    return p == 1 ? 0 : p == 2 ? 12 : -1;
  }
  const int32_t kind = selected_value(kT, kKind);
  if (code == kKind && kind != st.kind) {
    if (kind == kTwoColourKind) {
      for (int s = 0; s < 4; ++s) st.block[static_cast<size_t>(s * 4 + 3)] = 0x10;
    } else if (st.kind == kTwoColourKind) {
      for (int s = 0; s < 4; ++s) st.block[static_cast<size_t>(s * 4 + 3)] = 255;
    }
    st.kind = kind;
    show_block(st);
  }
  // Transparent is a two-colour look only.
  if (kind != kTwoColourKind)
    for (int s = 0; s < 4; ++s)
      for (int k : {0, 2})
        if (st.block[static_cast<size_t>(s * 4 + k)] == 254) st.block[static_cast<size_t>(s * 4 + k)] = 255;
  const int32_t variant = selected_value(kT, kVariant);
  fill_design_lists(kT, -1, kVariant, kind, variant, st.type);
  const int32_t design = compose_design(kind, variant, 0);
  show_design_help(kT, kKind, kVariant, design);
  return design;
}

void apply_button(ButtonState& st, int code) {
  DialogControls& dc = dialog_controls();
  if (code == kHotkey) forward_hotkey_key(kT, kHotkey);
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const int stat = switch_on(kT, kInitialOn) ? st.stat_read | 0x2 : 0;
  if (code == kLayout2) {
    set_switch_on(kT, kMiddle, true);
  }
  const int32_t design = chosen_design(st, code);
  st.block[0] = static_cast<uint8_t>(palette(dc.colour[static_cast<int>(Swatch::kBackground)]));
  st.block[1] = static_cast<uint8_t>(palette(dc.colour[static_cast<int>(Swatch::kText)]));
  st.block[8] = static_cast<uint8_t>(palette(dc.colour[static_cast<int>(Swatch::kActive)]));
  // The two-colour kind keeps transparent in its own bytes.
  if (st.kind == kTwoColourKind) {
    for (size_t i : {size_t(0), size_t(8)})
      if (dc.colour[i == 0 ? 1 : 2] == 254) st.block[i] = 254;
  }
  apply_button_settings(st.tree, st.object, collect_handle(false), collect_attr(st), stat, st.block[0], st.block[8],
                        st.block[1], height, font, design, hotkey_of(), &st.block);
  set_object_switch(st.tree, st.object, stat & 0x2);
}

void choose_colour(ButtonState& st, int swatch) {
  int s = -1, k = -1;
  for (int i = 0; i < 4; ++i) {
    if (kBack[i] == swatch) s = i, k = 0;
    if (kFore[i] == swatch) s = i, k = 1;
    if (kThird[i] == swatch) s = i, k = 2;
  }
  if (s < 0) return;
  const bool two = st.kind == kTwoColourKind && k != 1;
  const size_t at = static_cast<size_t>(s * 4 + k);
  const int c = qe_select_color(kT, swatch, two ? 0x15 : 5, st.block[at] == 255 ? -1 : st.block[at], -1);
  if (c == -1) return;
  st.block[at] = static_cast<uint8_t>(c);
  DialogControls& dc = dialog_controls();
  if (swatch == kBack[0]) dc.colour[static_cast<int>(Swatch::kBackground)] = c;
  if (swatch == kFore[0]) dc.colour[static_cast<int>(Swatch::kText)] = c;
  if (swatch == kBack[2]) dc.colour[static_cast<int>(Swatch::kActive)] = c;
  show_colour_in_swatch(kT, swatch, c);
}

void toggle_style(ButtonState& st, int control) {
  for (int s = 0; s < 4; ++s) {
    uint8_t& b = st.block[static_cast<size_t>(s * 4 + 3)];
    const uint8_t base = b == 255 ? 0 : b;
    if (control == kStyle10[s]) b = static_cast<uint8_t>(switch_on(kT, control) ? base | 0x10 : base & ~0x10);
    if (control == kStyle20[s]) b = static_cast<uint8_t>(switch_on(kT, control) ? base | 0x20 : base & ~0x20);
    if (s == 3 && control == kStyle4Frame)
      b = static_cast<uint8_t>(switch_on(kT, control) ? base & ~0x40 : base | 0x40);
  }
}

void show_no_picture() { qe_dialogW(editor().editor_forms, kNoPicture); }

void load_icon_file(ButtonState& st) {
  const int32_t room = qe_sizeof_data();
  std::vector<char16_t> path(static_cast<size_t>(room > 4096 ? room : 4096), 0);
  read_last_icon_dir(path.data(), static_cast<int>(path.size()));
  static const char16_t* const kFilters[] = {u"(*.qvo) Varnok Vector Object", u"(*.ico) Windows Icon"};
  const int r = qe_fselW(nullptr, path.data(), kFilters, 2, path.data(), 0x821);
  if (r == 0 || r == -1) return;
  path.back() = 0;
  std::u16string chosen = path.data();
  // A path longer than any file system takes is no file.
  if (chosen.empty() || chosen.size() > 4000 || qe_accessW(chosen.c_str(), 0) != 0) {
    show_no_picture();
    return;
  }
  long size = 0;
  void* image = qe_load_imageW(chosen.c_str(), 0, &size);
  if (!image) {
    show_no_picture();
    return;
  }
  write_last_icon_dir(chosen.c_str());
  if (st.image) qe_free(st.image);
  st.image = image, st.image_size = size;
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  set_object_font(st.tree, st.object, height, font);
  set_object_icon(st.tree, st.object, st.image, field_text(kT, kText).c_str());
}

void edit_icon(ButtonState& st) {
  if (!st.image) return;
  long size = st.image_size;
  void* edited = qe_edit_image(st.image, 0, &size);
  if (!edited) return;
  if (edited != st.image) qe_free(st.image);
  st.image = edited, st.image_size = size;
  set_object_icon(st.tree, st.object, st.image, field_text(kT, kText).c_str());
}

void choose_text(ButtonState& st) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, st.text_entry, -1, &pool);
  if (entry < 0) {
    if (st.text_entry < 0) {
      set_switch_on(kT, kTextPool, false);
      enable_control(kT, kText, true);
    }
    return;
  }
  st.text_entry = entry;
  show_pool_text(kT, kText, st.tree, st.object, entry);
}

void choose_icon(ButtonState& st) {
  int pool = -1;
  const int kinds = st.icon_entry >= 0 && (st.icon_entry & 0x8000) ? 2 : st.icon_pool == -7 ? 4 : 1;
  const int entry = pool_dialog(kinds, 2, st.icon_entry, -1, &pool);
  if (entry < 0) {
    set_switch_on(kT, kIconPool, false);
    enable_control(kT, kIconEdit, true);
    return;
  }
  st.icon_entry = entry, st.icon_pool = pool;
  CurrentResource work(editor().work);
  qe_set_icon_fromW(st.tree, st.object, editor().work, pool, entry, nullptr);
}

void link_event(ButtonState& st, int code) {
  hmi_object* o = project_object(st);
  for (size_t i = 0; i < std::size(kLinks); ++i) {
    const Link& l = kLinks[i];
    const LinkRow* row = link_row(l.sw);
    if (code == l.field) {
      check_variable_link(l.sw);
      return;
    }
    if (!row || (code != row->switch_object && code != row->choose)) {
      if (row && code == row->settings && o && st.link_index[i] >= 0 && st.link_index[i] < o->reference_count) {
        data_node* a = &o->references[st.link_index[i]];
        if (l.code == 1) {
          text_format_dialog(st.tree, st.object, a);
        } else if (l.code == 9 || l.code == 12) {
          int32_t low = action_low_colour(a), high = action_high_colour(a), toggle = 0;
          if (value_colour_dialog(kT, code, &low, &high, &toggle)) store_action_colours(a, low, high, toggle);
        }
      }
      continue;
    }
    data_node* a = o && st.link_index[i] >= 0 && st.link_index[i] < o->reference_count ? &o->references[st.link_index[i]]
                                                                                      : nullptr;
    edit_variable_link(code, a, &st.link_index[i], l.code, st.tree, st.object);
    editor().hmi_changed++;
    return;
  }
}

bool list_event(ButtonState& st, int code) {
  return action_list_event(kT, code, st.tree, st.object, project_object(st));
}

void button_event(ButtonState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  switch (code) {
    case kText: set_object_text(st.tree, st.object, field_text(kT, kText).c_str()); return;
    case kTextPool:
      if (switch_on(kT, kTextPool)) {
        enable_control(kT, kText, false);
        st.text_entry = -1;
        choose_text(st);
      } else {
        st.text_entry = -1;
        enable_control(kT, kText, true);
      }
      return;
    case kTextChoose: choose_text(st); return;
    case kToggle:
    case kRadio: enable_control(kT, kInitialOn, true); return;
    case kTouch:
    case kPlainPress:
      enable_control(kT, kInitialOn, false);
      set_switch_on(kT, kInitialOn, false);
      set_switch_on(kT, kToggle, false);
      return;
    case kGroup:
    case kReturn: return;
    case kIconPool:
      if (switch_on(kT, kIconPool)) {
        enable_control(kT, kIconEdit, false);
        choose_icon(st);
      } else {
        st.icon_entry = -1, st.icon_pool = -1;
        enable_control(kT, kIconEdit, true);
      }
      break;
    case kIconChoose:
      if (st.icon_entry < 0) load_icon_file(st);
      else choose_icon(st);
      break;
    case kIconEdit: edit_icon(st); break;
    default: break;
  }
  if (list_event(st, code)) return;
  for (const Link& l : kLinks) {
    const LinkRow* row = link_row(l.sw);
    if (code == l.field || (row && (code == row->switch_object || code == row->choose || code == row->settings))) {
      link_event(st, code);
      if (row && code == row->settings) return;
      break;
    }
  }
  if (code == 892 || code == 908 || code == 912) return;
  for (int s = 0; s < 4; ++s)
    if (code == kBack[s] || code == kFore[s] || code == kThird[s]) choose_colour(st, code);
  toggle_style(st, code);
  if (st.type == 10 && code == kKeepColoured)
    set_help_line(kT, kKeepColoured, qe_get_pos(kT, kKeepColoured) == 1 ? "qe_set_attr(QE_KEEP_COLORED = TRUE)"
                                                                         : "qe_set_attr(QE_KEEP_COLORED = FALSE)");
  apply_button(st, code);
}

bool button_ok(ButtonState& st) {
  DialogControls& dc = dialog_controls();
  Editor& ed = editor();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  uint32_t handle = collect_handle(true);
  const uint32_t attr_bits = collect_attr(st);
  const int group = [] {
    int length = 0, position = 0;
    qe_get_slider(kT, kGroup, &length, &position);
    return position;
  }();
  const int hotkey = takes_text(st.type) ? hotkey_of() : 0;
  if (hotkey > 0) handle |= 0x20000000;
  const std::u16string text = field_text(kT, kText);
  const std::u16string help = field_text(kT, dc.help_field);
  const int32_t design = chosen_design(st, -1);
  const bool on = switch_on(kT, kInitialOn);
  CurrentResource work(ed.work);
  if (st.type == 10) {
    if (st.icon_entry < 0) {
      if (st.image) qe_set_iconW(st.tree, st.object, st.image, text.c_str());
    } else {
      if (ensure_pool_entry(ed.work, st.icon_pool, st.icon_entry) && st.image)
        qe_set_iconW(st.icon_pool, st.icon_entry, st.image, nullptr);
      qe_set_icon_fromW(st.tree, st.object, ed.work, st.icon_pool, st.icon_entry, nullptr);
    }
  }
  if (takes_text(st.type)) {
    if (st.text_entry < 0) {
      qe_set_text_unformatedW(st.tree, st.object, text.c_str(), -1);
    } else {
      if (ensure_pool_entry(ed.work, QE_TEXT_POOL, st.text_entry))
        qe_set_text_unformatedW(QE_TEXT_POOL, st.text_entry, text.c_str(), -1);
      qe_set_text_from(st.tree, st.object, ed.work, QE_TEXT_POOL, st.text_entry);
    }
  }
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  const uint32_t mask = st.type == 10 ? 0xCCFu : 0x44Fu;
  o.attr = (o.attr & ~(mask | 0x800FC000u | 0x4000000u)) | (attr_bits & (mask | 0x4000000u)) | dc.placement_word;
  o.group = static_cast<int8_t>(group);
  o.font_height = static_cast<uint8_t>(height);
  set_font_code(o, font);
  set_design_code(o, design);
  store_state_colours(o, st.block);
  o.hotkey = static_cast<uint8_t>(hotkey);
  o.handle = handle;
  o.stat = static_cast<uint8_t>(on ? st.stat_read | 0x2 : 0);
  {
    CurrentResource copy(dc.resource);
    read_geometry_block(kT, o);
  }
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  qe_set_switch(st.tree, st.object, on ? 1 : 0);
  return true;
}

void fill_button(ButtonState& st, DialogRun& run) {
  Object& o = run.record;
  st.type = o.typ;
  st.stat_read = o.stat;
  st.block = read_state_colours(o);
  int32_t variant = -1;
  decode_design(design_code(o), &st.kind, &variant);
  if (o.attr & 0x200000) st.text_entry = o.text;
  if (st.type == 10) {
    if (o.attr & 0x100000) st.icon_entry = o.structur, st.icon_pool = -3;
    if (o.attr & 0x40000000) st.icon_entry = o.structur, st.icon_pool = -7;
    CurrentResource work(editor().work);
    QuietErrors quiet;
    st.image = qe_get_image(st.tree, st.object, &st.image_size);
  }
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  DialogControls& dc = dialog_controls();
  dc.colour[static_cast<int>(Swatch::kBackground)] = st.block[0] == 255 ? -1 : st.block[0];
  dc.colour[static_cast<int>(Swatch::kText)] = st.block[1] == 255 ? -1 : st.block[1];
  dc.colour[static_cast<int>(Swatch::kActive)] = st.block[8] == 255 ? -1 : st.block[8];
  if (st.type == 5) {
    const int p = o.design == 0 ? 1 : o.design == 12 ? 2 : 0;
    qe_set_pos(kT, kSwitchDesign, p);
    set_help_line(kT, kSwitchDesign, p == 1   ? "qe_set_obj_desc(obj->design = QE_BOXTEXT_DESIGN)"
                                     : p == 2 ? "qe_set_obj_desc(obj->design = QE_ETEXT_DESIGN)"
                                              : "qe_set_obj_desc(obj->design = -1)");
    for (int c : {kKind, kVariant, kFlat, kFlatNote}) hide_control(kT, c);
    grey_control(kT, kDesignLabel, true);
    for (int c : std::initializer_list<int>{kRepeat, kThird[0], kThird[1], kThird[2], kThird[3], kDefault, kTouch, kPlainPress})
      enable_control(kT, c, false);
  } else {
    for (int c : {kSwitchDesign, kColoured, kPlain}) hide_control(kT, c);
    fill_design_lists(kT, kKind, kVariant, st.kind, variant, st.type);
    show_design_help(kT, kKind, kVariant, design_code(o));
  }
  if (standard_button(st.type)) {
    hide_control(kT, kHotkeyLabel);
    hide_control(kT, kHotkey);
  }
  qe_set_pos(kT, kIsButton, st.type == 5 ? 0 : 1);
  qe_set_pos(kT, kIconButtonSelector, st.type == 10 ? 1 : 0);
  std::u16string text;
  if (st.text_entry >= 0) {
    show_pool_text(kT, kText, -1, -1, st.text_entry);
  } else {
    CurrentResource work(editor().work);
    text = field_text(st.tree, st.object);
  }
  if (st.text_entry < 0) set_field_text(kT, kText, text);
  set_switch_on(kT, kTextPool, st.text_entry >= 0);
  enable_control(kT, kText, st.text_entry < 0);
  if (o.handle & 0x20000000 && o.hotkey) set_field_text(kT, kHotkey, std::u16string(1, char16_t(o.hotkey)));
  // Alignment and layout.
  if (st.type == 10) {
    set_switch_on(kT, (o.attr & 0x80) ? kLeft : (o.attr & 0x800) ? kRight : kMiddle, true);
    set_switch_on(kT, (o.attr & 0x2) ? kLayout2 : (o.attr & 0x1) ? kLayout1 : kLayoutNone, true);
    set_switch_on(kT, kIconOnly, o.attr & 0x400);
    set_switch_on(kT, kFramed, o.attr & 0x8);
    qe_set_pos(kT, kKeepColoured, (o.attr & 0x4) ? 1 : 0);
    set_help_line(kT, kLeft, "qe_set_attr(QE_BICON_TEXT_LEFT_ALIGNED)");
    set_help_line(kT, kMiddle, "qe_set_attr(QE_BICON_TEXT_LEFT_ALIGNED = FALSE, QE_BICON_TEXT_RIGHT_ALIGNED = FALSE)");
    set_help_line(kT, kRight, "qe_set_attr(QE_BICON_TEXT_RIGHT_ALIGNED)");
    set_help_line(kT, kKeepColoured, (o.attr & 0x4) ? "qe_set_attr(QE_KEEP_COLORED = TRUE)"
                                                    : "qe_set_attr(QE_KEEP_COLORED = FALSE)");
    set_switch_on(kT, kIconPool, st.icon_entry >= 0);
    enable_control(kT, kIconEdit, st.icon_entry < 0);
  } else {
    set_switch_on(kT, (o.attr & 0x2) ? kMiddle : (o.attr & 0x1) ? kRight : kLeft, true);
    set_switch_on(kT, (o.attr & 0x4) ? kColoured : kPlain, true);
    for (int c : {kLayoutNone, kLayout2, kLayout1, kIconOnly, kFramed, kKeepColoured, kIconPool, kIconChoose, kIconEdit})
      hide_control(kT, c);
  }
  set_switch_on(kT, kFlat, o.attr & 0x40);
  qe_set_pos(kT, kBottom, (o.attr & 0x4000000) ? 1 : 0);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  set_switch_on(kT, kDefault, o.handle & 0x4);
  qe_set_pos(kT, kRepeat, (o.handle & 0x10) ? 1 : 0);
  const int press = (o.handle & 0x800) ? kToggle : (o.handle & 0x1000) ? kRadio : (o.handle & 0x100) ? kTouch : kPlainPress;
  set_switch_on(kT, press, true);
  set_switch_on(kT, kInitialOn, o.stat & 0x2);
  enable_control(kT, kInitialOn, press == kToggle || press == kRadio);
  qe_set_slider(kT, kGroup, 127, o.group);
  set_switch_on(kT, kFocusConsent, o.handle & 0x8000000);
  set_switch_on(kT, kNavigation, !(o.handle & 0x200000));
  set_switch_on(kT, kTab, !(o.handle & 0x400000));
  set_switch_on(kT, kNoFocus, o.handle & 0x800000);
  // The underline style shows itself as an underlined U.
  char16_t u[64] = {};
  const int n = qe_make_text_ctrlW(u, 1, -1, -1, -1);
  std::u16string label(u, static_cast<size_t>(n > 0 && n < 60 ? n : 0));
  label += u"U";
  for (int s : kStyle10) set_field_text(kT, s, label);
  show_block(st);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, 1, fx, fy, font_code(o), o.font_height == 255 ? -1 : o.font_height);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, 1, px, py, o.attr);
  if (standard_button(st.type)) set_help_line(kT, kPages, "");
  if (hmi_object* h = project_object(st)) {
    st.kept = hmied::hmi_copy_object(h);
    action_list_fill(kT, h);
    for (int32_t r = 0; h->references && r < h->reference_count; ++r) {
      const int code = h->references[r].code & HMI_CODE_MASK;
      for (size_t i = 0; i < std::size(kLinks); ++i) {
        if (kLinks[i].code != code || st.link_index[i] >= 0) continue;
        st.link_index[i] = r;
        set_switch_on(kT, kLinks[i].sw, true);
        set_field_text(kT, kLinks[i].field, h->references[r].name
                                                ? std::u16string(h->references[r].name,
                                                                 h->references[r].name + std::strlen(h->references[r].name))
                                                : u"");
      }
    }
  }
  for (const Link& l : kLinks) check_variable_link(l.sw);
}

}  // namespace

int button_properties_dialog(int tree, int object) {
  ButtonState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  // The standard buttons carry no name of their own to check.
  steps.name_check = object < 0 ? DialogSteps::kNameNone : DialogSteps::kNameRequired;
  steps.fill = [&](DialogRun& run) { fill_button(st, run); };
  steps.on_event = [&](DialogRun&, int code) { button_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return button_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    hmi_project* p = hmied::hmi_editor_project();
    if (p && run.end == -2) {
      if (hmi_object* h = project_object(st)) hmied::hmi_restore_object(h, st.kept);
      else hmied::hmi_free_object_copy(st.kept);
    } else {
      if (p && run.end == -3) {
        CurrentResource copy(dialog_controls().resource);
        uint32_t keep = kBaseActions;
        for (const Link& l : kLinks)
          if (switch_on(kT, l.sw)) keep |= l.keep;
        prune_object_actions(p, hmied::hmi_editor().resource, tree, object, keep);
      }
      hmied::hmi_free_object_copy(st.kept);
    }
    st.kept = nullptr;
    if (st.image) qe_free(st.image);
    st.image = nullptr;
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
