#include "server/core/pointer_hover.h"
#include "server/forms/focus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "server/core/focus_rules.h"
#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/standin_focus.h"
#include "server/render/fields/edit_field_draw.h"
#include "server/render/fields/value_objects.h"
#include "server/render/icons/icon_lists.h"
#include "server/text/caret.h"
#include "server/text/lists/list_draw.h"
#include "server/text/edit/edit_fields.h"
#include "server/win32/keyboard.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_ops.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/trees.h"
#include "server/render/object_colors.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
#include "server/render/draw_background.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/frames.h"
#include "server/vector/surface.h"
#include "server/win32/gdi_objects.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"
#include "server/render/standin_object_draw.h"
#include "server/render/registers/register_layout.h"
#include "server/web/web_display.h"
#include "server/win32/draw_targets.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr uint32_t kFocus = 0x400, kFocusLost = 0x200, kDefaultMark = 0x1000000;
constexpr uint32_t kMayFocus = 0x1, kDefaultButton = 0x4, kScrollable = 0x1000, kIconListMode = 0x80;
constexpr uint32_t kListNoRedraw = 0x400000;
constexpr int32_t kMargin = 8, kSnap = 32;
constexpr uint8_t kSpinFresh = 0x80;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

obj_rec* numbered(obj_rec* head, int32_t number) {
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->name == number) return o;
  return nullptr;
}

void trace_focus(obj_rec* obj) {
  char line[64];
  std::snprintf(line, sizeof line, "SetActiveInputObject(%d,%d)", int(tree_head(obj)->name), int(obj->name));
  write_protocol_line(line);
}

QeRect client_of(const window_rec& w) {
  const auto* a = static_cast<const area_rec*>(w.area_record);
  return a ? a->rect[kAreaClient] : QeRect{w.x, w.y, w.w, w.h};
}

QeRect on_window(const window_rec& w, int32_t x, int32_t y, int32_t width, int32_t height) {
  const QeRect c = client_of(w);
  return {c.x + x, c.y + c.h + y, width, height};
}

int32_t snapped(int32_t v) { return v < kSnap ? 0 : v; }

// An object outside its register's page is scrolled into it.
void scroll_into_view(const window_rec& w, obj_rec* obj) {
  if (obj->refer_to_obj == -1) return;
  obj_rec* box = numbered(w.tree, obj->refer_to_obj);
  if (!box || !(box->handle & kScrollable)) return;
  QeRect page{};
  layout_register(box, &page);
  const QeRect view = on_window(w, page.x, page.y, page.w, page.h);
  const QeRect r = on_window(w, obj->x, obj->y, obj->width, obj->height);
  if (rects_overlap(view, r) == 2) return;
  if (box->v_length) {
    int32_t v = box->v_pos;
    if (r.y < view.y) v = box->v_pos + (view.y - r.y) + kMargin;
    else if (r.y + r.h > view.y + view.h) v = snapped(box->v_pos - ((r.y + r.h) - (view.y + view.h)) - kMargin);
    (void)ScrollWindow(0, nullptr, box, v, box->h_pos);
  }
  if (box->h_length) {
    int32_t h = box->h_pos;
    if (r.x < view.x) h = snapped(box->h_pos + r.x - view.x - kMargin);
    else if (r.x + r.w > view.x + view.w) h = box->h_pos + (r.x + r.w) - (view.x + view.w) + kMargin;
    (void)ScrollWindow(0, nullptr, box, box->v_pos, h);
  }
}

bool types_field(int16_t t) { return t == QE_ETEXT || t == QE_L_BOX || t == QE_COMBO_BOX; }

// The checks and hand-over before a focus is given: false when nothing is to be done.
bool take_over(window_rec& w, obj_rec* obj, int32_t raw_mode) {
  if (obj == focus_pending_object()) return false;
  scroll_into_view(w, obj);
  if (!obj_is_visible(obj) || !window_is_active(&w)) return false;
  obj_rec* other = w.active_input;
  const obj_rec* owner = obj->refer_to_obj != -1 ? numbered(w.tree, obj->refer_to_obj) : nullptr;
  if (other && other != obj && other != owner) {
    if (types_field(other->typ) && is_keyboard_task(w.task)) return false;
    (void)SetActiveInputObject(other, 0 | (raw_mode & 0x100));
    edit_field_record().sel_start = edit_field_record().sel_end = -1;
  } else if ((!other || other == obj) && (obj->handle & kFocus)) {
    return false;
  }
  w.active_input = obj;
  obj->handle |= kFocus;
  focus_object_id() = (w.resource & 0xff) << 24 | (w.tree->name & 0xff) << 16 | (obj->name & 0xffff);
  return true;
}

