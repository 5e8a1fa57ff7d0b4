#include "editors/treeed/dialogs/box_dialog.h"

#include <iterator>
#include <string>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kT = kBoxDialogTree;
enum : int {
  kPages = 100, kNameAnchor = 101, kGeometryAnchor = 152, kText = 413, kTextPool = 302, kTextChoose = 261,
  kTextColourAnchor = 617, kFontAnchor = 618, kBackgroundAnchor = 416, kActiveAnchor = 424,
  kFourthAnchor = 686, kPlacementAnchor = 490, kKind = 495, kVariant = 493, kStyle = 709,
  kStyleLabel = 701, kBottom = 616,
};
constexpr int kTextPage = 2, kLookPage = 1, kTwoColourPosition = 9;
constexpr uint8_t kStyles[] = {0, 0x21, 0x31, 0x01, 0x11, 0x22, 0x32, 0x02, 0x12, 0x23, 0x33, 0x03, 0x13};
constexpr size_t kMaxText = 256;

struct BoxState {
  int pool_entry = -1;  // the text-pool entry the caption comes from
  std::u16string shown;  // its text as the field took it (a long one cut)
};

int32_t at_most_149(int32_t c) { return c > 149 ? -1 : c; }
uint8_t stored(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }
int32_t shown(uint8_t c) { return c == 255 ? -1 : c; }

Object control_record(int object) {
  Object o{};
  qe_get_obj_desc(kT, object, &o);
  return o;
}

int32_t colour(Swatch s) { return dialog_controls().colour[static_cast<int>(s)]; }

void choose_pool_text(BoxState& st, int tree, int object) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, st.pool_entry, -1, &pool);
  if (entry < 0) {
    if (st.pool_entry < 0) {
      set_switch_on(kT, kTextPool, false);
      enable_control(kT, kText, true);
      enable_control(kT, kTextChoose, false);
    }
    return;
  }
  st.pool_entry = entry;
  show_pool_text(kT, kText, tree, object, entry);
  st.shown = field_text(kT, kText, kMaxText);
  enable_control(kT, kTextChoose, true);
}

void apply_box(int tree, int object, int code) {
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  box_design_controls();
  if (code == kKind) box_design_controls();
  const int32_t kind = selected_value(kT, kKind), variant = selected_value(kT, kVariant);
  fill_design_lists(kT, -1, kVariant, kind, variant, 24);
  const int32_t design = compose_design(kind, variant, 4);
  show_design_help(kT, kKind, kVariant, design);
  const uint8_t style = box_style_code(qe_get_pos(kT, kStyle));
  const bool bottom = qe_get_pos(kT, kBottom) == 1;
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) != 1) return;
  const int32_t bg = colour(Swatch::kBackground);
  o.active_color = stored(at_most_149(colour(Swatch::kActive)));
  o.color = bg < 150 || bg == 254 ? stored(bg) : 255;
  o.event_mode = stored(at_most_149(colour(Swatch::kFourth)));
  set_design_code(o, design);
  o.ext_data[3] = style;
  o.font_fcolor = stored(colour(Swatch::kText));
  o.font_height = stored(height);
  set_font_code(o, font);
  o.attr = bottom ? o.attr | 0x4000000u : o.attr & ~0x4000000u;
  qe_set_obj_desc(tree, object, &o);
}

bool box_ok(int tree, int object, const BoxState& st) {
  DialogControls& dc = dialog_controls();
  const std::u16string text = field_text(kT, kText, kMaxText);
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const int32_t design = compose_design(selected_value(kT, kKind), selected_value(kT, kVariant), 4);
  const uint8_t style = box_style_code(qe_get_pos(kT, kStyle));
  const bool bottom = qe_get_pos(kT, kBottom) == 1;
  const bool pooled = switch_on(kT, kTextPool) && st.pool_entry >= 0;
  Object o{};
  {
    CurrentResource work(editor().work);
    if (qe_get_obj_desc(tree, object, &o) != 1) return true;
  }
  read_geometry_block(kT, o);
  o.attr = (o.attr & ~(0x800FC000u | 0x4000000u)) | dc.placement_word | (bottom ? 0x4000000u : 0);
  set_design_code(o, design);
  o.ext_data[3] = style;
  const int32_t bg = colour(Swatch::kBackground);
  o.color = bg < 150 || bg == 254 ? stored(bg) : 255;
  o.active_color = stored(at_most_149(colour(Swatch::kActive)));
  o.event_mode = stored(at_most_149(colour(Swatch::kFourth)));
  o.font_fcolor = stored(colour(Swatch::kText));
  o.font_height = stored(height);
  set_font_code(o, font);
  Editor& ed = editor();
  CurrentResource work(ed.work);
  qe_set_obj_desc(tree, object, &o);
  if (!text.empty() && pooled) {
    ensure_pool_entry(ed.work, QE_TEXT_POOL, st.pool_entry);
    // An untouched field holds the entry cut: the entry keeps its whole text.
    if (text != st.shown) qe_set_text_unformatedW(QE_TEXT_POOL, st.pool_entry, text.c_str(), -1);
    qe_set_text_from(tree, object, ed.work, QE_TEXT_POOL, st.pool_entry);
  } else {
    qe_set_text_unformatedW(tree, object, text.c_str(), -1);
  }
  return true;
}

