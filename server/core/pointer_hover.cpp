#include "server/core/pointer_hover.h"

#include <memory>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "library/resources/design_file.h"
#include "server/core/pointer_hit.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/areas.h"
#include "server/forms/frame_hit.h"
#include "server/forms/standin_forms.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/render/hit_object.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/win32/cursors.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr uint32_t kSelectable = 0x1;
constexpr uint32_t kAttrStateColours = 0x800000;  // attr bit 23
constexpr uint8_t kStatMarked = 0x10;
constexpr uint8_t kUnsetColour = 0xFF;
constexpr int kHoverFlags[] = {103, 135, 109};
constexpr uint32_t kTooltipRestMs = 500;
constexpr uint32_t kTooltipPauseMs = 1000;
// Pointer shapes of the frame parts 0..7 and of the handles 1..9 and 12.
constexpr int32_t kFrameShapes[] = {9, 13, 10, 14, 11, 15, 12, 16};
constexpr int32_t kHandleShapes[] = {0, 5, 9, 13, 10, 14, 11, 15, 12, 16, 0, 0, 1};
constexpr int32_t kColumnBorderShape = 7;

obj_rec*& hovered() {
  static obj_rec* o = nullptr;
  return o;
}

window_rec*& hovered_window() {
  static window_rec* w = nullptr;
  return w;
}

std::unique_ptr<TooltipRecord>& tooltip() {
  static std::unique_ptr<TooltipRecord> t;
  return t;
}


// Set while the tooltip's window opens: drawing it runs the hover pass,
// which must not replace the record being shown.
bool& tooltip_opening() {
  static bool b = false;
  return b;
}

std::u16string& shown_text() {
  static std::u16string s;
  return s;
}

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

bool button_like(int16_t t) {
  switch (t) {
    case 2: case 5: case 9: case 10: case 14: case 17: case 18: case 19: case 22:
    case 27: case 28: case 29: case 30: return true;
    default: return false;
  }
}

bool frame_kind_hovers(const frame_style& f) {
  switch (f.kind) {
    case 0: return f.width < 2;
    case 4: case 8: case 10: case 12: case 14: case 16: case 19: return true;
    default: return false;
  }
}

// The topmost object of the window under the pointer, null none.
obj_rec* object_under(window_rec& w, int32_t px, int32_t py, int32_t* ox, int32_t* oy) {
  int32_t cx, cy;
  if (!window_client_corner(w, &cx, &cy)) return nullptr;
  *ox = px - cx;
  *oy = py - cy;
  obj_rec* last = nullptr;
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (hit_test_obj_type(o, *ox, *oy)) last = o;
  return last;
}

std::u16string help_text(const obj_rec* o) {
  if (!valid(o) || o->help < 0) return {};
  const RscGlobals& r = rsc();
  if (!r.help_texts || o->help >= r.help_count || !r.help_texts[o->help]) return {};
  return r.help_texts[o->help];
}

void take_tooltip_down() {
  TooltipRecord* t = tooltip().get();
  // Its own window is being drawn: the hover processing that ends the
  // drawing must not mark it taken down before there is a window to close.
  if (tooltip_opening()) return;
  if (t && t->shown) {
    t->shown = false;
    shown_text().clear();
    tooltip_gone_at() = qe_get_ticks();
    close_tooltip_window(*t);
  }
}

int32_t shape_for(window_rec& w, obj_rec* o, int32_t ox, int32_t oy) {
  if (w.area_record) {
    const int32_t part = frame_hit_test(w.tree, static_cast<const area_rec*>(w.area_record), 0,
                                        pointer_position().x, pointer_position().y);
    if (part >= 0 && part <= 7) return kFrameShapes[part];
  }
  if (!o) return 0;
  if (w.tree->event_mode != 0) {  // an editing mode: handles and bodies
    if (!(o->stat & kStatMarked)) return 2;
    const int32_t code = hit_test_obj_handles(o, ox, oy);
    if (code == 1 && o->typ == QE_L_BOX && list_column_border_at(nullptr, o) >= 0) return kColumnBorderShape;
    return code >= 0 && code <= 12 ? kHandleShapes[code] : 0;
  }
  return o->mouse_form;
}

}  // namespace

bool obj_wants_hover(const obj_rec* o) {
  if (!o) return true;
  if (!valid(o) || !button_like(o->typ) || !(o->handle & kSelectable)) return false;
  frame_style f{};
  object_frame_style(const_cast<obj_rec*>(o), &f);
  if (frame_kind_hovers(f)) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(o);
  return (o->attr & kAttrStateColours) &&
         (bytes[52] != kUnsetColour || bytes[53] != kUnsetColour || bytes[54] != kUnsetColour);
}

obj_rec* mouse_over_object() { return hovered(); }