void set_focus_bit(obj_rec* obj, int32_t mode) {
  if (mode == 1) obj->handle |= kFocus;
  else obj->handle &= ~kFocus;
}

void drop_input(window_rec& w, const obj_rec* obj) {
  if (w.active_input == obj) w.active_input = nullptr;
}

int32_t redraw_list(window_rec& w, obj_rec* obj, int32_t mode) {
  if (mode == 1 && (obj->elements & 0x20)) return 0;
  set_focus_bit(obj, mode);
  if (obj->event_mode == 0) {
    _obj_draw(obj);
    return 0;
  }
  const uint32_t state = obj->handle & ~kFocus;
  obj->handle &= ~kListNoRedraw;
  if (mode == 1) {
    (void)TextListEventProc(obj, 0);
  } else {
    cursor_blink(nullptr, kCaretStop);
    _obj_draw(obj);
    cursor_blink(nullptr, kCaretStop);
    drop_input(w, obj);
  }
  obj->handle = state | (obj->handle & kFocus);
  return obj->event_mode == 3 ? 1 : 0;
}

// Whether the caret stands on a place the field's class string marks for
// the input method.
bool wants_input_method(const obj_rec* obj) {
  if (obj->typ == QE_SPIN_CONTROL || (obj->attr & kFocus)) return false;
  const char16_t* mask = etext_class_mask(obj);
  if (!mask || obj->h_pos < 0 || size_t(obj->h_pos) >= wlen(mask)) return false;
  return mask[obj->h_pos] == u'X' || mask[obj->h_pos] == u'x';
}

