// The geometry queries of clients: object and window rectangles, work areas
// of monitors and objects, the screen size, the pointer relative to a window,
// window ids and the window stack as 44-byte records.
#include "server/objects/geometry_queries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/core/window_queries.h"
#include "server/forms/window_records.h"
#include "server/objects/client_args.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/objects/trees.h"
#include "server/objects/value_queries.h"
#include "server/objects/window_areas.h"
#include "server/render/registers/register_layout.h"
#include "server/text/font_cache.h"
#include "server/text/caret.h"
#include "server/text/lists/list_model.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/win32/display_open.h"
#include "server/win32/window_placement.h"
#include "server/win32/standin_win32.h"

namespace qe {
namespace {

constexpr int32_t kNullOutError = 0x0712D001;
constexpr int32_t kUnknownWindowError = 0x07134C06;
constexpr int32_t kObjCursorTypeError = 0x070C6202;
constexpr int32_t kMinimisedResult = -19;
constexpr int32_t kAreaResult = -29;
constexpr size_t kStackRecordBytes = 44;
constexpr int kTaskWindows = 50;
constexpr int32_t kListContentBit = 0x40000000;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

bool valid(const obj_rec* rec) { return rec && _qe_addr_check(reinterpret_cast<intptr_t>(rec)); }

// Writes the four words through the client's addresses; an id gets nothing.
bool reply_rect(const Call& c, const int32_t* outs, const QeRect& r) {
  const int32_t values[4] = {r.x, r.y, r.w, r.h};
  for (int k = 0; k < 4; ++k)
    if (_qe_addr_check(outs[k]) && !c.reply(outs[k], values[k])) return false;
  return true;
}

// The two line-distance words of a list or an element object; null for
// other objects or a missing record.
const int32_t* line_distances(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (o->typ == QE_L_BOX)
    return o->structur >= 0 && o->structur < g.list_count && g.lists ? g.lists[o->structur].line_distance : nullptr;
  if (o->typ == QE_I_BOX) {
    int32_t n = 0;
    const ltext_rec* t = ltext_table(&n);
    return t && o->structur >= 0 && o->structur < n ? t[o->structur].line_distance : nullptr;
  }
  return nullptr;
}

// The line height of the object's font; the current font is kept.
int32_t font_line_height(const obj_rec* o) {
  const FontState before = font_state();
  (void)select_obj_font(o, -1, -1);
  const FontState& f = font_state();
  const int32_t height = f.line_height > 0 ? f.line_height : f.height;
  restore_font_state(before);
  return height;
}

// Four words that no call ever changes (id -82).
const QeRect& unchanging_size() {
  static const QeRect r{-1, -1, -1, -1};
  return r;
}

// A monitor's rectangle with the bottom-up y of the server.
QeRect bottom_up(const platform::Rect& r) {
  return {r.left, screen_state().height_1 - r.bottom + 1, int32_t(r.width()), int32_t(r.height())};
}

int32_t packed(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xFFFF)); }

// The size rules of a window record (get_size_of).
int32_t window_size(const window_rec& w, QeRect* out) {
  if (w.focus_state == 2) {
    *out = {w.normal_x, w.normal_y, w.normal_w, w.normal_h};
    return kMinimisedResult;
  }
  if (valid(w.tree) && ((w.tree->attr & 0x40) || obj_if_shown(w.tree))) return get_window_placement(w, out);
  // The rectangle the area calculation was given, else the record's own.
  const auto* areas = static_cast<const area_rec*>(w.area_record);
  *out = areas ? areas->rect[kAreaObject] : QeRect{w.x, w.y, w.w, w.h};
  return kAreaResult;
}

const window_rec* window_by_handle_from_bottom(int32_t handle) {
  for (const window_rec& w : window_stack())
    if (w.window == handle) return &w;
  return nullptr;
}

int32_t monitor_area(int32_t first, int32_t index, int32_t* position, int32_t* size) {
  update_screen_geometry();
  const ScreenState& st = screen_state();
  const std::vector<platform::Rect>& list = first == -1 ? st.work_areas : st.monitors;
  if (list.empty()) {
    const ServerRect& d = st.desktop_rect;
    *position = packed(d.x, d.y);
    *size = packed(d.w, d.h);
    return 1;
  }
  const int32_t count = int32_t(list.size());
  if (index >= 0 && index < count) {
    const QeRect r = bottom_up(list[size_t(index)]);
    *position = packed(r.x, r.y);
    *size = packed(r.w, r.h);
    return index;
  }
  platform::Rect all = list[0];
  for (const platform::Rect& m : list) {
    all.left = std::min(all.left, m.left);
    all.top = std::min(all.top, m.top);
    all.right = std::max(all.right, m.right);
    all.bottom = std::max(all.bottom, m.bottom);
  }
  const QeRect r = bottom_up(all);
  *position = packed(r.x, r.y);
  *size = packed(r.w, r.h);
  return count;
}

