#include "editors/treeed/dialogs/switch_box_dialog.h"

#include <utility>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kT = kSwitchBoxDialogTree;
enum : int {
  kPages = 103, kNameAnchor = 61, kGeometryAnchor = 62, kHelpAnchor = 619, kBackgroundAnchor = 188,
  kActiveAnchor = 227, kPlacementAnchor = 189, kSelectable = 382, kReturn = 386, kToggle = 381, kRadio = 451,
  kTouch = 453, kPlain = 383, kInitialOn = 452, kGroup = 370, kKind = 599, kVariant = 597, kOnce = 600,
  kRepeating = 601,
};
constexpr int kArrowControls[] = {595, 596, 597, 598, 599, 600, 601};
constexpr int kLookPage = 1;
constexpr int kSwitchBox = 22;

struct Collected {
  uint32_t handle = 0;
  bool on = false;
  int32_t design = -1, colour = -1, active = -1;
};

uint8_t stored(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }
int32_t palette(int32_t c) { return c > 149 ? -1 : c; }

Collected collect(const Object& record) {
  Collected c;
  if (switch_on(kT, kSelectable)) c.handle |= 0x1;
  if (switch_on(kT, kReturn)) c.handle |= 0x8;
  if (switch_on(kT, kToggle)) c.handle |= 0x1800;
  if (switch_on(kT, kTouch)) c.handle |= 0x100;
  else if (switch_on(kT, kRadio)) c.handle |= 0x1000;
  if (record.typ != kSwitchBox && switch_on(kT, kRepeating)) c.handle |= 0x10;
  c.on = switch_on(kT, kInitialOn);
  // A switch box has no lists: its design stays.
  c.design = record.typ == kSwitchBox ? design_code(record)
                                      : compose_design(selected_value(kT, kKind), selected_value(kT, kVariant),
                                                       design_code(record));
  if (record.typ != kSwitchBox) show_design_help(kT, kKind, kVariant, c.design);
  const DialogControls& dc = dialog_controls();
  c.colour = palette(dc.colour[static_cast<int>(Swatch::kBackground)]);
  c.active = palette(dc.colour[static_cast<int>(Swatch::kActive)]);
  return c;
}

void preview(int tree, int object, const Object& record) {
  const Collected c = collect(record);
  Object now{};
  {
    CurrentResource work(editor().work);
    if (qe_get_obj_desc(tree, object, &now) != 1) return;
  }
  const int stat = c.on ? now.stat | 0x2 : now.stat & ~0x2;
  apply_button_settings(tree, object, c.handle, 0, stat, c.colour, c.active, now.font_fcolor, now.font_height,
                        font_code(now), c.design, 0, nullptr);
  set_object_switch(tree, object, c.on);
}

bool switch_box_ok(int tree, int object, const Object& record) {
  const Collected c = collect(record);
  int length = 0, group = 0;
  qe_get_slider(kT, kGroup, &length, &group);
  const DialogControls& dc = dialog_controls();
  const std::u16string help = field_text(kT, dc.help_field);
  Object o{};
  {
    CurrentResource work(editor().work);
    if (qe_get_obj_desc(tree, object, &o) != 1) return true;
  }
  read_geometry_block(kT, o);
  o.attr = (o.attr & 0x7FF03FFFu & ~0x800FC000u) | dc.placement_word | 0x100;
  o.handle = c.handle;
  set_design_code(o, c.design);
  o.group = static_cast<int8_t>(group);
  o.color = stored(c.colour);
  o.active_color = stored(c.active);
  CurrentResource work(editor().work);
  qe_set_obj_desc(tree, object, &o);
  qe_set_obj_helpW(tree, object, u"%s", help.c_str());
  qe_set_switch(tree, object, c.on ? 1 : 0);
  qe_set_attr(tree, object, 0x100, 0);
  return true;
}

void fill_switch_box(int tree, int object, DialogRun& run) {
  const Object& o = run.record;
  add_name_block(kT, kNameAnchor, kPages, 0, tree, object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, tree, object);
  add_help_block(kT, kHelpAnchor, kPages, 0, tree, object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  if (o.typ == kSwitchBox)
    for (int c : kArrowControls) hide_control(kT, c);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  qe_set_slider(kT, kGroup, 127, o.group);
  set_switch_on(kT, kInitialOn, o.stat & 0x2);
  const int behaviour = (o.handle & 0x800) ? kToggle : (o.handle & 0x1000) ? kRadio : (o.handle & 0x100) ? kTouch : kPlain;
  set_switch_on(kT, behaviour, true);
  enable_control(kT, kInitialOn, behaviour == kToggle || behaviour == kRadio);
  set_switch_on(kT, (o.handle & 0x10) ? kRepeating : kOnce, true);
  if (o.typ != kSwitchBox) {
    int32_t kind = -1, variant = -1;
    decode_design(design_code(o), &kind, &variant);
    fill_design_lists(kT, kKind, kVariant, kind, variant, o.typ);
    show_design_help(kT, kKind, kVariant, design_code(o));
  }
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [bx, by] = right_of(kBackgroundAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, bx, by, o.color == 255 ? -1 : o.color);
  auto [ax, ay] = right_of(kActiveAnchor);
  add_colour_swatch(Swatch::kActive, kT, kPages, kLookPage, ax, ay, o.active_color == 255 ? -1 : o.active_color);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
}

void switch_box_event(int tree, int object, const Object& record, int code) {
  CurrentResource copy(dialog_controls().resource);
  if (code == kPlain || code == kTouch) {
    set_switch_on(kT, kInitialOn, false);
    enable_control(kT, kInitialOn, false);
  } else if (code == kRadio || code == kToggle) {
    enable_control(kT, kInitialOn, true);
  }
  preview(tree, object, record);
}

}  // namespace

int treeed_switch_box_dialog(int tree, int object) {
  DialogSteps steps;
  steps.form_tree = kT;
  // The snapshot of the opening stays Cancel's: previews are undone too.
  steps.fill = [&](DialogRun& run) { fill_switch_box(tree, object, run); };
  steps.on_event = [&](DialogRun& run, int code) { switch_box_event(tree, object, run.record, code); };
  steps.on_ok = [&](DialogRun& run) {
    CurrentResource copy(dialog_controls().resource);
    return switch_box_ok(tree, object, run.record);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
