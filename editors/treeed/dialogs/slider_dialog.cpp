#include "editors/treeed/dialogs/slider_dialog.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/kept_actions.h"
#include "editors/treeed/dialogs/slider_styles.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/color_select.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {
namespace {

constexpr int kT = kSliderDialogTree;
enum : int {
  kPages = 129, kNameAnchor = 104, kGeometryAnchor = 105, kHelpAnchor = 130, kPlacementAnchor = 197,
  kKnobLeft = 676, kKnobRight = 694, kTrackLeft = 710, kTrackRight = 711, kMarks = 712, kStyleKnob = 713,
  kPoolKnob = 714, kPlainKnob = 715, kChooseIcon = 243, kIconLabel = 703, kFirstValue = 389, kSecondValue = 456,
  kSelectable = 390, kSignal = 457, kBit30 = 671, kNoKeySelect = 716, kColourA = 106, kColourB = 700,
  kColourC = 687, kColourD = 702, kPositionA = 678, kPositionB = 690, kPositionC = 689, kGroup = 263,
  kLink = 819, kLinkName = 820, kLinkChoose = 821,
};
constexpr int kKnobSwitches[kStripVisible] = {236, 234, 673, 672, 674};
constexpr int kTrackSwitches[kStripVisible] = {679, 681, 682, 683, 684};
constexpr int kScaleChoices[5] = {691, 131, 675, 692, 693};
constexpr int kStyledControls[] = {678, 710, 679, 681, 682, 683, 684, 711, 689, 691,
                                   131, 675, 692, 693, 700, 690, 702, 263};
constexpr int kStyledLabels[] = {242, 244, 265};
constexpr int kHorizontalMarks = 55, kVerticalMarks = 57;
constexpr int kIconPool = -3;
// The look comes first: the styles are what a slider dialog is opened for.
constexpr int kGeneralPage = 1;
constexpr uint32_t kSliderKinds = 0x10;
constexpr int kLinkCode = 5;

int g_styled_kind = -1;

struct SliderState {
  int tree = -1, object = -1;
  slider_ext_rec rec{};
  uint32_t opened_attr = 0;
  int knob = 0, track = 1, scale = 0;
  int knob_first = 0, track_first = 0;
  bool horizontal = true;
  int32_t link_index = -1;
  KeptActions kept;
  SliderState(int t, int o) : tree(t), object(o), kept(t, o) {}
};

std::u16string whole(long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

int strip_selection(const int* switches, int first) {
  for (int i = 0; i < kStripVisible; ++i)
    if (switch_on(kT, switches[i])) return first + i;
  return -1;
}

void show_strips(SliderState& st) {
  st.knob_first = show_style_strip(kT, kKnobLeft, kKnobRight, knob_icons(st.horizontal), kKnobStyles, kKnobSwitches,
                                   kStripVisible, st.knob_first, st.knob);
  st.track_first = show_style_strip(kT, kTrackLeft, kTrackRight, track_icons(st.horizontal), kTrackStyles,
                                    kTrackSwitches, kStripVisible, st.track_first, st.track);
}

void show_knob_choice(const SliderState& st) {
  const int32_t* f = st.rec.field;
  const int on = (f[kSliderPoolKnob] & 0x800) ? kPoolKnob : (f[kSliderStyle] & 0x100) ? kStyleKnob : kPlainKnob;
  for (int c : {kStyleKnob, kPoolKnob, kPlainKnob}) set_switch_on(kT, c, c == on);
}

void show_colour(int swatch, int32_t colour) {
  show_colour_in_swatch(kT, swatch, colour < 0 || colour == 255 ? -1 : colour);
}

void read_values(SliderState& st) {
  int32_t* f = st.rec.field;
  f[kSliderRange] = static_cast<int32_t>(wcs_to_l(field_text(kT, kFirstValue, 32).c_str())) + 1;
  f[kSliderValue] = static_cast<int32_t>(wcs_to_l(field_text(kT, kSecondValue, 32).c_str()));
}

// The record and the object as the choices make them.
void preview(SliderState& st) {
  int32_t* f = st.rec.field;
  const int knob = strip_selection(kKnobSwitches, st.knob_first);
  const int track = strip_selection(kTrackSwitches, st.track_first);
  if (knob >= 0) st.knob = knob;
  if (track >= 0) st.track = track;
  for (int s = 0; s < 5; ++s)
    if (switch_on(kT, kScaleChoices[s])) st.scale = s;
  enable_knob_icon_controls(st.knob == 8);
  const int kind = slider_styles_to_record(st.knob, st.scale, st.track, &st.rec);
  enable_slider_style_controls(kind);
  set_switch_on(kT, kMarks, f[kSliderMarks] & 0x4);
  if (kind == 6) {
    int length = 0, group = 0;
    qe_get_slider(kT, kGroup, &length, &group);
    f[kSliderGroup] = group;
  }
  read_values(st);
  show_knob_choice(st);
  CurrentResource work(editor().work);
  qe_set_attr(st.tree, st.object, 0x100, 1);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.attr &= ~0xC00000u;
  o.design = static_cast<uint8_t>(kind);
  if (kind == 6) o.attr |= (st.scale >= 3 ? 0x800000u : st.scale >= 1 ? 0x400000u : 0u) | st.opened_attr;
  o.attr &= ~0x100u;
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_slider_ext(st.tree, st.object, &st.rec);
}

void choose_knob_icon(SliderState& st) {
  int pool = kIconPool;
  const int entry = pool_dialog(1, 2, st.rec.field[kSliderKnobIcon], -1, &pool);
  if (entry >= 0) st.rec.field[kSliderKnobIcon] = entry;
}

void choose_colour(SliderState& st, int swatch) {
  const int field = swatch == kColourA ? kSliderColourA : swatch == kColourB ? kSliderColourB
                    : swatch == kColourC ? kSliderColourC : kSliderColourD;
  int32_t& c = st.rec.field[field];
  const int chosen = qe_select_color(kT, swatch, 5, c < 0 ? -1 : c, -1);
  if (chosen < 0) return;
  c = chosen == 255 ? -1 : chosen;
  show_colour(swatch, c);
}

void marks_switch(SliderState& st) {
  const bool on = switch_on(kT, kMarks);
  int32_t& marks = st.rec.field[kSliderMarks];
  marks = on ? marks | 0x4 : marks & ~0x4;
  const int t = st.track;
  if (on && (t == 3 || t == 6 || t == 9)) st.track = t + 1;
  if (!on && (t == 4 || t == 7 || t == 10)) st.track = t - 1;
  show_strips(st);
}

void knob_choice(SliderState& st) {
  int32_t* f = st.rec.field;
  f[kSliderStyle] &= ~0x100;
  f[kSliderPoolKnob] &= ~0x800;
  if (switch_on(kT, kPoolKnob)) f[kSliderPoolKnob] |= 0x800;
  if (switch_on(kT, kStyleKnob)) f[kSliderStyle] |= 0x100;
}

void scroll(SliderState& st, int code) {
  const bool knob = code == kKnobLeft || code == kKnobRight;
  const int step = code == kKnobLeft || code == kTrackLeft ? -1 : 1;
  int& first = knob ? st.knob_first : st.track_first;
  int& selected = knob ? st.knob : st.track;
  scroll_strip(&first, &selected, step, knob ? kKnobStyles : kTrackStyles);
  show_strips(st);
}

void fill_slider(SliderState& st, DialogRun& run) {
  const Object& o = run.record;
  {
    CurrentResource work(editor().work);
    qe_get_slider_ext(st.tree, st.object, &st.rec);
  }
  int32_t* f = st.rec.field;
  // The record leaves out style bit 0x8; the object keeps it.
  f[kSliderStyle] = static_cast<uint16_t>(o.h_pos) & 0x1F8;
  st.opened_attr = o.attr & ~0xC00000u;
  st.knob = knob_style_of(o), st.track = track_style_of(o), st.scale = scale_position_of(o);
  st.horizontal = horizontal_slider(o);
  add_name_block(kT, kNameAnchor, kPages, kGeneralPage, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, kGeneralPage, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, kGeneralPage, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  const int forms = editor().editor_forms;
  qe_set_text_from(kT, kMarks, forms, QE_TEXT_POOL, st.horizontal ? kHorizontalMarks : kVerticalMarks);
  qe_set_icon_fromW(kT, kStyleKnob, forms, kIconPool, st.horizontal ? 6 : 11, nullptr);
  qe_set_icon_fromW(kT, kPlainKnob, forms, kIconPool, st.horizontal ? 9 : 7, nullptr);
  st.knob_first = strip_first_visible(0, st.knob, kKnobStyles);
  st.track_first = strip_first_visible(0, st.track, kTrackStyles);
  show_strips(st);
  enable_knob_icon_controls(st.knob == 8);
  hmi_page_enable(kT, kPages);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kSignal, o.handle & 0x8);
  set_switch_on(kT, kBit30, o.handle & 0x40000000);
  set_switch_on(kT, kNoKeySelect, o.handle & 0x800000);
  set_field_text(kT, kFirstValue, whole(static_cast<long>(f[kSliderRange]) - 1));
  set_field_text(kT, kSecondValue, whole(f[kSliderValue]));
  for (int s = 0; s < 5; ++s) set_switch_on(kT, kScaleChoices[s], s == st.scale);
  show_knob_choice(st);
  set_switch_on(kT, kMarks, f[kSliderMarks] & 0x4);
  show_colour(kColourA, f[kSliderColourA]);
  show_colour(kColourB, f[kSliderColourB]);
  show_colour(kColourC, f[kSliderColourC]);
  show_colour(kColourD, f[kSliderColourD]);
  set_selector_index(kT, kPositionA, f[kSliderPositionA]);
  set_selector_index(kT, kPositionB, f[kSliderPositionB]);
  set_selector_index(kT, kPositionC, f[kSliderPositionC]);
  qe_set_slider(kT, kGroup, 127, std::clamp<int32_t>(f[kSliderGroup], 0, 127));
  g_styled_kind = -1;
  enable_slider_style_controls(st.knob == 0 ? 1 : 6);
  Object a{};
  qe_get_obj_desc(kT, kPlacementAnchor, &a);
  add_placement_block(kT, kPages, kGeneralPage, a.x + a.width + 8, a.y, o.attr);
  if (st.kept.keep()) st.link_index = st.kept.show_link(kLinkCode, kLink, kLinkName);
  check_variable_link(kLink);
}

// The clicked one of a group is the only one on, whatever the group's kind.
void only_one(const int* group, int count, int code) {
  if (std::find(group, group + count, code) == group + count) return;
  for (int i = 0; i < count; ++i) set_switch_on(kT, group[i], group[i] == code);
}

void slider_event(SliderState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  int32_t* f = st.rec.field;
  static constexpr int kPictures[] = {kStyleKnob, kPoolKnob, kPlainKnob};
  only_one(kKnobSwitches, kStripVisible, code);
  only_one(kTrackSwitches, kStripVisible, code);
  only_one(kScaleChoices, 5, code);
  only_one(kPictures, 3, code);
  switch (code) {
    case kLink:
    case kLinkChoose: {
      hmi_object* h = st.kept.object();
      data_node* a = h && st.link_index >= 0 && st.link_index < h->reference_count ? &h->references[st.link_index]
                                                                                  : nullptr;
      edit_variable_link(code, a, &st.link_index, kLinkCode, st.tree, st.object);
      editor().hmi_changed++;
      return;
    }
    case kLinkName: check_variable_link(kLink); return;
    case kChooseIcon: choose_knob_icon(st); break;
    case kKnobLeft:
    case kKnobRight:
    case kTrackLeft:
    case kTrackRight: scroll(st, code); break;
    case kColourA:
    case kColourB:
    case kColourC:
    case kColourD: choose_colour(st, code); break;
    case kPositionA: f[kSliderPositionA] = selector_index(kT, code); break;
    case kPositionB: f[kSliderPositionB] = selector_index(kT, code); break;
    case kPositionC: f[kSliderPositionC] = selector_index(kT, code); break;
    case kMarks: marks_switch(st); break;
    case kStyleKnob:
    case kPoolKnob:
    case kPlainKnob: knob_choice(st); break;
    default: break;
  }
  const bool picture_before = st.knob == 8;
  preview(st);
  // The knob picture comes from the icon pool: choosing style 8 asks for it.
  if (st.knob == 8 && !picture_before) {
    choose_knob_icon(st);
    preview(st);
  }
}

bool slider_ok(SliderState& st) {
  DialogControls& dc = dialog_controls();
  uint32_t handle = 0;
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (switch_on(kT, kSignal)) handle |= 0x8;
  if (switch_on(kT, kBit30)) handle |= 0x40000000;
  if (switch_on(kT, kNoKeySelect)) handle |= 0x800000;
  const std::u16string help = field_text(kT, dc.help_field);
  read_values(st);
  const int kind = slider_styles_to_record(st.knob, st.scale, st.track, &st.rec);
  Object o{};
  {
    CurrentResource work(editor().work);
    if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  }
  o.attr = (o.attr & 0x7F303FFFu) | dc.placement_word;
  if (kind == 6) o.attr |= st.scale >= 3 ? 0x800000u : st.scale >= 1 ? 0x400000u : 0u;
  o.handle = (o.handle & 0xBF7FFFF2u) | handle;
  read_geometry_block(kT, o);
  o.design = static_cast<uint8_t>(kind);
  CurrentResource work(editor().work);
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_slider_ext(st.tree, st.object, &st.rec);
  qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  return true;
}

}  // namespace

int show_style_strip(int tree, int left, int right, const int* icons, int count, const int* switches, int visible,
                     int first, int selected) {
  first = strip_first_visible(first, selected, count);
  const int forms = editor().editor_forms;
  for (int i = 0; i < visible; ++i) {
    const int style = first + i;
    if (style < count) {
      const std::u16string label = whole(style);
      qe_set_icon_fromW(tree, switches[i], forms, kIconPool, icons[style], label.c_str());
    }
    set_switch_on(tree, switches[i], style == selected);
  }
  enable_control(tree, left, first > 0);
  enable_control(tree, right, first + visible < count);
  return first;
}

void enable_slider_style_controls(int kind) {
  if (kind == g_styled_kind) return;
  g_styled_kind = kind;
  if (kind == -1) return;
  const bool styled = kind == 6;
  for (int c : kStyledControls) enable_control(kT, c, styled);
  for (int c : kStyledLabels) grey_control(kT, c, !styled);
}

void enable_knob_icon_controls(bool on) {
  grey_control(kT, kIconLabel, !on);
  for (int c : {kChooseIcon, kStyleKnob, kPoolKnob, kPlainKnob}) enable_control(kT, c, on);
}

int treeed_slider_dialog(int tree, int object) {
  SliderState st(tree, object);
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_slider(st, run); };
  steps.on_event = [&](DialogRun&, int code) { slider_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return slider_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    bool linked = false;
    {
      CurrentResource copy(dialog_controls().resource);
      linked = switch_on(kT, kLink);
    }
    st.kept.finish(run.end, linked ? kSliderKinds : 0);
    enable_slider_style_controls(-1);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