int32_t object_area(int32_t tree, int32_t object, int32_t* position, int32_t* size) {
  // Negative numbers (the window record -1, buttons such as -3) carry no
  // content mark: masking would turn them into numbers no object has.
  const bool content = object >= 0 && (object & kListContentBit);
  const obj_rec* r = find_obj(tree, content ? object & ~kListContentBit : object);
  if (!r) return -1;
  if (r->typ == QE_REGISTER) {
    QeRect page;
    layout_register(r, &page);
    *position = packed(page.x, page.y);
    *size = packed(page.w, page.h);
    return 0;
  }
  if (r->typ == QE_L_BOX && content) {
    *position = packed(r->h_pos, r->v_pos);
    *size = packed(r->width, r->height);
    return 0;
  }
  const DrawingState saved = drawing_state();
  area_rec areas;
  const int32_t result = r->typ == QE_FIRSTOBJECT ? calc_obj_work_area(r, &areas, 0, 0)
                                                  : calc_obj_work_area(r, &areas, -1, -1);
  drawing_state() = saved;
  if (result < 0) return -1;
  const QeRect& inner = areas.rect[kAreaClient];
  *position = packed(inner.x, inner.y);
  *size = packed(inner.w, inner.h);
  return 0;
}

// Bytes from a client address to the end of the task's argument area; 0 outside it.
size_t argument_room(const Call& c, int32_t address) {
  const ServerArea& a = server_area();
  const char* args = a.arguments(c.task);
  if (!args) return 0;
  const int64_t from = QE_PSEUDO_BASE + int64_t(args - a.base()), end = from + a.data_size();
  return address >= from && address < end ? size_t(end - address) : 0;
}

bool holds(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The image pixel under the pointer of an icon (32 x 32) or a bitmap, rows
// counted from the top; false outside the image.
bool image_pixel(obj_rec* r, const PointerPosition& p, int32_t* column, int32_t* row) {
  const double zx = get_obj_zoom_x(r), zy = get_obj_zoom_y(r);
  QeRect area = obj_screen_rect(r);
  int32_t first_column = 0, first_row = 0;
  if (r->typ == QE_BITMAP) {
    area_rec areas;
    if (calc_obj_work_area(r, &areas, -1, -1) >= 0) area = areas.rect[kAreaClient];
    first_column = int32_t(r->h_pos * r->h_step / zx);
    // The upper bytes of v_pos are the zoom bytes: the scroll position is its low half.
    first_row = int32_t((r->v_pos & 0xFFFF) * r->v_step / zy);
  }
  if (!holds(area, p.x, p.y)) return false;
  *column = first_column + int32_t((p.x - area.x) / zx);
  *row = first_row + int32_t((area.y + area.h - 1 - p.y) / zy);
  return r->typ != QE_ICON || (*column < 32 && *row < 32);
}

// The line (a model line for a sorted or tree list) and the column under the
// pointer of a text list; false off its lines.
bool list_cell(obj_rec* r, const PointerPosition& p, int32_t* column, int32_t* row) {
  const list_rec* l = text_list_of(r);
  area_rec areas;
  if (!l || calc_obj_work_area(r, &areas, -1, -1) < 0) return false;
  const QeRect area = areas.rect[kAreaClient];
  list_column* layout = list_column_layout(r, area);
  int32_t line = -1, col = -1;
  const bool inside = list_hit_test(layout, p.x, p.y, &line, &col, r, area) != 0;
  checked_free(layout);
  if (!inside || line < 0 || line >= l->line_count || col < 0) return false;
  *row = list_row_line(l, line);
  *column = col;
  return true;
}

// Word 4 of a window-stack record.
int32_t state_word(const window_rec& w) {
  if (w.focus_state == 2) return 2;
  if (!valid(w.tree)) return w.icon_kind + (w.window == exclusive_window() ? 0x10000 : 0);
  int32_t s;
  // The window kind: 2 dialogue, 4 the second special kind; 0 and -1 a normal window.
  if (w.tree->structur > 0) {
    s = 1;
  } else {
    s = (w.tree->attr & 0x40) ? 0x4000 : 0;
    if (w.flags & kWindowCycling) s += 0x1000;
    if (w.flags & kWindowAttached) s += 0x20000;
  }
  if (w.focus_state == 1) s += 0x2000;
  return s;
}

// Word 7: the handle before this one in its task's window list.
int32_t preceding_window(const window_rec& w) {
  if ((w.flags & kWindowAttached) && w.parent) return w.parent;
  platform::WindowId list[kTaskWindows];
  const int32_t n = get_task_windows(w.window, list, kTaskWindows);
  for (int32_t i = 1; i < n; ++i)
    if (int32_t(list[i]) == w.window) return find_window_by_handle(int32_t(list[i - 1])) ? int32_t(list[i - 1]) : 0;
  return 0;
}

void stack_record(const window_rec& w, int32_t* out) {
  std::fill(out, out + 11, 0);
  QeRect place;
  get_window_placement(w, &place);
  out[0] = place.x;
  out[1] = place.y;
  out[2] = place.w;
  out[3] = place.h;
  out[4] = state_word(w);
  const bool tree = valid(w.tree);
  out[5] = tree ? w.tree->name : w.window;
  out[6] = w.window;
  out[7] = preceding_window(w);
  out[8] = tree ? w.task : -1;
  out[9] = w.resource;
  out[10] = w.active_input ? w.active_input->name : 0;
}

}  // namespace

