#include "web_display.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "library/core/heap.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/screen_lists.h"
#include "server/objects/set_handlers.h"
#include "server/objects/area_rec.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/cell_editor.h"
#include "server/win32/cursors.h"
#include "server/win32/display_open.h"
#include "web_clients.h"
#include "web_commands.h"
#include "web_pictures.h"
#include "web_state.h"

namespace qe {
namespace {

// Drawing states whose draws the browsers never see, and the running capture.
constexpr int kFlagCapturing = 246;
constexpr int kQuietFlags[] = {235, 108, 307, kFlagCapturing};
// Told apart from window, cursor and setting numbers by size.
constexpr intptr_t kPointerAbove = 0x20000;
constexpr uint32_t kAttrTransparentWindow = 0x1800;

int16_t clamp16(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// A server rectangle (y the bottom row) in browser coordinates.
void place(display_event& e, const QeRect& r) {
  const int64_t top = int64_t(display_size().max_y) + 1 - (int64_t(r.y) + r.h);
  e.x = clamp16(r.x);
  e.y = clamp16(top);
  e.w = clamp16(r.w);
  e.h = clamp16(r.h);
}

QeRect window_rect(const window_rec& w) { return {w.x, w.y, w.w, w.h}; }

int g_reports_held = 0;

bool quiet() {
  if (g_reports_held > 0) return true;
  for (int f : kQuietFlags)
    if (test_state_flag(f)) return true;
  return false;
}

bool needs_picture(int32_t code) {
  switch (code) {
    case 1: case 4: case 5: case 6: case 7: case 9: case 10: case 12: case 13: case 14: case 15:
    case 37: case 38: case 39:
      return true;
    default:
      return false;
  }
}

// Codes that carry an object or window area and their picture.
int32_t sent_code(int32_t code) { return code == 5 ? 4 : code == 13 ? 12 : code; }

bool sends_nothing(int32_t code) {
  switch (code) {
    case 2: case 3: case 8: case 11: case 17: case 19: case 25: case 26: case 31: case 32: case 34: case 35:
    case 36: case 40:
      return true;
    default:
      return false;
  }
}

struct MovingObject {
  const obj_rec* object;
  QeRect at;
};

std::vector<MovingObject>& moving_objects() {
  static std::vector<MovingObject> moving;
  return moving;
}

// Codes that draw an object where it lies.
bool draws_object(int32_t code) {
  switch (code) {
    case 4: case 5: case 6: case 7: case 12: case 13: case 14: case 15: case 39:
      return true;
    default:
      return false;
  }
}

// Whether a redraw of `o` goes; an object moving live that only moved goes
// as a move (code 23).
bool moving_redraw_goes(const obj_rec* o, display_event& e) {
  for (MovingObject& m : moving_objects()) {
    if (m.object != o) continue;
    const QeRect now = obj_screen_rect(o);
    const QeRect was = std::exchange(m.at, now);
    if (now.x == was.x && now.y == was.y && now.w == was.w && now.h == was.h) return false;
    // A stretched one needs its new picture.
    if (now.w == was.w && now.h == was.h) e.code = 23;
    return true;
  }
  return true;
}

std::set<std::pair<int32_t, int32_t>>& placed_objects() {
  static std::set<std::pair<int32_t, int32_t>> placed;
  return placed;
}

// Commands that tell the browsers where an object lies.
bool places_object(int32_t code) {
  switch (code) {
    case 4: case 6: case 7: case 12: case 14: case 15:
      return true;
    default:
      return false;
  }
}

void report(display_event& e, const obj_rec* o, const window_rec* w, int32_t marker, long number) {
  if (web_clients().empty()) return;
  std::string text;
  const long window = w ? w->window : e.window;
  httpd_send_command(e, o, window, marker, number, &text);
  if (text.empty()) return;
  if (o && places_object(e.code)) placed_objects().insert({int32_t(window), int32_t(number)});
  // A window drawn anew, laid out again or gone: the browsers' places of its
  // objects are old.
  if (!o && (e.code == 1 || e.code == 9 || e.code == 16)) forget_placed_objects(int32_t(window));
}

// The part of `owner` the drawing code noted, on the screen; `base` is
// where the owner lies. False when none is noted or the browsers cannot
// place it.
bool noted_part(const obj_rec* owner, const QeRect& base, bool placed, QeRect* part) {
  if (!owner || fragment_record().owner != owner) return false;
  const FragmentRecord f = fragment_record();
  forget_fragment(owner);
  if (f.w <= 0 || f.h <= 0 || !placed) return false;
  return intersect_rects(base, QeRect{base.x + f.x, base.y + base.h - f.y - f.h, f.w, f.h}, part);
}

void report_stack() {
  std::vector<window_rec>& stack = window_stack();
  for (size_t i = 1; i < stack.size(); ++i) {
    display_event e;
    e.code = 28;
    e.index = int16_t(i);
    report(e, nullptr, &stack[i], kNoObject, 0);
  }
}

// The parts (server coordinates) of the area event being reported, sent as
// tiles of one picture; empty for a plain area.
std::vector<QeRect>& area_tiles() {
  static std::vector<QeRect> tiles;
  return tiles;
}

// Takes the picture of the event's area; false when it was needed and not made.
bool take_picture(display_event& e, const QeRect& r, const obj_rec* o, const window_rec* w) {
  if (!needs_picture(e.code)) return true;
  if (r.w <= 0 || r.h <= 0) return false;
  if ((e.code == 37 || e.code == 38) && !area_tiles().empty()) {
    e.picture = int16_t(httpd_capture_tiles(area_tiles(), o ? o->typ : kPictureNoObject));
    return e.picture != 0;
  }
  CaptureArea a{e.code == 1 ? 18 : e.code == 39 ? 32 : 2, r.x, r.y, r.w, r.h};
  const uint32_t flags = e.code == 1 ? kPictureWindowList : 0;
  // The focused window's pictures go unmerged.
  const int saved = state_flag(kFlagWebNoRowMerge, w && w->focus_state == 1 ? 1 : 0);
  e.picture = int16_t(httpd_capture_area(a, o ? o->typ : kPictureNoObject, flags));
  state_flag(kFlagWebNoRowMerge, saved);
  return e.picture != 0;
}

// A user cursor goes with its picture and R: hot spot (y from the top) and size.
void take_cursor_picture(display_event& e, int32_t number) {
  std::vector<uint32_t> words;
  const CursorRecord* c = cursor_picture(number, words);
  if (!c || words.size() < size_t(c->width) * size_t(c->height)) return;
  // Bottom row first, as pictures are kept.
  std::vector<uint32_t> rows(words.size());
  for (int32_t y = 0; y < c->height; ++y)
    std::copy_n(words.begin() + ptrdiff_t(y) * c->width, c->width, rows.begin() + ptrdiff_t(c->height - 1 - y) * c->width);
  Picture p;
  p.pixels = reinterpret_cast<const uint8_t*>(rows.data());
  p.width = c->width;
  p.height = c->height;
  p.bytes_per_row = c->width * 4;
  // Whole: the browser uses it as the pointer's image as it comes.
  p.flags = kPictureNoMerge;
  const int saved = state_flag(kFlagCapturing, 1);
  const int32_t id = next_picture_id();
  if (write_picture(p, kPictureNoObject, id) > 0) {
    e.picture = int16_t(id);
    e.x = clamp16(c->hot_x);
    e.y = clamp16(c->height - c->hot_y - 1);
    e.w = clamp16(c->width);
    e.h = clamp16(c->height);
  }
  state_flag(kFlagCapturing, saved);
}

// Windows whose objects the browsers never get one by one: transparent
// copies and windows drawn through their own buffer.
bool window_sends_no_objects(const window_rec& w) {
  if (!w.tree || !_qe_addr_check(intptr_t(w.tree))) return false;
  return (w.tree->attr & kAttrTransparentWindow) == kAttrTransparentWindow || get_window_buffer_mode(w.tree) == 7;
}

// The browser shows a keyboard of its own.
bool soft_keyboard_window(const window_rec* w) { return w && w->task >= 0 && is_started_soft_keyboard(w->task); }

// A register's page that goes: each of its objects is removed.
void remove_register_page(const obj_rec* reg, intptr_t page) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(reg));
  if (!head) return;
  for (const obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->refer_to_obj == reg->name && o->refer_to_nr == page) (void)httpd_msg(reinterpret_cast<intptr_t>(o), 18, 0);
}

}  // namespace