void fill_box(int tree, int object, DialogRun& run, BoxState& st) {
  Object o = run.record;
  int32_t kind = -1, variant = -1;
  decode_design(design_code(o), &kind, &variant);
  // Kind 5 without its ninth bit is the flat kind the group boxes know.
  if (kind == 5) kind = 6;
  add_name_block(kT, kNameAnchor, kPages, 0, tree, object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, tree, object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  DialogControls& dc = dialog_controls();
  dc.extended_palette = true;
  if (o.attr & 0x200000) st.pool_entry = o.text;
  if (st.pool_entry >= 0) {
    show_pool_text(kT, kText, -1, -1, st.pool_entry);
    st.shown = field_text(kT, kText, kMaxText);
  } else {
    std::u16string text;
    {
      CurrentResource work(editor().work);
      text = field_text(tree, object, kMaxText);
    }
    set_field_text(kT, kText, text);
  }
  auto right_of = [](int anchor) {
    const Object a = control_record(anchor);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [tx, ty] = right_of(kTextColourAnchor);
  add_colour_swatch(Swatch::kText, kT, kPages, kTextPage, tx, ty, shown(o.font_fcolor));
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, kTextPage, fx, fy, font_code(o), shown(o.font_height));
  auto [bx, by] = right_of(kBackgroundAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, bx, by, shown(o.color));
  auto [ax, ay] = right_of(kActiveAnchor);
  add_colour_swatch(Swatch::kActive, kT, kPages, kLookPage, ax, ay, shown(o.active_color));
  auto [qx, qy] = right_of(kFourthAnchor);
  add_colour_swatch(Swatch::kFourth, kT, kPages, kLookPage, qx, qy, shown(o.event_mode));
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
  fill_design_lists(kT, kKind, kVariant, kind, variant, 24);
  qe_set_pos(kT, kStyle, box_style_position(o.ext_data[3]));
  box_design_controls();
  show_design_help(kT, kKind, kVariant, compose_design(kind, variant, 4));
  set_switch_on(kT, kTextPool, st.pool_entry >= 0);
  enable_control(kT, kTextChoose, st.pool_entry >= 0);
  enable_control(kT, kText, st.pool_entry < 0);
  qe_set_pos(kT, kBottom, (o.attr & 0x4000000) ? 1 : 0);
}

void box_event(int tree, int object, BoxState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  if (code == kTextPool) {
    if (switch_on(kT, kTextPool)) {
      enable_control(kT, kText, false);
      st.pool_entry = -1;
      choose_pool_text(st, tree, object);
    } else {
      st.pool_entry = -1;
      enable_control(kT, kText, true);
      enable_control(kT, kTextChoose, false);
    }
  } else if (code == kTextChoose) {
    choose_pool_text(st, tree, object);
  }
  if (code == kText || code == kTextChoose || code == kTextPool || code == kVariant || code == kKind || code == 9001)
    set_object_text(tree, object, field_text(kT, kText, kMaxText).c_str());
  switch (code) {
    case kVariant: case kKind: case kBottom: case kStyle:
    case 9000: case 9001: case 9002: case 9005: case 9006: apply_box(tree, object, code); break;
    default: break;
  }
}

}  // namespace

uint8_t box_style_code(int position) {
  return position >= 0 && position < static_cast<int>(std::size(kStyles)) ? kStyles[position] : 0;
}

int box_style_position(uint8_t code) {
  for (int i = 0; i < static_cast<int>(std::size(kStyles)); ++i)
    if (kStyles[i] == code) return i;
  return 0;
}

void box_design_controls() {
  DialogControls& dc = dialog_controls();
  if (dc.resource < 0) return;
  CurrentResource copy(dc.resource);
  const int p = qe_get_pos(kT, kKind);
  const bool two = p == kTwoColourPosition;
  enable_register_page(kT, kPages, kTextPage, !two);
  for (int f : dc.font) enable_control(kT, f, !two);
  enable_control(kT, dc.swatch[static_cast<int>(Swatch::kText)], !two);
  grey_control(kT, kFontAnchor, two);
  grey_control(kT, kTextColourAnchor, two);
  enable_control(kT, kText, !two && !switch_on(kT, kTextPool));
  enable_control(kT, kTextPool, !two);
  const bool active = p != 7 && p != 8 && selected_value(kT, kVariant) != 0;
  enable_control(kT, dc.swatch[static_cast<int>(Swatch::kActive)], active);
  grey_control(kT, kActiveAnchor, !active);
  const int fourth = dc.swatch[static_cast<int>(Swatch::kFourth)];
  if (two) {
    enable_control(kT, kStyle, true);
    grey_control(kT, kStyleLabel, false);
    const bool on = qe_get_pos(kT, kStyle) != 0;
    enable_control(kT, fourth, on);
    grey_control(kT, kFourthAnchor, !on);
  } else {
    qe_set_pos(kT, kStyle, 0);
    enable_control(kT, kStyle, false);
    grey_control(kT, kStyleLabel, true);
    dc.colour[static_cast<int>(Swatch::kFourth)] = -1;
    if (fourth >= 0) show_colour_in_swatch(kT, fourth, -1);
    enable_control(kT, fourth, false);
    grey_control(kT, kFourthAnchor, true);
  }
}

int box_properties_dialog(int tree, int object) {
  BoxState st;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_box(tree, object, run, st); };
  steps.on_event = [&](DialogRun&, int code) { box_event(tree, object, st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return box_ok(tree, object, st);
  };
  steps.on_end = [](DialogRun&) { dialog_controls().extended_palette = false; };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
