// Combo boxes and spin controls worked through their buttons and keys.
#include "server/text/edit/combo_spin.h"

#include <algorithm>
#include <string>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/press_wait.h"
#include "server/render/sliders/slider_events.h"
#include "server/render/state_colors.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/render/object_draw.h"
#include "server/text/edit/edit_fields.h"

namespace qe {
namespace {

constexpr int32_t kWheelUp = 0x800017, kWheelDown = 0x800018;
constexpr int32_t kAltUp = 0x81000B, kAltDown = 0x810016;
constexpr uint32_t kHandleReports = 0x8;
constexpr size_t kTextUnits = 1024;  // 2,048 bytes

enum Action { kNone, kUpward, kDownward };

// The shown text, cut to the buffer.
struct FieldText {
  char16_t text[kTextUnits] = {};
  bool operator==(const FieldText& o) const { return std::u16string_view(text) == std::u16string_view(o.text); }
};

state_desc* combo_desc(const obj_rec* o) {
  RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.state_desc_count || !g.state_descs) return nullptr;
  return &g.state_descs[o->structur];
}

spin_rec* spin_of(obj_rec* o) { return o->typ == QE_SPIN_CONTROL ? static_cast<spin_rec*>(o->ext_rec) : nullptr; }

void entry_count_and_index(obj_rec* o, int32_t* count, int32_t* index) {
  *count = 0, *index = -1;
  if (const spin_rec* s = spin_of(o)) *count = s->value[0], *index = s->value[1];
  else if (const state_desc* d = combo_desc(o)) *count = d->count, *index = d->current;
}

void set_index(obj_rec* o, int32_t index) {
  if (spin_rec* s = spin_of(o)) {
    s->value[1] = index;
    if (s->text) s->text[0] = 0;  // shown again from the value
  } else if (state_desc* d = combo_desc(o)) {
    d->current = int16_t(index);
  }
}

FieldText read_text(obj_rec* o) {
  FieldText t;
  int32_t count, index;
  entry_count_and_index(o, &count, &index);
  std::u16string s;
  if (o->typ == QE_SPIN_CONTROL) {
    const std::string digits = std::to_string(index);
    s.assign(digits.begin(), digits.end());
  } else if (char16_t** e = index >= 0 ? get_entry_text(o, index) : nullptr; e && *e) {
    s = *e;
  }
  std::copy_n(s.begin(), std::min(s.size(), kTextUnits - 1), t.text);
  return t;
}

// Window-coordinate boxes: the first button (up, or the drop-down), the
// second (down) and the text, as the value box lays them out.
struct Boxes {
  QeRect first, second, text;
};
Boxes field_boxes(const obj_rec* o) {
  const frame_style* f = get_frame_style(o, o->design);
  const int32_t inset = f ? std::clamp(f->width & 0xffff, 0, 0x7fff) : 0;
  const int32_t w = std::max(o->width - 2 * inset, 0), h = std::max(o->height - 2 * inset, 0);
  int32_t box[16] = {};
  if (get_text_box(o, o->x + inset, o->y + inset, w, h, 0, 0, o->design > 9 ? 8 : o->design, box) < 0) {
    const int32_t b = std::min(o->height, o->width);
    return {{-1, -1, -1, -1}, {o->x + o->width - b, o->y, b, o->height}, {o->x, o->y, o->width - b, o->height}};
  }
  return {{box[0], box[1], box[2], box[3]}, {box[4], box[5], box[6], box[7]}, {box[8], box[9], box[10], box[11]}};
}

bool inside(const QeRect& r, int32_t x, int32_t y) {
  return r.w > 0 && r.h > 0 && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

Action key_action(int32_t key) {
  if (key == kKeyRight || key == kKeyUp || key == kWheelUp || key == kAltUp || key == kAltDown || key == ' ')
    return kUpward;
  if (key == kKeyLeft || key == kKeyDown || key == kWheelDown) return kDownward;
  return kNone;
}

// A pending key the field takes, removed from the input fifo; 0 none.
int32_t take_key() {
  const int32_t k = peek_input_code();
  if (k == -1 || key_action(k) == kNone) return 0;
  (void)read_input_record();
  return k;
}

QeRect on_screen(QeRect r) {
  r.x += drawing_state().origin_x, r.y += drawing_state().origin_y;
  return r;
}

// One step of the index: true when it moved.
bool step(obj_rec* o, Action a) {
  int32_t count, index;
  entry_count_and_index(o, &count, &index);
  if (count <= 0) return false;
  const int32_t next = std::clamp(a == kUpward ? index + 1 : index - 1, 0, count - 1);
  if (next == index) return false;
  set_index(o, next);
  return true;
}

Action button_at(const Boxes& b, int32_t x, int32_t y) {
  return inside(b.first, x, y) ? kUpward : inside(b.second, x, y) ? kDownward : kNone;
}

// With handle bit 3 the task hears of every new index.
void report(obj_rec* o) {
  window_rec* w = find_window_of_obj(o);
  if (!w || !(o->handle & kHandleReports)) return;
  int32_t count, index;
  entry_count_and_index(o, &count, &index);
  const obj_rec* tree = tree_head(o);
  (void)post_task_event(w->task, tree ? tree->name : -1, o->name, 0, -1, -1, -1, -1, -1, index, -1);
}

}  // namespace

int32_t edit_field_click(obj_rec* o, int32_t x, int32_t y, int32_t key) {
  int32_t chosen;
  if (edit_click_double(o, x, y, &chosen)) return chosen;
  // Other objects' dropping parts keep the press as theirs.
  if (!o || (o->typ != QE_COMBO_BOX && o->typ != QE_SPIN_CONTROL)) return 0;
  if (key_action(key) == kNone) key = 0;  // a press, worked by the pointer
  RscScope keep;
  const Boxes b = field_boxes(o);
  int32_t wx = x - drawing_state().origin_x, wy = y - drawing_state().origin_y;
  if (!key && o->typ == QE_SPIN_CONTROL && pointer_mode() == kPointerTouch && inside(b.text, wx, wy)) {
    start_soft_keyboard(o);
    return -1;
  }
  if (!key && button_at(b, wx, wy) == kNone && !inside(QeRect{o->x, o->y, o->width, o->height}, wx, wy))
    return kPressElsewhere;
  int32_t result = -1;
  for (uint32_t wait = kFirstRepeatMs;; wait = kNextRepeatMs) {
    const Action a = key ? key_action(key) : button_at(b, wx, wy);
    if (a == kNone) break;
    if (o->typ == QE_COMBO_BOX && o->design == 2) {
      window_rec* w = find_window_of_obj(o);
      const QeRect r = on_screen(QeRect{o->x, o->y, o->width, o->height});
      const int32_t box[4] = {r.x, r.y, r.w, r.h};
      return w ? SelectList(o, w->tree, drawing_state().origin_x, drawing_state().origin_y, box) : -1;
    }
    int32_t count, index;
    entry_count_and_index(o, &count, &index);
    // The button shown pressed; at the end of the entries it only waits for the release.
    scroll_design& sd = scroll_design_of(o);
    const int32_t direction = a == kUpward ? kStepRight : kStepLeft;
    const FieldText was = read_text(o);
    if ((key || press_button(o, a == kUpward ? b.first : b.second, count - 1, &index, &sd.arrows, &sd, direction, 0)) &&
        step(o, a) &&
        !(read_text(o) == was)) {
      (void)obj_draw(o, tree_head(o));
      report(o);
      if (o->typ == QE_COMBO_BOX || (o->handle & kHandleReports)) result = o->name;
    }
    if (key) {
      if (!(key = take_key())) break;
      continue;
    }
    obj_rec* again = o;
    if (!wait_while_pressed(int32_t(wait), &x, &y, &again, nullptr) || !again) break;
    o = again;
    wx = x - drawing_state().origin_x, wy = y - drawing_state().origin_y;
  }
  return result;
}

}  // namespace qe
