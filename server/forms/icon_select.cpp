// Selection bits of icon lists and their redrawing.
#include "server/forms/icon_select.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/display.h"
#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/move_box.h"
#include "server/forms/standin_focus.h"
#include "server/forms/view_scroll.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/render/draw_state.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/text/lists/list_model.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_proc.h"

namespace qe {
namespace {

constexpr uint32_t kHandleMultiple = 0x80;
constexpr int32_t kModifierPlain = 1, kModifierCtrl = 3;
constexpr int32_t kStateNormal = 0, kStateSelected = 1;
constexpr uint8_t kDefaultColour = 255;

int32_t bit_bytes(const ltext_rec& l) { return l.line_count / 8 + 1; }

bool bit_of(const uint8_t* marks, int32_t i) { return marks && (marks[i / 8] >> (i % 8) & 1); }

// The rectangle counts only with a size: an empty label is never touched.
bool overlaps(const QeRect& r, const QeRect& band) { return r.w > 0 && r.h > 0 && rects_overlap(r, band) != 0; }

// The band of the interactive rectangle in list coordinates.
bool band_in_list(obj_rec* o, QeRect* band) {
  int32_t ox = 0, oy = 0;
  if (!icon_list_origin(o, &ox, &oy)) return false;
  const QeRect& r = new_window_rect;
  if (r.w < 0 || r.h < 0) return false;
  *band = {r.x - ox, r.y - oy, r.w, r.h};
  return true;
}

}  // namespace

int32_t icon_item_count(const ltext_rec& l) {
  const bool laid_out = l.image_rects && l.label_rects;
  return std::max(0, laid_out ? std::min(l.line_count, l.rect_count) : 0);
}

bool icon_item_marked(const ltext_rec& l, int32_t item) {
  return item >= 0 && item < l.line_count && bit_of(l.marks, item);
}

bool icon_item_mark(ltext_rec& l, int32_t item, bool on) {
  if (item < 0 || item >= l.line_count || icon_item_marked(l, item) == on) return false;
  if (!l.marks) {
    l.marks = static_cast<uint8_t*>(mem_alloc(bit_bytes(l)));
    if (!l.marks) return false;
    std::memset(l.marks, 0, size_t(bit_bytes(l)));
  }
  bitset_put(l.marks, item, on ? 1 : 0);
  return true;
}

QeRect icon_item_rect(const ltext_rec& l, int32_t item, int kind) {
  const int32_t* a = kind ? l.label_rects : l.image_rects;
  if (!a || item < 0 || item >= icon_item_count(l)) return {0, 0, 0, 0};
  const int32_t* r = a + int64_t(item) * 4;
  return {r[0], r[1], r[2], r[3]};
}

bool icon_list_origin(obj_rec* o, int32_t* x, int32_t* y, QeRect* area) {
  draw_env* env = alloc_env();
  QeRect a{};
  const bool placed = select_window_area(o, 0) == 0 && icon_grid_origin(o, x, y, &a);
  const DrawingState& s = drawing_state();
  *x += s.origin_x, *y += s.origin_y;
  if (area) *area = {a.x + s.origin_x, a.y + s.origin_y, a.w, a.h};
  free_env(env);
  return placed;
}

void redraw_icon_item(obj_rec* o, int32_t item, int32_t state) {
  platform::Display* d = screen_state().display.get();
  // A move or resize holds the capture; the drawing must not keep it.
  const bool aside = d && interactive_resize_running() && d->capture() != window_proc_state().popup_capture;
  if (aside) d->release_capture();
  draw_env* env = alloc_env();
  const int16_t mode = server_draw_mode;
  (void)set_draw_mode(0);
  draw_icon_list_item(o, item, -1, state);
  (void)set_draw_mode(mode);
  free_env(env);
  const auto& stack = window_stack();
  if (aside && !stack.empty() && stack[0].window) d->capture_pointer(platform::WindowId(stack[0].window));
}

void icon_list_rubber_select(obj_rec* o) {
  ltext_rec* l = ltext_of_object(o);
  if (!l) return;
  draw_env* env = alloc_env();
  (void)select_obj_font(o, o->font_fcolor, -1);
  QeRect band{};
  const bool placed = band_in_list(o, &band);
  free_env(env);
  if (!placed) return;
  const int32_t modifier = get_select_modifier();
  const uint8_t* start = l->drag_marks;
  for (int32_t i = 0, n = icon_item_count(*l); i < n; ++i) {
    const bool old = icon_item_marked(*l, i);
    const bool hit = overlaps(icon_item_rect(*l, i, 1), band) || overlaps(icon_item_rect(*l, i, 0), band);
    bool now = old;
    if (hit) now = modifier == kModifierCtrl ? !(start && bit_of(start, i)) : true;
    else if (modifier == kModifierPlain) now = false;
    if (icon_item_mark(*l, i, now)) redraw_icon_item(o, i, now ? kStateSelected : kStateNormal);
  }
}

int32_t update_icon_list_selection(obj_rec* o, int32_t item) {
  ltext_rec* l = ltext_of_object(o);
  if (!l || !(o->handle & kHandleMultiple)) return 0;
  const int32_t current = l->word[kIconCurrent];
  if (o->event_mode == 1) (void)icon_item_mark(*l, current, true);
  if (item != -1) {
    l->word[kIconCurrent] = item;
    event_position().line = item;
  }
  const uint8_t colour = o->color;
  if (colour == kDefaultColour) {
    const int32_t d = design_state().input_back_color;
    o->color = uint8_t(d >= 0 ? d : drawing_state().background_colour);
  }
  for (int32_t i = 0; i < l->line_count; ++i)
    if (i != item && icon_item_mark(*l, i, false)) redraw_icon_item(o, i, kStateNormal);
  o->color = colour;
  return 0;
}

int32_t& icon_drop_item(const obj_rec* list) {
  static std::map<const obj_rec*, int32_t> items;
  return items.try_emplace(list, -1).first->second;
}

int32_t icon_list_marked(obj_rec* list, int32_t* first) {
  const ltext_rec* l = ltext_of_object(list);
  int32_t count = 0, at = -1;
  for (int32_t i = 0; l && i < l->line_count; ++i)
    if (icon_item_marked(*l, i)) {
      if (at < 0) at = i;
      ++count;
    }
  if (first) *first = at;
  return count;
}

int32_t scroll_icon_list(obj_rec* list, int32_t dx, int32_t dy) {
  if (!list || list->typ != QE_I_BOX) return 0;
  const int32_t v = list->v_pos, h = list->h_pos;
  (void)ScrollWindow(0, nullptr, list, v + dy, h + dx);
  return list->v_pos != v || list->h_pos != h ? 1 : 0;
}

}  // namespace qe
