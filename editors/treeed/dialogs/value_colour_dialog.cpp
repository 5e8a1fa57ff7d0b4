#include "editors/treeed/dialogs/value_colour_dialog.h"

#include <algorithm>
#include <cstdio>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/treeed_state.h"
#include "library/events/events.h"
#include "library/objects/color_select.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/vector.h"

namespace qe::treeed {
namespace {

constexpr int kT = kValueColourTree;
enum : int {
  kPreviewBox = 872, kLowSwatch = 874, kPercentage = 875, kHighSwatch = 876, kOk = 878, kNoToggleSwitch = 879,
  kBoxPreview = 881, kPreviewGraphic = 882, kCancel = 883,
};
constexpr int kKeyEvent = -26, kCloseEvent = -8, kEnter = 13, kEsc = 27;
constexpr int kPaletteMode = 4;

// What the screen shows for a colour: RGB values (shifted left by 8) become
// the display's colour number.
int32_t display_colour(int32_t c) {
  const auto u = static_cast<uint32_t>(c);
  return u > 0xFF ? qe_get_color(-3, static_cast<int>(u >> 8)) : c;
}

void paint(int object, int32_t colour) {
  Object o{};
  if (qe_get_obj_desc(kT, object, &o) != 1) return;
  o.color = static_cast<uint8_t>(display_colour(colour));
  qe_set_obj_desc(kT, object, &o);
}

void preview(const ValueColours& v) {
  const int32_t low = display_colour(v.low), high = display_colour(v.high);
  char text[16];
  std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(v.percentage));
  vector_property p[4] = {};
  std::snprintf(p[0].name, sizeof p[0].name, "VALUE");
  p[0].kind = 0x20, p[0].value.i = v.percentage;
  std::snprintf(p[1].name, sizeof p[1].name, "VALUE_TEXT");
  p[1].kind = 4, p[1].value.text8 = text;
  std::snprintf(p[2].name, sizeof p[2].name, "LOW_COLOR");
  p[2].kind = 7, p[2].value.i = low;
  std::snprintf(p[3].name, sizeof p[3].name, "HIGH_COLOR");
  p[3].kind = 7, p[3].value.i = high;
  qe_vector_property_set(kT, kPreviewGraphic, p, 4);
  Object box{};
  if (qe_get_obj_desc(kT, kPreviewBox, &box) == 1) {
    box.color = static_cast<uint8_t>(low);
    box.event_mode = static_cast<uint8_t>(high);
    box.ext_data[3] = 0x21;
    qe_set_obj_desc(kT, kPreviewBox, &box);
  }
  paint(kLowSwatch, v.low);
  paint(kHighSwatch, v.high);
  const bool none = v.percentage == kNoToggle;
  set_switch_on(kT, kNoToggleSwitch, none);
  set_switch_on(kT, kBoxPreview, none);
  if (!none) qe_set_slider(kT, kPercentage, 100, v.percentage);
}

}  // namespace

void ValueColours::take_position(int32_t position) {
  percentage = remembered = std::clamp<int32_t>(position, 0, 100);
}

void ValueColours::set_no_toggle(bool on) { percentage = on ? kNoToggle : remembered; }

int value_colour_dialog(int tree, int control, int32_t* low, int32_t* high, int32_t* percentage) {
  if (!low || !high || !percentage) return 0;
  const int before = qe_rs_name();
  const int copy = hmied::hmi_place_dialog(editor().editor_forms, kT, before, tree, control);
  if (copy < 0) return 0;
  qe__rs_change(copy);
  ValueColours v;
  v.low = *low, v.high = *high, v.percentage = *percentage;
  preview(v);
  const int form = qe_form_draw(kT);
  bool ok = false;
  for (;;) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    qe__rs_change(copy);
    if ((code == kKeyEvent && ev.button == kEnter) || code == kOk) {
      ok = true;
      break;
    }
    if ((code == kKeyEvent && ev.button == kEsc) || code == kCancel || code == kCloseEvent || code == -2) break;
    if (code == kLowSwatch || code == kHighSwatch) {
      int32_t& c = code == kLowSwatch ? v.low : v.high;
      int chosen = qe_select_color(kT, code, kPaletteMode, c, -1);
      if (chosen != -1 && chosen != -2) {
        // The mixer answers 0x80RRGGBB; links keep RGB shifted left by 8.
        if (chosen & 0x80000000) chosen = static_cast<int>(uint32_t(chosen & 0xFFFFFF) << 8);
        c = chosen;
      }
    } else if (code == kPercentage) {
      int length = 0, position = 0;
      qe_get_slider(kT, kPercentage, &length, &position);
      v.take_position(position);
    } else if (code == kNoToggleSwitch) {
      v.set_no_toggle(switch_on(kT, kNoToggleSwitch));
    } else {
      continue;
    }
    preview(v);
  }
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  if (before != -1) qe__rs_change(before);
  if (!ok || (v.low == *low && v.high == *high && v.percentage == *percentage)) return 0;
  *low = v.low, *high = v.high, *percentage = v.percentage;
  return 1;
}

}  // namespace qe::treeed
