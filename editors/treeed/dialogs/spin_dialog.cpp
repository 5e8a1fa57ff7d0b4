#include "editors/treeed/dialogs/spin_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/kept_actions.h"
#include "editors/treeed/dialogs/spin_text.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::treeed {
namespace {

constexpr int kT = kSpinDialogTree;
enum : int {
  kLength = 378, kPosition = 412, kFormat = 514, kFirst = 517, kSecond = 515, kSelectable = 354, kNoSignal = 607,
  kSignal = 613, kAllKeys = 614, kFocusKeys = 609, kArrowKeys = 610, kTabKeys = 611, kNoKeySelect = 612,
  kHotkey = 608, kLink = 927, kLinkName = 928, kLinkChoose = 929, kBackgroundAnchor = 311,
  // Object 336 is the text dialog's label: the placement anchor has its own number.
  kPlacementAnchor = 3336, kFontAnchor = 740, kChoiceAnchor = 742, kTextColourAnchor = 741, kNameAnchor = 267,
  kGeometryAnchor = 284, kHelpAnchor = 288, kPages = 346,
};
constexpr int kValuePage = 1, kLookPage = 2;
constexpr int kLinkCode = 5;
constexpr uint32_t kLinkKinds = 0x10;

struct SpinState {
  int tree = -1, object = -1;
  uint32_t handle = 0;  // the running handling word of the previews
  std::u16string format = u"%g";  // the last format taken
  double first = 0, second = 1;
  int32_t link_index = -1;
  KeptActions kept;
  SpinState(int t, int o) : tree(t), object(o), kept(t, o) {}
};

int32_t palette(int32_t c) { return c > 149 ? -1 : c; }
uint8_t stored(int32_t c) { return static_cast<uint8_t>(c < 0 ? 255 : c); }

std::u16string spin_text(const SpinState& st) {
  return shown_spin_format(st.format) + u";" + spin_number_text(st.first) + u";" + spin_number_text(st.second);
}

// The number of a field, read as the spin text holds it.
double field_number(int field) {
  const std::u16string t = field_text(kT, field, kSpinNumberChars);
  double value = 0;
  parse_spin_text((u"%g;" + t).c_str(), nullptr, &value, nullptr);
  return value;
}

std::u16string whole(long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

long field_long(int field) { return wcs_to_l(field_text(kT, field, 64).c_str()); }

// The changed field of the three: a refused format shows the last good one.
void take_value_field(SpinState& st, int code) {
  if (code == kFormat) {
    const std::u16string typed = field_text(kT, kFormat, 100);
    if (typed.empty() || spin_format_ok(typed)) st.format = typed;
    else set_field_text(kT, kFormat, shown_spin_format(st.format));
  } else if (code == kFirst) {
    st.first = field_number(kFirst);
  } else if (code == kSecond) {
    st.second = field_number(kSecond);
  }
}

uint32_t choice_handling() {
  if (switch_on(kT, kAllKeys)) return 0x4000008;
  if (switch_on(kT, kSignal)) return 0x8;
  return 0;
}

void write_spin(const SpinState& st, int length, int position) {
  const std::u16string text = spin_text(st);
  {
    CurrentResource work(editor().work);
    qe_set_spin_controlW(st.tree, st.object, length, position, text.c_str());
  }
  show_spin_help(text.c_str(), length, position);
}

void fill_spin(SpinState& st, DialogRun& run) {
  const Object& o = run.record;
  int32_t length = 0, position = 0;
  std::vector<char16_t> text(static_cast<size_t>(std::max<int32_t>(qe_sizeof_data(), 4096)), 0);
  {
    CurrentResource work(editor().work);
    qe_get_spin_controlW(st.tree, st.object, &length, &position, text.data());
  }
  text.back() = 0;
  parse_spin_text(text.data(), &st.format, &st.first, &st.second);
  show_spin_help(text.data(), length, position);
  st.handle = o.handle;
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  hmi_page_enable(kT, kPages);
  CurrentResource copy(run.copy);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, !(o.handle & 0x8) ? kNoSignal : (o.handle & 0x4000000) ? kAllKeys : kSignal, true);
  set_switch_on(kT, kFocusKeys, o.handle & 0x8000000);
  set_switch_on(kT, kArrowKeys, !(o.handle & 0x200000));
  set_switch_on(kT, kTabKeys, !(o.handle & 0x400000));
  set_switch_on(kT, kNoKeySelect, o.handle & 0x800000);
  if (o.handle & 0x20000000) set_char_text(kT, kHotkey, o.hotkey);
  set_field_text(kT, kLength, whole(static_cast<long>(length) - 1));
  set_field_text(kT, kPosition, whole(position));
  set_field_text(kT, kFormat, shown_spin_format(st.format));
  set_field_text(kT, kFirst, spin_number_text(st.first));
  set_field_text(kT, kSecond, spin_number_text(st.second));
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [bx, by] = right_of(kBackgroundAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, bx, by, o.color);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, kLookPage, fx, fy, font_code(o), o.font_height == 255 ? -1 : o.font_height);
  auto [cx, cy] = right_of(kChoiceAnchor);
  add_choice_block(kT, kPages, kLookPage, cx, cy, static_cast<int>(o.attr & 0x3));
  auto [tx, ty] = right_of(kTextColourAnchor);
  add_colour_swatch(Swatch::kText, kT, kPages, kLookPage, tx, ty, o.font_fcolor);
  if (st.kept.keep()) st.link_index = st.kept.show_link(kLinkCode, kLink, kLinkName);
  check_variable_link(kLink);
}