bool pointer_inside(const window_rec& w, const obj_rec* obj) {
  const QeRect r = on_window(w, obj->x, obj->y, obj->width, obj->height);
  const PointerPosition& p = pointer_position();
  return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

int32_t redraw_field(window_rec& w, obj_rec* obj, int32_t mode) {
  if (mode == 1) {
    EditFieldRecord& f = edit_field_record();
    if (obj->typ == QE_SPIN_CONTROL && f.sel_start == -1 && f.sel_end == -1) obj->stat |= kSpinFresh;
    draw_edit_field(obj);
    const bool pressed_inside = (pointer_button_word() & 1) && !test_state_flag(267) &&
                                obj->typ != QE_SPIN_CONTROL && pointer_inside(w, obj);
    if (pressed_inside) draw_edit_field(obj);
    else etext_commit(obj, 0);
    return wants_input_method(obj) ? 1 : 0;
  }
  if (obj->stat & kSpinFresh) etext_hide_caret(obj);
  cursor_blink(nullptr, kCaretStop);
  obj->handle &= ~kFocus;
  drop_input(w, obj);
  _obj_draw(obj);
  return 0;
}

void redraw_button(window_rec& w, obj_rec* obj, int32_t mode, bool no_default) {
  if (!obj_type_no_input(obj)) return;
  if (no_default) obj->handle |= kDefaultMark;
  if ((obj->stat & 2) && obj->typ != QE_SWITCH) (void)object_label_color(obj);
  (void)object_frame_style(obj, nullptr);
  error_word = -1;
  if (mode == 1) {
    obj->handle |= kFocus;
    _obj_draw(obj);
    return;
  }
  obj->handle = (obj->handle | kFocusLost) & ~kDefaultMark;
  if (obj->color == 254) {  // see-through: what lies below shows again
    obj->handle &= ~(kFocus | kFocusLost);
    drop_input(w, obj);
    (void)DrawBackground(obj, kBackgroundArea);
  }
  _obj_draw(obj);
}

// The redraw of the focus look by type; whether the input method goes on.
int32_t redraw_by_type(window_rec& w, obj_rec* obj, int32_t mode, bool no_default) {
  if (window_mode_bit4(w.tree) && obj->typ != QE_ETEXT) {
    set_focus_bit(obj, mode);
    if (mode == 0) w.active_input = nullptr;
    _obj_draw(obj);
    return 0;
  }
  if (obj->refer_to_obj != -1) (void)clip_to_object(obj);
  switch (obj->typ) {
    case QE_L_BOX:
      return redraw_list(w, obj, mode);
    case QE_P_BOX:
    case QE_SELECTION_BOX:
    case QE_COMBO_BOX:
      set_focus_bit(obj, mode);
      draw_active_input(obj, mode);
      (void)httpd_msg(reinterpret_cast<intptr_t>(obj), 12, 0);
      if (obj->typ != QE_COMBO_BOX) return 0;
      return redraw_field(w, obj, mode);
    case QE_ETEXT:
    case QE_SPIN_CONTROL:
      return redraw_field(w, obj, mode);
    case QE_G_BOX:
      return 0;
    case QE_SLIDER_BOX:
      set_focus_bit(obj, mode);
      if (mode == 0) drop_input(w, obj);
      draw_active_input(obj, mode == 1 ? 1 : 2);
      (void)httpd_msg(reinterpret_cast<intptr_t>(obj), 12, 0);
      return 0;
    case QE_I_BOX:
      set_focus_bit(obj, mode);
      if (obj->handle & kIconListMode) (void)draw_icon_list(obj, nullptr, nullptr, kIconDrawSelected, 0);
      else (void)icon_list_scroll_current(obj, 0);
      return 0;
    case QE_REGISTER:
      obj->handle |= mode == 1 ? kFocus : kFocusLost;
      draw_register(obj, 2, obj->color);
      return 0;
    default:
      redraw_button(w, obj, mode, no_default);
      return 0;
  }
}

bool has_default_button(const obj_rec* head) {
  for (const obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o)
    if (o->handle & kDefaultButton) return true;
  return false;
}

void redraw(window_rec& w, obj_rec* obj, int32_t mode, bool no_default) {
  const int32_t flag51 = test_state_flag(51);
  set_state_flag(51);
  std::vector<uint8_t> kept;  // the redraw leaves the records' flag bytes as they were
  for (const obj_rec* o = w.tree; o->typ != QE_END_OF_TREE; ++o) kept.push_back(o->flag_a);
  obj_rec* head = w.tree;
  const int32_t window = w.window;
  const int32_t ime = redraw_by_type(w, obj, mode, no_default);
  enable_window_ime(window, ime);
  if (!flag51) clear_state_flag(51);
  size_t i = 0;
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE && i < kept.size(); ++o) o->flag_a = kept[i++];
}

}  // namespace

obj_rec*& focus_pending_object() {
  static obj_rec* o = nullptr;
  return o;
}
int32_t& focus_object_id() {
  static int32_t id = 0;
  return id;
}

int32_t SetActiveInputObject(obj_rec* obj, int32_t raw_mode) {
  const int32_t mode = raw_mode & ~0x100;
  if (drawing_state().clip_limit_on && !drawing_to_shadow()) return 0;
  if (!valid(obj) || obj->typ == QE_FIRSTOBJECT) return 0;
  if (mode == 1 && !(obj->handle & kMayFocus) && !obj->elements) return 0;
  if (test_state_flag(147) || test_state_flag(174)) return 0;
  window_rec* w = find_window_of_obj(obj);
  if (!w || !valid(w->tree)) return 0;
  const int32_t window = w->window;
  if (mode == 1 && !take_over(*w, obj, raw_mode)) return 0;
  if (mode == 0 && test_state_flag(kFlagModalOpen) && !(w->flags & kWindowNoRefocus)) return 0;
  if (!test_state_flag(168)) edit_field_record().sel_start = edit_field_record().sel_end = -1;
  w = find_window_by_handle(window);  // the hand-over may have moved records
  if (!w) return 0;
  const RscScope scope;
  draw_env* env = alloc_env();
  drawing_state().target_window_index = int32_t(w - window_stack().data());
  make_resource_current(w->resource);
  (void)object_color(obj);
  const bool no_default = mode == 1 && !has_default_button(w->tree);
  (void)select_window_area(obj, 0);
  (void)select_obj_font(obj, -1, -1);
  if (mode == 1) focus_pending_object() = obj;
  focus_busy() = 1;
  if (visible_window_index(obj) != -1 && obj_is_visible(obj)) redraw(*w, obj, mode, no_default);
  if (mode == 0) obj->handle &= ~(kFocus | kFocusLost | (obj_type_no_input(obj) ? kDefaultMark : 0));
  if (obj->handle & kFocus) trace_focus(obj);
  if (mouse_over_object() == obj && !test_state_flag(kFlagTopWindowKept)) forget_mouse_over();
  process_hover();
  if (mode == 1) focus_pending_object() = nullptr;
  free_env(env);
  focus_busy() = 0;
  return 0;
}

}  // namespace qe