int32_t get_clip_state(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  const DrawingState& d = drawing_state();
  if (x) *x = d.clip.x;
  if (y) *y = d.clip.y;
  if (w) *w = d.clip.w;
  if (h) *h = d.clip.h;
  return d.clip_on;
}

int32_t get_clip_rect(QeRect* out) {
  if (out) *out = drawing_state().clip;
  return drawing_state().clip_on;
}

int32_t get_draw_origin(int32_t* x, int32_t* y) {
  if (x) *x = drawing_state().origin_x;
  if (y) *y = drawing_state().origin_y;
  return 0;
}

int32_t obj_line_height(const obj_rec* object, int32_t* half) {
  if (!object) {
    if (half) *half = 0;
    return 0;
  }
  int32_t spacing = 2;
  if (object->typ == QE_L_BOX)
    if (const int32_t* d = line_distances(object)) spacing = std::max(spacing, d[1]);
  if (half) *half = spacing / 2 + ((spacing & 1) && object->event_mode == 3 ? 1 : 0);
  return font_line_height(object) + spacing;
}

int32_t obj_cursor_values(obj_rec* r, int32_t values[5]) {
  const PointerPosition p = pointer_position();
  std::fill(values, values + 5, 0);
  if (!holds(obj_screen_rect(r), p.x, p.y)) return 0;
  const uint32_t buttons = pointer_button_word();
  values[2] = buttons & 1, values[3] = (buttons >> 1) & 1, values[4] = (buttons >> 2) & 1;
  int32_t result = 0;
  if (r->typ == QE_G_BOX && gbox_cursor_cell(r, p.x, p.y, &values[0], &values[1])) result = 1;
  if ((r->typ == QE_BITMAP || r->typ == QE_ICON) && image_pixel(r, p, &values[0], &values[1])) result = 1;
  if (r->typ == QE_L_BOX && list_cell(r, p, &values[0], &values[1])) result = 1;
  if (!result) std::fill(values, values + 5, 0);
  return result;
}

void get_obj_cursor(obj_rec* object) {
  if (!object) return;
  int32_t values[5];
  (void)obj_cursor_values(object, values);
  EventPosition& ep = event_position();
  ep.x1 = values[0], ep.y1 = values[1];
}

