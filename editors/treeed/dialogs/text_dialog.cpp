#include "editors/treeed/dialogs/text_dialog.h"

#include <cstring>
#include <iterator>
#include <string>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/dialogs/value_colour_dialog.h"
#include "editors/treeed/dialogs/text_format_dialog.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kT = kTextDialogTree;
enum : int {
  kPages = 4, kNameAnchor = 1, kGeometryAnchor = 5, kText = 337, kTextPool = 291, kTextChoose = 210,
  kBottom = 789, kFrame = 335, kTextColourAnchor = 460, kBackgroundAnchor = 55, kFontAnchor = 459,
  kPlacementAnchor = 461, kTextLink = 793, kTextLinkChoose = 794, kTextLinkName = 795, kFormat = 808,
  kColourLink = 809, kColourLinkName = 810, kColourLinkChoose = 811, kLinkColours = 913,
};
constexpr int kLookPage = 2;
struct Alignment {
  int control;
  uint32_t bit;
};
// In reading order: the first bit found wins.
constexpr Alignment kAlignments[] = {{621, 0x2},        {625, 0x1},        {622, 0x1000000},
                                     {623, 0x40},       {624, 0x8000000},  {629, 0x20000000},
                                     {627, 0x10000000}, {626, 0x200},      {628, 0}};
constexpr uint8_t kFrameDesigns[3] = {13, 0, 12};
constexpr size_t kMaxText = 1024;
constexpr int kTextAction = 1, kTextColourAction = 12;

struct TextState {
  int tree = -1, object = -1;
  int entry = -1;
  std::u16string shown;  // the entry's text as the field took it (a long one cut)
  hmi_object* kept = nullptr;
  int32_t text_index = -1, colour_index = -1;
  int32_t low = 0, high = 0, toggle = 0;
};

uint8_t stored(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }
int32_t palette(int32_t c) { return c > 149 ? -1 : c; }

hmi_object* project_object(const TextState& st) {
  hmi_project* p = hmied::hmi_editor_project();
  return p ? XML_FindObject(p, hmied::hmi_editor().resource, st.tree, st.object) : nullptr;
}

data_node* action_at(const TextState& st, int32_t index) {
  hmi_object* o = project_object(st);
  return o && index >= 0 && index < o->reference_count ? &o->references[index] : nullptr;
}

void write_frame(Object& o, int position) {
  if (position == 3) {
    o.attr |= 0x1000;
    return;
  }
  o.attr &= ~0x1000u;
  if (position >= 0 && position < 3) o.design = kFrameDesigns[position];
}

uint32_t chosen_alignment() {
  for (const Alignment& a : kAlignments)
    if (switch_on(kT, a.control)) return a.bit;
  return 0;
}

void choose_pool_text(TextState& st) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, st.entry, -1, &pool);
  if (entry >= 0) st.entry = entry;
  if (st.entry >= 0) {
    show_pool_text(kT, kText, st.tree, st.object, st.entry);
    st.shown = field_text(kT, kText, kMaxText);
    return;
  }
  set_switch_on(kT, kTextPool, false);
  enable_control(kT, kText, true);
  enable_control(kT, kTextChoose, false);
}

void preview(TextState& st, int code) {
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const bool bottom = qe_get_pos(kT, kBottom) == 1;
  const uint32_t align = chosen_alignment();
  const int frame = show_background_help(kT, kFrame);
  if (code == kText) set_object_text(st.tree, st.object, field_text(kT, kText, kMaxText).c_str());
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.color = stored(palette(dc.colour[static_cast<int>(Swatch::kBackground)]));
  o.font_fcolor = stored(palette(dc.colour[static_cast<int>(Swatch::kText)]));
  set_font_code(o, font);
  o.font_height = stored(height);
  o.attr = (o.attr & 0xC2FFEDBCu) | align | (bottom ? 0x4000000u : 0);
  write_frame(o, frame);
  qe_set_obj_desc(st.tree, st.object, &o);
}

void link_event(TextState& st, int code) {
  if (code == kTextLink || code == kTextLinkChoose) {
    edit_variable_link(code, action_at(st, st.text_index), &st.text_index, kTextAction, st.tree, st.object);
  } else {
    const bool fresh = action_at(st, st.colour_index) == nullptr;
    data_node* a =
        edit_variable_link(code, action_at(st, st.colour_index), &st.colour_index, kTextColourAction, st.tree, st.object);
    if (fresh && a) store_action_colours(a, st.low, st.high, st.toggle);
  }
  editor().hmi_changed++;
}

void text_event(TextState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  switch (code) {
    case kTextChoose: choose_pool_text(st); return;
    case kTextPool:
      if (switch_on(kT, kTextPool)) {
        enable_control(kT, kText, false);
        enable_control(kT, kTextChoose, true);
        choose_pool_text(st);
      } else {
        st.entry = -1;
        enable_control(kT, kText, true);
        enable_control(kT, kTextChoose, false);
      }
      return;
    case kTextLink:
    case kTextLinkChoose:
    case kColourLink:
    case kColourLinkChoose: link_event(st, code); return;
    case kLinkColours:
      if (data_node* a = action_at(st, st.colour_index)) {
        int32_t low = action_low_colour(a), high = action_high_colour(a), toggle = st.toggle;
        if (value_colour_dialog(kT, code, &low, &high, &toggle)) store_action_colours(a, low, high, toggle);
      }
      return;
    case kFormat:
      if (data_node* a = action_at(st, st.text_index)) text_format_dialog(st.tree, st.object, a);
      return;
    case kTextLinkName: check_variable_link(kTextLink); return;
    case kColourLinkName: check_variable_link(kColourLink); return;
    default: preview(st, code); return;
  }
}