bool& hover_suppressed() {
  static bool off = false;
  return off;
}

void draw_mouse_over(obj_rec* o, int32_t /*on*/) {
  if (!valid(o)) return;
  bool saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = test_state_flag(kHoverFlags[i]);
    set_state_flag(kHoverFlags[i]);
  }
  obj_draw(o, tree_head(o));
  for (int i = 0; i < 3; ++i)
    if (!saved[i]) clear_state_flag(kHoverFlags[i]);
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
}

void track_mouse_over(window_rec* w, obj_rec* o) {
  if (hover_suppressed() || held_object()) return;
  if (!obj_wants_hover(o)) o = nullptr;
  obj_rec* previous = hovered();
  if (previous == o) return;
  hovered() = o;
  hovered_window() = o ? w : nullptr;
  if (valid(previous)) draw_mouse_over(previous, 0);
  take_tooltip_down();
  if (o) draw_mouse_over(o, 1);
}

void track_mouse_over(obj_rec* o) { track_mouse_over(o ? find_window_of_obj(o) : nullptr, o); }

void forget_mouse_over() {
  hovered() = nullptr;
  hovered_window() = nullptr;
}

void resume_mouse_over(window_rec* w, obj_rec* o) {
  hovered() = o;
  hovered_window() = o ? w : nullptr;
}

void process_hover() {
  if (hover_suppressed() || object_drag_running()) return;
  const PointerPosition p = pointer_position();
  const int32_t index = window_index_at_point(p.x, p.y);
  auto& stack = window_stack();
  if (index < 1 || index >= int32_t(stack.size()) || !valid(stack[size_t(index)].tree)) {
    track_mouse_over(nullptr, nullptr);
    tooltip_track(nullptr, 0);
    if (current_cursor() != 0) set_cursor_form(0);
    return;
  }
  window_rec& w = stack[size_t(index)];
  RscScope keep;
  if (w.resource >= 0) rs_change(w.resource);
  int32_t ox = 0, oy = 0;
  obj_rec* o = object_under(w, p.x, p.y, &ox, &oy);
  // A task that asked for the busy look keeps the wait cursor over its windows.
  const bool busy = cursor_mode() == 2 && cursor_task_busy(w.task);
  const int32_t shape = busy ? kWaitCursor : shape_for(w, o, ox, oy);
  if (shape != current_cursor()) set_cursor_form(shape);
  track_mouse_over(&w, o);
  tooltip_track(o, 1);
}

TooltipRecord* tooltip_record() { return tooltip().get(); }

void tooltip_track(obj_rec* o, int32_t create) {
  std::unique_ptr<TooltipRecord>& t = tooltip();
  if (tooltip_opening()) return;
  const std::u16string text = help_text(o);
  const PointerPosition p = pointer_position();
  const uint32_t now = qe_get_ticks();
  if (!o || text.empty()) {
    take_tooltip_down();
    t.reset();
    return;
  }
  if (!t) {
    if (!create) return;
    t.reset(new (std::nothrow) TooltipRecord);
    if (!t) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", 64L);
      return;
    }
  }
  if (t->object != o || t->text != text) {
    take_tooltip_down();
    t->object = o;
    t->text = text;
    t->rest_since = now;
  } else if (t->x != p.x || t->y != p.y) {
    if (!t->shown) t->rest_since = now;
    t->last_move = now;
  }
  t->x = p.x;
  t->y = p.y;
}

void show_tooltip(int32_t mode) {
  TooltipRecord* t = tooltip().get();
  if (mode == 0) {
    take_tooltip_down();
    return;
  }
  if (!t || t->shown || t->suppressed) return;
  const uint32_t now = qe_get_ticks();
  if (now - t->rest_since <= kTooltipRestMs) return;
  if (tooltip_gone_at() && now - tooltip_gone_at() < kTooltipPauseMs) return;
  t->shown = true;
  shown_text() = t->text;
  // Without a window (no display, no room in the tables) the text stays
  // noted, so the pass is not tried again every 50 ms.
  tooltip_opening() = true;
  (void)open_tooltip_window(*t);
  tooltip_opening() = false;
}

const std::u16string& shown_tooltip_text() { return shown_text(); }

bool retext_tooltip(const obj_rec* o, const std::u16string& text) {
  TooltipRecord* t = tooltip().get();
  if (!t || !t->shown || !o || t->object != o) return false;
  // Closing draws the form again; the hover pass that ends that drawing must
  // leave the record alone while the window is replaced.
  tooltip_opening() = true;
  close_tooltip_window(*t);
  t->text = text;
  shown_text() = text;
  (void)open_tooltip_window(*t);
  tooltip_opening() = false;
  return true;
}

uint32_t& tooltip_gone_at() {
  static uint32_t t = 0;
  return t;
}

}  // namespace qe