bool object_region_on_screen(const obj_rec* o, const QeRect& region, QeRect* out) {
  const QeRect outer = obj_screen_rect(o);
  QeRect inner{0, 0, outer.w, outer.h};
  area_rec a{};
  if (calc_obj_work_area(o, &a, 0, 0) == 0 && area_present(a.rect[kAreaClient]))
    inner = {a.rect[kAreaClient].x - o->x, a.rect[kAreaClient].y - o->y, a.rect[kAreaClient].w, a.rect[kAreaClient].h};
  QeRect cut{};
  if (!intersect_rects(QeRect{0, 0, inner.w, inner.h}, region, &cut)) return false;
  // Server rows count upwards from the bottom.
  *out = {outer.x + inner.x + cut.x, outer.y + inner.y + inner.h - cut.y - cut.h, cut.w, cut.h};
  return true;
}

int httpd_msg_tiles(const obj_rec* o, int32_t code, const QeRect* regions, int32_t count) {
  if (!o || !regions || count < 1 || (code != 37 && code != 38)) return 0;
  std::vector<QeRect> parts;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    QeRect on{};
    if (!object_region_on_screen(o, regions[i], &on)) continue;
    parts.push_back(on);
    x0 = std::min(x0, regions[i].x), y0 = std::min(y0, regions[i].y);
    x1 = std::max(x1, regions[i].x + regions[i].w), y1 = std::max(y1, regions[i].y + regions[i].h);
  }
  if (parts.empty()) return 0;
  // One region goes as it is.
  if (parts.size() > 1) area_tiles() = std::move(parts);
  const QeRect bounds{x0, y0, x1 - x0, y1 - y0};
  const int r = httpd_msg(reinterpret_cast<intptr_t>(o), code, reinterpret_cast<intptr_t>(&bounds));
  area_tiles().clear();
  return r;
}