bool text_ok(TextState& st) {
  DialogControls& dc = dialog_controls();
  Editor& ed = editor();
  // OK is one step of its own on top of the opening one.
  {
    // The snapshot leaves another resource current.
    CurrentResource keep(dc.resource);
    take_undo_snapshot(st.tree, st.object, false);
  }
  const std::u16string text = field_text(kT, kText, kMaxText);
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const bool bottom = qe_get_pos(kT, kBottom) == 1;
  const int frame = qe_get_pos(kT, kFrame);
  Object o{};
  read_geometry_block(kT, o);
  const int32_t x = o.x, y = o.y, w = o.width, h = o.height;
  CurrentResource work(ed.work);
  if (st.entry < 0) {
    qe_set_text_unformatedW(st.tree, st.object, text.c_str(), -1);
  } else {
    ensure_pool_entry(ed.work, QE_TEXT_POOL, st.entry);
    // An untouched field holds the entry cut: the entry keeps its whole text.
    if (text != st.shown) qe_set_text_unformatedW(QE_TEXT_POOL, st.entry, text.c_str(), -1);
    qe_set_text_from(st.tree, st.object, ed.work, QE_TEXT_POOL, st.entry);
  }
  // Hidden while the record changes, so that it is drawn once.
  qe_set_attr(st.tree, st.object, 0x100, 1);
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  o.x = x, o.y = y, o.width = w, o.height = h;
  o.font_fcolor = stored(palette(dc.colour[static_cast<int>(Swatch::kText)]));
  o.color = stored(palette(dc.colour[static_cast<int>(Swatch::kBackground)]));
  o.font_height = stored(height);
  set_font_code(o, font);
  o.attr = ((o.attr & 0x7FF03FFFu) & ~0x4000000u) | dc.placement_word | (bottom ? 0x4000000u : 0);
  write_frame(o, frame);
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_attr(st.tree, st.object, 0x100, 0);
  return true;
}

void fill_text(TextState& st, DialogRun& run) {
  const Object& o = run.record;
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  hmi_page_enable(kT, kPages);
  if (o.attr & 0x200000) st.entry = o.text;
  qe_set_pos(kT, kBottom, (o.attr & 0x4000000) ? 1 : 0);
  if (st.entry >= 0) {
    show_pool_text(kT, kText, -1, -1, st.entry);
    st.shown = field_text(kT, kText, kMaxText);
  } else {
    std::u16string text;
    {
      CurrentResource work(editor().work);
      text = field_text(st.tree, st.object, kMaxText);
    }
    set_field_text(kT, kText, text);
  }
  set_switch_on(kT, text_alignment_switch(o.attr), true);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [tx, ty] = right_of(kTextColourAnchor);
  add_colour_swatch(Swatch::kText, kT, kPages, kLookPage, tx, ty, o.font_fcolor == 255 ? 0 : o.font_fcolor);
  auto [bx, by] = right_of(kBackgroundAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, bx, by, o.color == 255 ? -1 : o.color);
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, kLookPage, fx, fy, font_code(o), o.font_height == 255 ? -1 : o.font_height);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
  qe_set_pos(kT, kFrame, text_frame_position(o.attr, o.design));
  show_background_help(kT, kFrame);
  set_switch_on(kT, kTextPool, st.entry >= 0);
  enable_control(kT, kTextChoose, st.entry >= 0);
  enable_control(kT, kText, st.entry < 0);
  if (hmi_object* h = project_object(st)) {
    st.kept = hmied::hmi_copy_object(h);
    for (int32_t r = 0; h->references && r < h->reference_count; ++r) {
      const data_node& a = h->references[r];
      const int code = a.code & HMI_CODE_MASK;
      const std::u16string name = a.name ? std::u16string(a.name, a.name + std::strlen(a.name)) : u"";
      if (code == kTextAction && st.text_index < 0) {
        st.text_index = r;
        set_switch_on(kT, kTextLink, true);
        set_field_text(kT, kTextLinkName, name);
      } else if (code == kTextColourAction && st.colour_index < 0) {
        st.colour_index = r;
        set_switch_on(kT, kColourLink, true);
        set_field_text(kT, kColourLinkName, name);
        st.low = action_low_colour(&a), st.high = action_high_colour(&a), st.toggle = a.parameter;
      }
    }
  }
  check_variable_link(kTextLink);
  check_variable_link(kColourLink);
}

}  // namespace

int text_alignment_switch(uint32_t attr) {
  for (const Alignment& a : kAlignments)
    if (a.bit && (attr & a.bit)) return a.control;
  return 628;
}

uint32_t text_alignment_bit(int control) {
  for (const Alignment& a : kAlignments)
    if (a.control == control) return a.bit;
  return 0;
}

int text_frame_position(uint32_t attr, uint8_t design) {
  if (attr & 0x1000) return 3;
  return design == 0 ? 1 : design == 12 ? 2 : 0;
}

int treeed_text_dialog(int tree, int object) {
  TextState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_text(st, run); };
  steps.on_event = [&](DialogRun&, int code) { text_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return text_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    hmi_project* p = hmied::hmi_editor_project();
    if (p && run.end == -2) {
      if (hmi_object* h = project_object(st)) hmied::hmi_restore_object(h, st.kept);
      else hmied::hmi_free_object_copy(st.kept);
    } else {
      if (p) {
        CurrentResource copy(dialog_controls().resource);
        uint32_t keep = 0;
        if (switch_on(kT, kTextLink)) keep |= 0x1;
        if (switch_on(kT, kColourLink)) keep |= 0x800;
        prune_object_actions(p, hmied::hmi_editor().resource, tree, object, keep);
      }
      hmied::hmi_free_object_copy(st.kept);
    }
    st.kept = nullptr;
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