void spin_event(SpinState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  if (code == kLinkName) {
    check_variable_link(kLink);
    return;
  }
  if (code == kLink || code == kLinkChoose) {
    hmi_object* h = st.kept.object();
    data_node* a = h && st.link_index >= 0 && st.link_index < h->reference_count ? &h->references[st.link_index] : nullptr;
    edit_variable_link(code, a, &st.link_index, kLinkCode, st.tree, st.object);
    editor().hmi_changed++;
    return;
  }
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  const int length = static_cast<int>(field_long(kLength)) + 1;
  const int position = static_cast<int>(field_long(kPosition));
  if (code == kNoSignal || code == kSignal || code == kAllKeys)
    for (int c : {kNoSignal, kSignal, kAllKeys}) set_switch_on(kT, c, c == code);
  take_value_field(st, code);
  if (code == kSelectable || code == kNoSignal || code == kSignal || code == kAllKeys) {
    st.handle &= ~(0x1u | 0x8u | 0x4000000u);
    if (switch_on(kT, kSelectable)) st.handle |= 0x1;
    st.handle |= choice_handling();
  }
  write_spin(st, length, position);
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  constexpr uint32_t kRunning = 0x1 | 0x4 | 0x8 | 0x4000000;
  o.handle = (o.handle & ~kRunning) | (st.handle & kRunning);
  o.attr = (o.attr & 0x7F303EFCu) | static_cast<uint32_t>(dc.choice_value & 0x3) | dc.placement_word;
  o.color = stored(palette(dc.colour[static_cast<int>(Swatch::kBackground)]));
  o.font_fcolor = stored(dc.colour[static_cast<int>(Swatch::kText)]);
  o.font_height = stored(height);
  set_font_code(o, font);
  qe_set_obj_desc(st.tree, st.object, &o);
}

bool spin_ok(SpinState& st) {
  DialogControls& dc = dialog_controls();
  int32_t font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  uint32_t handle = choice_handling();
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (switch_on(kT, kFocusKeys)) handle |= 0x8000000;
  if (!switch_on(kT, kArrowKeys)) handle |= 0x200000;
  if (!switch_on(kT, kTabKeys)) handle |= 0x400000;
  if (switch_on(kT, kNoKeySelect)) handle |= 0x800000;
  const int hotkey = first_char_of_text(kT, kHotkey);
  if (hotkey) handle |= 0x20000000;
  for (int field : {kFormat, kFirst, kSecond}) take_value_field(st, field);
  write_spin(st, static_cast<int>(field_long(kLength)) + 1, static_cast<int>(field_long(kPosition)));
  const std::u16string help = field_text(kT, dc.help_field);
  Object o{};
  {
    CurrentResource work(editor().work);
    if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return true;
  }
  o.attr = (o.attr & 0x7F303FFCu) | static_cast<uint32_t>(dc.choice_value & 0x3) | dc.placement_word;
  o.color = stored(palette(dc.colour[static_cast<int>(Swatch::kBackground)]));
  o.handle = (o.handle & 0xD31FFFF6u) | handle;
  o.hotkey = static_cast<uint8_t>(hotkey);
  o.font_fcolor = stored(dc.colour[static_cast<int>(Swatch::kText)]);
  o.font_height = stored(height);
  set_font_code(o, font);
  read_geometry_block(kT, o);
  CurrentResource work(editor().work);
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  qe_obj_draw(st.tree, st.object);
  return true;
}

}  // namespace

int treeed_spin_dialog(int tree, int object) {
  SpinState st(tree, object);
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_spin(st, run); };
  steps.on_event = [&](DialogRun&, int code) { spin_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return spin_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    bool linked = false;
    {
      CurrentResource copy(dialog_controls().resource);
      linked = switch_on(kT, kLink);
    }
    st.kept.finish(run.end, linked ? kLinkKinds : 0);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