WebReportsHeld::WebReportsHeld(bool hold) : hold_(hold) {
  if (hold_) ++g_reports_held;
}

WebReportsHeld::~WebReportsHeld() {
  if (hold_) --g_reports_held;
}

FragmentRecord& fragment_record() {
  static FragmentRecord f;
  return f;
}

void note_fragment(const obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h) {
  fragment_record() = {o, x, y, w, h};
}

void forget_fragment(const obj_rec* o) {
  if (fragment_record().owner == o) fragment_record() = {};
}

void note_moving_object(const obj_rec* o) {
  if (!o) return;
  for (MovingObject& m : moving_objects())
    if (m.object == o) return;
  moving_objects().push_back({o, obj_screen_rect(o)});
}

void forget_moving_objects() { moving_objects().clear(); }

void forget_placed_objects(int32_t window) {
  auto& placed = placed_objects();
  if (window == -1) {
    placed.clear();
    return;
  }
  placed.erase(placed.lower_bound({window, INT32_MIN}), placed.upper_bound({window, INT32_MAX}));
}

bool object_placed(int32_t window, int32_t object) { return placed_objects().count({window, object}) != 0; }

int httpd_msg(intptr_t target, int32_t code, intptr_t argument) {
  const WebState& ws = web_state();
  if (!ws.adding_client && !ws.clients_present) return 0;
  if (sends_nothing(code)) return 0;
  // The greeting, pings and exits are no drawing: no drawing state holds them back.
  const bool protocol = code >= 41 && code <= 51 && code != 45 && code != 46;
  if (!protocol && quiet()) return 0;
  if (code != 1 && serving_states().form_drawing) return 0;
  if (server_state().draw_proto) {
    char line[80];
    std::snprintf(line, sizeof line, "\x0chttpd_msg(%d,0x%x,0x%x)", int(code), unsigned(target), unsigned(argument));
    write_server_proto(0, line);
  }
  display_event e;
  e.window = -1;
  e.code = int16_t(sent_code(code));
  e.argument = argument;
  e.from_resize = e.code == 9 && argument == kRefreshAfterResize;
  // A window number first: window ids may be as large as addresses.
  window_rec* w = nullptr;
  const obj_rec* o = nullptr;
  bool redirected = false;
  if (target >= INT32_MIN && target <= INT32_MAX) w = find_window_by_handle(int32_t(target));
  if (!w && code != 16 && std::llabs(static_cast<long long>(target)) > kPointerAbove) {
    o = reinterpret_cast<const obj_rec*>(target);
    // An open edit template's field is in no window: it shows in its owner,
    // which goes in its stead.
    if (const obj_rec* owner = _qe_addr_check(target) ? cell_editor_list(o) : nullptr) {
      if (code != 4 && code != 12 && code != 39) return 0;
      o = owner;
      e.code = code == 39 ? 39 : 12;
      redirected = true;
    }
    w = find_window_of_obj(o);
    if (!w) return 0;
    if (o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU) return 0;
    if (code == 12 && !obj_is_visible(o)) return 0;
    if (o->typ != QE_FIRSTOBJECT && ((o->attr & kAttrInvisible) || window_sends_no_objects(*w))) return 0;
    if (code == 18 && o->typ == QE_REGISTER) {
      remove_register_page(o, argument);
      return 0;
    }
    if (o->typ == QE_FIRSTOBJECT) o = nullptr;
    if (o && draws_object(e.code) && !moving_redraw_goes(o, e)) return 0;
  }
  if (soft_keyboard_window(w)) return 0;
  if (w) e.window = w->window;
  QeRect r_area{};
  switch (e.code) {
    case 28:
      report_stack();
      clear_picture();
      return 0;
    case 27:
      e.index = int16_t(target);
      take_cursor_picture(e, int32_t(target));
      report(e, nullptr, nullptr, kNoObject, 0);
      clear_picture();
      return 0;
    case 51:
      e.picture = int16_t(target);
      report(e, nullptr, nullptr, kNoObject, 0);
      return 0;
    case 29:
      report(e, nullptr, nullptr, kNoObject, 0);
      return 0;
    case 33:
      e.parent = -1;
      // The design cursor's size as it stands, before it is rebuilt.
      if (const CursorRecord* c = cursor_record(20)) e.w = clamp16(c->width), e.h = clamp16(c->height);
      report(e, nullptr, nullptr, kNoObject, -1);
      return 0;
    default:
      break;
  }
  if (e.code >= 41 && e.code <= 50 && e.code != 46) {
    report(e, nullptr, w, kNoObject, 0);
    return 0;
  }
  // A removed window's record is gone already: its number names it.
  if (!w && e.code == 16 && !o) {
    if (web_scroll().held_window == target) web_scroll().held_window = 0, web_scroll().held_object = nullptr;
    e.window = int32_t(target);
    report(e, nullptr, nullptr, kNoObject, 0);
    return 0;
  }
  if (!w) return 0;
  if ((e.code == 37 || e.code == 38) && !(o && argument && object_region_on_screen(o, *reinterpret_cast<const QeRect*>(argument), &r_area)))
    return 0;
  // A part that was redrawn alone goes alone. A part of the window itself
  // counts from the window's top left, where the browsers have it.
  QeRect part{};
  const QeRect base = o ? obj_screen_rect(o) : window_rect(*w);
  const obj_rec* owner = o ? o : w->tree && _qe_addr_check(intptr_t(w->tree)) ? w->tree : nullptr;
  const bool placed = !o || object_placed(w->window, o->name);
  if (e.code == 12 && o && noted_part(o, base, placed, &part)) {
    e.code = 39;
    e.template_owner = redirected;
    r_area = part;
  } else if (e.code == 39) {
    e.template_owner = redirected;
    // Another object's part or none noted: the whole object, placed on the screen.
    e.fragment_of_other = !noted_part(owner, base, placed, &part);
    r_area = e.fragment_of_other ? base : part;
  }
  QeRect r = e.code == 37 || e.code == 38 || e.code == 39 ? r_area : base;
  place(e, r);
  if (o && o->refer_to_obj > 0) e.parent = o->refer_to_obj;
  if (!take_picture(e, r, o, w)) return 0;
  if (e.code == 39 && !e.fragment_of_other) {
    e.x = clamp16(int64_t(part.x) - base.x);
    e.y = clamp16(int64_t(base.y) + base.h - part.y - part.h);
  }
  WebScroll& scroll = web_scroll();
  if (scroll.held_window == w->window) {
    const bool part = e.code == 39 && !e.fragment_of_other;
    const bool whole = o ? o == scroll.held_object && (e.code != 37 && e.code != 38 && !part) : e.code == 1 || e.code == 9 || e.code == 16;
    if (part && !scroll.on) {
      // The scrolled object's kept part moves in the browser before the part lands.
      const WebScroll saved = scroll;
      scroll.on = true;
      std::copy(std::begin(saved.held), std::end(saved.held), std::begin(scroll.kept));
      report(e, o, w, o ? 0 : kNoObject, o ? o->name : 0);
      scroll = saved;
      scroll.held_window = 0, scroll.held_object = nullptr;
      clear_picture();
      return 0;
    }
    if (whole) scroll.held_window = 0, scroll.held_object = nullptr;
  }
  report(e, o, w, o ? 0 : kNoObject, o ? o->name : 0);
  clear_picture();
  return 0;
}

}  // namespace qe