namespace qe {
namespace {

constexpr int32_t kMarkedMode = 1, kUnmarkedMode = 2;

list_rec* list_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  return o->structur >= 0 && o->structur < g.list_count ? &g.lists[o->structur] : nullptr;
}

bool bit_set(const uint8_t* bits, int32_t n) { return bits && n >= 0 && (bits[n / 8] >> (n % 8) & 1); }

bool marked(const obj_rec* o, int32_t element) {
  if (o->typ == QE_I_BOX) return false;  // icon lists keep no mark set of their own yet
  const list_rec* l = list_of(o);
  if (!l || element < 0 || element >= l->line_count) return false;
  if (o->event_mode == 1) return element == l->current;
  return bit_set(l->marks, element);
}

obj_rec* focus_object(obj_rec* head, int32_t id) {
  if (id == -1) return head;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if ((o->typ == QE_I_BOX || o->typ == QE_L_BOX) && o->name == id && obj_is_selectable(o)) return o;
  return head;
}

void draw_element(obj_rec* o, int32_t element, int32_t mode) {
  if (o->typ == QE_I_BOX) {
    if (mode == kMarkedMode && (o->handle & 0x80)) return;
    const int32_t state = mode == kMarkedMode ? kIconItemSelected : mode == kUnmarkedMode ? kIconItemNormal : kIconItemCurrent;
    draw_icon_list_item(o, element, -1, state);
    return;
  }
  if (o->typ != QE_L_BOX || o->event_mode >= 3) return;
  const list_rec* l = list_of(o);
  if (!l || element < 0 || element >= l->line_count) return;
  (void)list_redraw_line(o, {}, element, 0, mode == kMarkedMode ? kRowSelected : 0);
}

}  // namespace

void set_object_focus(window_rec* w, int32_t id, int32_t element, int32_t mode) {
  if (!w || !valid(w->tree)) return;
  if (visible_window_index(w->tree) == -1 && obj_is_visible(w->tree)) return;
  auto* areas = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (!areas) return;
  draw_env* env = alloc_env();
  const int32_t task = current_task(), resource = current_rsc();
  set_current_task(w->task);
  drawing_state().target_window_index = int32_t(w - window_stack().data());
  make_resource_current(w->resource);
  (void)select_window_area(w->tree, 0);
  obj_rec* o = focus_object(w->tree, id);
  const uint8_t colour = o->color;
  if (mode == 2 && test_state_flag(61)) mode = 1;
  (void)select_obj_font(o, -1, -1);
  if (mode == 0 && marked(o, element)) mode = kMarkedMode;
  if (mode != 0 && mode != kMarkedMode) mode = kUnmarkedMode;
  draw_element(o, element, mode);
  o->color = colour;
  set_current_task(task);
  make_resource_current(resource);
  free_env(env);
  mem_free(areas);
}

DrawnFrameStyles& drawn_frame_styles() {
  static DrawnFrameStyles styles;
  return styles;
}

namespace {

int32_t contrasting(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  const int r = int(e >> 16 & 0xff), g = int(e >> 8 & 0xff), b = int(e & 0xff);
  return (r + g + b) / 3 >= 128 ? find_palette_rgb(r / 2, g / 2, b / 2, 0) : 32;
}

// The design's focus inset, which an inset of 0 takes.
constexpr int32_t kDesignFocusInset = 1;

QeRect inside_frame(QeRect r, const frame_style& frame, int32_t frame_kind, int32_t flags) {
  int32_t inset = frame_kind == 1 ? 2 : frame.width;
  if ((flags & 0x1000004) && frame_kind < 4) ++inset;
  if (frame_kind == 4 && frame.width <= 3) inset = (flags & 0x10) ? 1 : 3;
  if (button_design().flat) inset = 0;
  if (inset == 0) inset = kDesignFocusInset;
  return {r.x + inset, r.y + inset, r.w - 2 * inset + 1, r.h - 2 * inset + 1};
}

// The drawing mode of the server and of the software surface drawn into,
// pixel list meanwhile; both put back when it goes.
class RecordingMode {
 public:
  RecordingMode() : server_(server_draw_mode), target_(target()), target_mode_(target_ ? target_->draw_mode : 0) {
    (void)set_draw_mode(kModePixelList);
    if (target_) target_->draw_mode = kModePixelList;
  }
  ~RecordingMode() {
    (void)set_draw_mode(server_);
    if (target_) target_->draw_mode = target_mode_;
  }
  RecordingMode(const RecordingMode&) = delete;
  RecordingMode& operator=(const RecordingMode&) = delete;