namespace handlers {

int32_t get_screen_size(Call& call) {
  const ScreenState& d = screen_state();
  const int32_t values[2] = {d.width_1 + 1, d.height_1 + 1};
  for (int k = 0; k < 2; ++k) {
    if (!_qe_addr_check(call.arg[k])) continue;
    if (!call.reply(call.arg[k], values[k])) return fail_request(kWrongAddress, __LINE__);
  }
  return d.bits;
}

int32_t get_obj_size(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  QeRect out;
  if (r->typ == QE_FIRSTOBJECT) {
    area_rec areas;
    calc_obj_work_area(r, &areas, 0, 0);
    out = areas.rect[kAreaObject];
  } else {
    Object d;
    describe_object(r, &d);
    out = {d.x, d.y, d.width, d.height};
  }
  if (!reply_rect(c, &c.arg[2], out)) return fail_request(kWrongAddress, __LINE__);
  return 0;
}

int32_t get_size_of(Call& c) {
  const int32_t id = c.arg[0];
  for (int k = 1; k <= 4; ++k)
    if (!_qe_addr_check(c.arg[k])) return fail(kNullOutError);
  QeRect out{0, 0, 0, 0};
  int32_t result = 0;
  const window_rec* w = nullptr;
  if (id == -100) {
    out = {0, 0, 0, 0};
  } else if (id == -82) {
    out = unchanging_size();
  } else if (id == -81) {
    const QeRect& caret = caret_record().rect;
    out = {caret.x + drawing_state().origin_x, caret.y + drawing_state().origin_y, caret.w, caret.h};
    result = caret_is_shown() ? 1 : 0;
  } else if (id <= -101 && id >= -999) {
    w = window_by_handle_from_bottom(id);
    if (!w) return fail(kUnknownWindowError);
  } else if (id == -1) {
    if (window_stack().empty()) return -1;
    w = &window_stack().back();
  } else if (id >= 0) {
    for (const window_rec& r : window_stack())
      if (r.window == id || (valid(r.tree) && r.tree->name == id && r.resource == current_rsc())) {
        w = &r;
        break;
      }
    if (!w) {
      const obj_rec* o = find_obj(-1, id);
      if (!o) return -1;
      out = {o->x, o->y, o->width, o->height};
    }
  } else {
    return -1;
  }
  if (w) result = window_size(*w, &out);
  if (!reply_rect(c, &c.arg[1], out)) return fail_request(kWrongAddress, __LINE__);
  return result;
}

int32_t get_work_area(Call& c) {
  int32_t position = 0, size = 0;
  const int32_t result = c.arg[0] == -1 || c.arg[0] == -2 ? monitor_area(c.arg[0], c.arg[1], &position, &size)
                                                          : object_area(c.arg[0], c.arg[1], &position, &size);
  if (result < 0) return result;
  for (auto [out, value] : {std::pair{c.arg[2], position}, {c.arg[3], size}})
    if (_qe_addr_check(out) && !c.reply(out, value)) return fail_request(kWrongAddress, __LINE__);
  return result;
}

int32_t get_cursor(Call& c) {
  const auto& stack = window_stack();
  const int32_t served = current_task();
  int32_t values[3] = {-1, -1, -1};
  int32_t result = 0;
  for (size_t i = stack.size(); i-- > 1;) {
    if (stack[i].task != served) continue;
    const obj_rec* tree = stack[i].tree;
    if (valid(tree)) {
      const PointerPosition p = pointer_position();
      values[0] = p.x - tree->x;
      values[1] = p.y - tree->y - tree->height;
      values[2] = int32_t(pointer_button_word());
      result = 1;
    }
    break;
  }
  for (int k = 0; k < 3; ++k)
    if (_qe_addr_check(c.arg[k]) && !c.reply(c.arg[k], values[k])) return fail_request(kWrongAddress, __LINE__);
  return result;
}

int32_t get_obj_cursor(Call& c) {
  obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ != QE_G_BOX && r->typ != QE_BITMAP && r->typ != QE_ICON && r->typ != QE_L_BOX)
    return fail(kObjCursorTypeError);
  int32_t values[5];
  const int32_t result = obj_cursor_values(r, values);
  for (int k = 0; k < 5; ++k)
    if (_qe_addr_check(c.arg[2 + k]) && !c.reply(c.arg[2 + k], values[k])) return fail_request(kWrongAddress, __LINE__);
  return result;
}

int32_t get_line_distance(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  // Objects without line distances answer 0 in both: the library copies the
  // two slots back after every answer, and untouched they hold their own
  // addresses.
  const int32_t* d = line_distances(r);
  const int32_t values[2] = {d ? d[0] : 0, d ? d[1] : 0};
  for (int k = 0; k < 2; ++k)
    if (_qe_addr_check(c.arg[2 + k]) && !c.reply(c.arg[2 + k], values[k])) return fail_request(kWrongAddress, __LINE__);
  return r->typ == QE_L_BOX ? values[1] + font_line_height(r) : 0;
}

int32_t get_window_id(Call& c) {
  const int32_t pid = c.arg[0], resource = c.arg[1] == -1 ? current_rsc() : c.arg[1], tree = c.arg[2];
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;) {
    const window_rec& w = stack[i];
    const task_entry* e = server_area().entry(w.task);
    if (!e || ((e->pid ^ pid) & 0xFFFFFF) != 0 || w.resource != resource) continue;
    if (valid(w.tree) && w.tree->name == tree) return w.window;
  }
  return 0;
}

int32_t get_window_stack(Call& c) {
  const int32_t max = c.arg[1];
  if (max < 1) return 0;
  // Only what fits into the task's own argument area is written.
  const size_t room = argument_room(c, c.arg[0]) / kStackRecordBytes;
  const auto& stack = window_stack();
  const size_t n = std::min({size_t(max), stack.size(), room});
  auto* out = static_cast<uint8_t*>(c.resolve(c.arg[0], n * kStackRecordBytes));
  if (!out) return n == 0 ? 0 : fail_request(kWrongAddress, __LINE__);
  for (size_t i = 0; i < n; ++i) {
    int32_t record[11];
    stack_record(stack[i], record);
    std::memcpy(out + i * kStackRecordBytes, record, kStackRecordBytes);
  }
  return int32_t(n);
}

}  // namespace handlers
}  // namespace qe
