// The small operations that object event procedures share: pointer and
// side-button reports, the edit fields' context menu, the register tab hit
// test, the re-lookup of objects after a nested call and the mark counters.
#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/core/window_commands.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/language_tables.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/win32/popup_menu.h"
#include "server/render/registers/register_layout.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/hit_object.h"
#include "server/text/edit/clipboard.h"

namespace qe {
namespace {

constexpr uint32_t kHandleReports = 0x8, kHandleFocus = 0x400, kHandlePointerEvents = 0x40000;
constexpr uint8_t kStatMarked = 0x10;
constexpr int32_t kButton2Press = -33, kButton3Press = -34;
constexpr int32_t kButton2Release = -36, kButton3Release = -37;
constexpr int32_t kButton1Press = -32, kButton1Release = -35;
constexpr int32_t kSeparator = 0x1000000, kAvailable = 9;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// The number events carry for an object: -1 for a window and an end record.
int32_t event_number(const obj_rec* o) {
  return !o || o->typ == QE_FIRSTOBJECT || o->typ == QE_END_OF_TREE ? -1 : o->name;
}

struct Target {
  int32_t task = -1, tree = -1;
};
Target target_of(const obj_rec* o) {
  window_rec* w = valid(o) ? find_window_of_obj(o) : nullptr;
  if (!w || !w->tree) return {};
  return {w->task, w->tree->name};
}

bool is_line_group(const obj_rec* o) {
  const int nibble = o->design >> 4;
  return (o->typ == QE_H_LINE || o->typ == QE_V_LINE) && nibble >= 3 && nibble <= 7;
}

void poll_and_wait(int32_t mode) {
  if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
  (void)pump_pointer_events(nullptr, nullptr, mode);
  wait_for_event(-1);
}

// Waits in touch mode for a long press on a window in an editing mode.
int32_t long_press_side_events(obj_rec** place) {
  const int32_t mode = pointer_mode();
  if (mode != kPointerTouch) return 0;
  window_rec* w = find_window_of_obj(*place);
  if (!w || !w->tree || w->tree->event_mode == 0) return 0;
  int32_t g = 0;
  PressWatch watch(*place);
  while (pointer_button_word() && (g = classify_gesture()) == 0 && watch.lasts(place)) poll_and_wait(mode);
  (void)watch.lasts(place);
  obj_rec* o = *place;
  if (!o || g != kGestureTouchRight) return 0;
  const Target t = target_of(o);
  (void)post_task_event(t.task, t.tree, kButton3Press, 0, -1, -1, -1, event_number(o), -1, -1, -1);
  (void)post_task_event(t.task, t.tree, kButton3Release, 0, -1, -1, -1, event_number(o), -1, -1, -1);
  return 1;
}

}  // namespace

PressWatch::PressWatch(obj_rec* o) : resource_(current_rsc()), start_(qe_get_ticks()) {
  if (!valid(o)) return;
  obj_rec* head = tree_head(o);
  tree_ = head->name;
  end_record_ = o->typ == QE_END_OF_TREE;
  number_ = o == head || end_record_ ? -1 : o->name;
  watched_ = true;
}

bool PressWatch::lasts(obj_rec** o) {
  if (resource_ >= 0 && current_rsc() != resource_) (void)rs_change(resource_);
  if (watched_) {
    // Nested calls may have reloaded or reordered the trees: by number again.
    const int32_t saved_error = error_word;
    obj_rec* head = find_obj(tree_, -1);
    obj_rec* found = !head ? nullptr : end_record_ ? tree_end(head) : number_ == -1 ? head : find_obj(tree_, number_);
    error_word = saved_error;
    *o = found && find_window_of_obj(head) ? found : nullptr;
    if (!*o) return false;
  }
  return qe_get_ticks() - start_ < press_wait_cap_ms;
}

void post_pointer_event(obj_rec* o, int32_t pressed) {
  if (!valid(o)) return;
  if (pressed && test_state_flag(kFlagPressReported)) return;
  if ((o->handle & (kHandlePointerEvents | kHandleReports)) != (kHandlePointerEvents | kHandleReports)) return;
  const Target t = target_of(o);
  if (o->typ != QE_G_BOX) {
    const int32_t mode = pointer_mode();
    const int32_t key = !pressed ? 0 : mode == kPointerTouch ? kKeyTouch : mode == kPointerMouse ? kKeyMouseLeft : 0;
    (void)post_task_event(t.task, t.tree, o->name, key, -1, -1, -1, -1, pressed, -1, -1);
    return;
  }
  const int32_t key = dispatch_state().current_key;
  int32_t code = pressed ? kButton1Press : kButton1Release;
  if (key == kKeyMouseRight) code = pressed ? kButton3Press : kButton3Release;
  else if (key == kKeyMouseMiddle) code = pressed ? kButton2Press : kButton2Release;
  EventPosition& ep = event_position();
  const int32_t x1 = ep.x1, y1 = ep.y1;
  get_obj_cursor(o);
  (void)post_task_event(t.task, t.tree, code, key, -1, -1, -1, o->name, -1, -1, -1);
  ep.x1 = x1, ep.y1 = y1;
}

int32_t post_side_button_events(obj_rec** place) {
  obj_rec* o = place ? *place : nullptr;
  if (!valid(o)) return 0;
  const uint32_t buttons = pointer_button_word();
  if (!(buttons & (kButtonMiddle | kButtonRight))) return long_press_side_events(place);
  window_rec* w = find_window_of_obj(o);
  const int32_t window_mode = w && w->tree ? w->tree->event_mode : 0;
  if (window_mode == 0 && (o->typ == QE_L_BOX || o->typ == QE_ICON || o->typ == QE_I_BOX || o->typ == QE_BITMAP))
    return 0;
  const bool right = buttons & kButtonRight;
  const int32_t press = right ? kButton3Press : kButton2Press;
  if (o->typ == QE_G_BOX) {
    touch_contact* saved = touch_contact_record();
    touch_contact_record() = nullptr;
    get_obj_cursor(o);
    touch_contact_record() = saved;
  }
  const Target t = target_of(o);
  const int32_t number = event_number(o);
  (void)post_task_event(t.task, t.tree, press, dispatch_state().current_key, -1, -1, -1, number, -1, -1, -1);
  const int32_t mode = pointer_mode();
  const int32_t x0 = pointer_position().x, y0 = pointer_position().y;
  auto held = [&] {
    const bool side = pointer_button_word() & (kButtonMiddle | kButtonRight);
    return mode == kPointerTouch ? side && !test_state_flag(kFlagLongPress) : side;
  };
  PressWatch watch(o);
  while (held()) {
    if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
    int32_t x = x0, y = y0;
    (void)pump_pointer_events(&x, &y, mode);
    if (!watch.lasts(place)) break;
    if (window_mode == 1 && (std::abs(x - x0) > 2 || std::abs(y - y0) > 2)) {
      if (pointer_button_word()) return 99;
      break;
    }
    wait_for_event(-1);
  }
  (void)watch.lasts(place);
  o = *place;
  if (!o) return 1;  // the window went: nobody to hear the release
  if (o->typ == QE_G_BOX) get_obj_cursor(o);
  (void)post_task_event(t.task, t.tree, right ? kButton3Release : kButton2Release, dispatch_state().current_key, -1,
                        -1, -1, number, -1, -1, -1);
  return 1;
}

void edit_context_menu(obj_rec* o) {
  if (!valid(o)) return;
  auto* entries = static_cast<popup_entry*>(mem_alloc(long(6 * sizeof(popup_entry))));
  if (!entries) return;
  int32_t start = 0, end = 0;
  edit_selection(o, &start, &end);
  const bool selection = start != end;
  const bool text = clipboard_text_length() > 0;
  entries[0] = {language_text("CUT"), 0x80000015u, selection ? kAvailable : 0, 0};
  entries[1] = {language_text("COPY"), 0x80000016u, selection ? kAvailable : 0, 1};
  entries[2] = {language_text("PASTE"), 0x80000017u, text ? kAvailable : 0, 2};
  entries[3] = {language_text("DELETE"), 0x8000001Cu, selection ? kAvailable : 0, 3};
  entries[4] = {nullptr, 0, kSeparator, 4};
  entries[5] = {language_text("SELECTALL"), 0, kAvailable, 5};
  if (!(o->handle & kHandleFocus)) (void)SetActiveInputObject(o, 1);
  const int32_t choice =
      popup_menu(entries, 6, pointer_position().x, pointer_position().y, 1, 0);
  static const int32_t keys[6][2] = {{0x4007F, 0}, {3, 0}, {0x4001C, 0}, {127, 0}, {0, 0}, {0x800001, 0x840002}};
  if (choice >= 0 && choice <= 5 && choice != 4) {
    const int32_t count = keys[choice][1] ? 2 : 1;
    const Target t = target_of(o);
    (void)unget_keys(t.tree, o->name, keys[choice], count);
  }
  (void)mem_free(entries);
}

int32_t object_area_at(obj_rec* reg, int32_t x, int32_t y) {
  if (!valid(reg) || reg->typ != QE_REGISTER) return -1;
  const register_layout* l = laid_out_register(reg);
  if (!l) return -1;
  const DrawingState& s = drawing_state();
  const int32_t wx = x - s.origin_x, wy = y - s.origin_y;
  if (!(reg->attr & (0x40 | 0x800))) {
    for (int32_t i = 0; i < l->tab_count; ++i) {
      const register_tab& tab = l->tabs[i];
      const state_entry* e = get_state_entry(reg, tab.page);
      if (tab.w < 1 || (e && (*e & 0x3000))) continue;
      if (point_in_box(in_window(*l, {tab.x, tab.y, tab.w, tab.h}), wx, wy)) return tab.page;
    }
  }
  // The page's scroll bars scroll the view.
  for (const QeRect& r : l->bar_rects)
    if (r.w > 0 && r.h > 0 && point_in_box(in_window(*l, r), wx, wy)) return -2;
  const QeRect button = in_window(*l, l->button_rect), page = in_window(*l, l->page_rect);
  if (button.w > 0 && button.h > 0 && point_in_box(button, wx, wy)) return -8;
  if (page.w >= 0 && page.h >= 0 && point_in_box(page, wx, wy)) return (reg->elements & 0x900) ? -17 : -1;
  return -1;
}

int32_t refresh_obj_ptrs(int32_t resource, int32_t tree, int32_t object, window_rec** w, obj_rec** head,
                         obj_rec** obj) {
  if (resource >= 0 && current_rsc() != resource) (void)rs_change(resource);
  const int32_t saved = error_word;
  obj_rec* o = find_obj(tree, object);
  if (!o) {
    obj_rec* h = find_obj(tree, -1);
    error_word = saved;
    if (head) *head = h;
    if (w) *w = h ? find_window_of_obj(h) : nullptr;
    if (obj) *obj = nullptr;
    return 0;
  }
  error_word = saved;
  obj_rec* h = tree_head(o);
  window_rec* wr = find_window_of_obj(o);
  const bool changed = (obj && *obj != o) || (head && *head != h) || (w && *w != wr);
  if (obj) *obj = o;
  if (head) *head = h;
  if (w) *w = wr;
  return changed ? 1 : 0;
}

int32_t count_marked_objs(obj_rec* tree) {
  if (!valid(tree) || tree->typ != QE_FIRSTOBJECT) return 0;
  int32_t n = 0;
  for (obj_rec* r = tree + 1; r->typ != QE_END_OF_TREE; ++r) n += (r->stat & kStatMarked) ? 1 : 0;
  return n;
}

int32_t count_marked_lines(obj_rec* line) {
  if (!valid(line)) return 0;
  int32_t n = 0;
  for (obj_rec* r = tree_head(line) + 1; r->typ != QE_END_OF_TREE; ++r)
    if ((r->stat & kStatMarked) && is_line_group(r) && r->group == line->group) ++n;
  return n;
}

text_style get_text_style(int32_t colour, int32_t label_colour, const void* image, const char16_t* text,
                          int32_t repeat_ms, uint32_t handle, uint32_t attr, int32_t mode, int32_t state) {
  return {colour, label_colour, image, text, repeat_ms, handle, attr, mode, state};
}

}  // namespace qe