 private:
  static display_rec* target() { return vector_target ? vector_target : cur_shadow_display; }
  int16_t server_;
  display_rec* target_;
  int16_t target_mode_;
};

// The points the outlines of the marking record, in the order they come,
// the pixel list the caller had put back afterwards. Each outline lies one
// pixel further in; a frame style of 3 or more draws rounded outlines. Only
// the places count: the points are plotted in the focus colour later.
std::vector<FocusPoint> record_outlines(const QeRect& r, int32_t outlines, int32_t style) {
  const PixelList previous = pixel_list;
  pixel_list = PixelList{};
  {
    const RecordingMode recording;
    for (int32_t k = 0; k < outlines; ++k) {
      const QeRect o{r.x + k, r.y + k, r.w - 2 * k, r.h - 2 * k};
      if (o.w < 1 || o.h < 1) break;
      if (style >= 3)
        draw_frame(o.x, o.y, o.w, o.h, uint32_t(style), 0, 0);
      else
        draw_rect(o.x, o.y, o.w, o.h, -1);
    }
  }
  std::vector<FocusPoint> points;
  for (int32_t i = 0; pixel_list.entries && i < pixel_list.count; ++i)
    points.push_back({pixel_list.entries[i].x, pixel_list.entries[i].y});
  mem_free(pixel_list.entries);
  pixel_list = previous;
  return points;
}

}  // namespace

void focus_dots(const QeRect& r, int32_t outlines, std::vector<FocusPoint>* out, int32_t style) {
  for (const FocusPoint& p : record_outlines(r, outlines, style)) {
    if (!out->empty() && std::abs(p.x - out->back().x) <= 1 && std::abs(p.y - out->back().y) <= 1) continue;
    out->push_back(p);
  }
}

void draw_cell_focus(int32_t x, int32_t y, int32_t mode, int32_t width, int32_t height, const frame_style* frame,
                     int32_t frame_kind, int32_t flags, int32_t colour) {
  if (width < 1) return;
  for (int f : {286, 158, 191, 197})
    if (test_state_flag(f)) return;
  const int32_t focus_width = design_state().settings.focus_style;
  if (focus_width < 1 && !test_state_flag(61) && !test_state_flag(147)) return;
  if (height < 0) y += height, height = -height;
  if (mode != 0 && (flags & 0x800000)) return;
  const uint32_t bits = uint32_t(mode);
  int32_t c = (bits & kFocusTextColour) ? drawing_state().text_colour : colour;
  if (bits & kFocusEvenLeft) mode = 1;
  QeRect r{x, y, width, height};
  if (frame) {
    if (c == -1) c = drawing_state().base_colour;
    if (mode != 0 && !(bits & kFocusTextColour)) c = contrasting(c);
    r = inside_frame(r, *frame, frame_kind, flags);
  } else if (test_state_flag(147)) {
    r.w -= 1, r.h -= 1;
  }
  if (bits & kFocusEvenLeft) r.x &= ~1;
  const DrawnFrameStyles& styles = drawn_frame_styles();
  const int32_t style = styles.frame ? styles.frame : styles.alternative;
  std::vector<FocusPoint> dots;
  focus_dots(r, std::max(focus_width, 1), &dots, style);
  for (const FocusPoint& p : dots) set_pixel(p.x, p.y, c);
}

void draw_cell_focus(const QeRect& r, int32_t flags) {
  draw_cell_focus(r.x, r.y, int32_t(kFocusTextColour), r.w, r.h, nullptr, 0, flags, -1);
}

}  // namespace qe
