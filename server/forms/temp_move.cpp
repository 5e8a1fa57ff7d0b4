#include "server/core/window_queries.h"
#include "server/forms/temp_move.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/forms/drag_image.h"
#include "server/objects/image_setters.h"
#include "server/objects/trees.h"
#include "server/text/font_cache.h"
#include "server/core/window_stack.h"
#include "server/forms/form_draw.h"
#include "server/forms/form_redraw.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/text_setters.h"
#include "server/objects/tree_ops.h"
#include "server/win32/display_open.h"
#include "server/web/web_display.h"

namespace qe {

obj_rec* transparent_copy_object = nullptr;

namespace {

constexpr uint8_t kStatMarked = 0x10;
constexpr uint32_t kWindowDragged = 0x8000;
constexpr uint32_t kAttrKeepPlace = 0x2;
constexpr int kFlagCopyShown = 197, kFlagCopyNoRedraw = 198;
constexpr int kFlagsWhileDrawn[] = {191, 263};
constexpr int kFlagSingleImage = 180;
constexpr int32_t kTouchDrop = 16;
constexpr uint8_t kCountColour = 15, kCountBackground = 'F';
constexpr uint32_t kAttrSeeThrough = 0x1000;

// What lives from the copy's making to its closing.
struct Copy {
  int32_t window = 0;
  int32_t rsc = -1;
  int32_t source_window = 0;
  int32_t source_rsc = -1, source_tree = -1;
  std::vector<uint8_t> stats;  // the source tree's stat bytes
  bool limited = false;
  QeRect limit{};
};
Copy copy;

QeRect in_order(QeRect r) {
  if (r.w < 0) r.x += r.w, r.w = -r.w;
  if (r.h < 0) r.y += r.h, r.h = -r.h;
  return r;
}

bool taken(const obj_rec* o, const obj_rec* object) { return o == object || (o->stat & kStatMarked); }

bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }

// A line joined with its partners (same owner, same group) keeps that look
// only when every partner is copied with it.
bool partners_taken(obj_rec* tree, const obj_rec* line, const obj_rec* object) {
  if (!is_line(line) || line->group == 0) return true;
  for (const obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o != line && is_line(o) && o->group == line->group && o->refer_to_obj == line->refer_to_obj &&
        o->refer_to_nr == line->refer_to_nr && !taken(o, object))
      return false;
  return true;
}

// The objects taken, moved so that their bounding rectangle's top-left is the
// copy's.
void copy_objects(obj_rec* tree, obj_rec* object, int32_t tree_no) {
  QeRect b{0, 0, -1, -1};
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!taken(o, object)) continue;
    if (b.w < 0) {
      b = {o->x, o->y, o->width, o->height};
      continue;
    }
    const int32_t right = std::max(b.x + b.w, o->x + o->width), top = std::max(b.y + b.h, o->y + o->height);
    b.x = std::min(b.x, o->x), b.y = std::min(b.y, o->y), b.w = right - b.x, b.h = top - b.y;
  }
  struct Wanted {
    int32_t name;
    QeRect r;
    bool keep_group;
  };
  std::vector<Wanted> wanted;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (taken(o, object))
      wanted.push_back({o->name, {o->x - b.x, o->y - (b.y + b.h), o->width, o->height}, partners_taken(tree, o, object)});
  for (const Wanted& want : wanted) {
    const int32_t n = obj_copy(copy.source_rsc, copy.source_tree, want.name, copy.rsc, tree_no, 0, -1);
    obj_rec* c = n >= 0 ? find_obj(tree_no, n) : nullptr;
    if (!c) continue;
    c->x = want.r.x, c->y = want.r.y, c->width = want.r.w, c->height = want.r.h;
    c->stat &= uint8_t(~kStatMarked);
    if (!want.keep_group) c->group = 0;
  }
}

obj_rec* add_object(int32_t tree_no, int16_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t n = obj_insert(tree_no, type, 0, -1, nullptr, -1, -1);
  obj_rec* o = n >= 0 ? find_obj(tree_no, n) : nullptr;
  if (!o) return nullptr;
  o->x = o->design_rect[0] = x, o->y = o->design_rect[1] = y;
  o->width = o->design_rect[2] = w, o->height = o->design_rect[3] = h;
  return o;
}

// The drag image in the window: the picture centred (16 pixels lower under
// touch), the label under it, and the count of items on the picture's
// corner when more than one is dragged.
void add_drag_image(int32_t tree_no, const QeRect& rect) {
  const DragImage& d = drag_image();
  const int32_t line = std::max(font_state().height, 1);
  const int32_t n = d.pixels.empty() ? 0 : d.size;
  const int32_t below = d.label.empty() ? 0 : line;
  int32_t top = std::max(0, (rect.h - n - below) / 2) + (pointer_mode() == kPointerTouch ? kTouchDrop : 0);
  if (n > 0) {
    if (obj_rec* image = add_object(tree_no, QE_BITMAP, (rect.w - n) / 2, -(top + n), n, n))
      (void)set_bitmap(image, d.pixels.data(), n, n);
    top += n;
  }
  if (!d.label.empty())
    if (obj_rec* label = add_object(tree_no, QE_TEXT, 0, -(top + line), rect.w, line)) (void)set_text(label, d.label.c_str());
  if (d.count > 1) {
    const std::string digits = std::to_string(d.count);
    const std::u16string text(digits.begin(), digits.end());
    const int32_t w = int32_t(text.size()) * std::max(line / 2, 6) + 4;
    if (obj_rec* count = add_object(tree_no, QE_TEXT, std::min(rect.w - w, (rect.w + n) / 2), -line, w, line)) {
      (void)set_text(count, text.c_str());
      count->font_fcolor = kCountColour;
      count->color = kCountBackground;
      count->attr &= ~kAttrSeeThrough;  // the count stands on its own ground
    }
  }
}

int32_t make_copy(obj_rec* object, const QeRect& rect, int32_t no_redraw_flag) {
  window_rec* src = object ? find_window_of_obj(object) : nullptr;
  if (object && !src) return -1;
  obj_rec* tree = object ? tree_head(object) : nullptr;
  copy = Copy{};
  if (tree) {
    copy.source_window = src->window;
    copy.source_rsc = src->resource >= 0 ? src->resource : current_rsc();
    copy.source_tree = tree->name;
    for (obj_rec* o = tree; o->typ != QE_END_OF_TREE; ++o) copy.stats.push_back(o->stat);
  }
  copy.rsc = rs_creat("temp_move", current_task(), 0);
  if (copy.rsc < 0) return -1;
  make_resource_current(copy.rsc);
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  obj_rec* head = t >= 0 ? find_obj(t, -1) : nullptr;
  if (!head) return -1;
  head->x = rect.x, head->y = rect.y, head->width = rect.w, head->height = rect.h;
  head->attr |= kAttrKeepPlace;
  if (tree) copy_objects(tree, object, t);
  const bool image = drag_image().present();
  if (image) add_drag_image(t, rect);
  if (!no_redraw_flag) set_state_flag(kFlagCopyNoRedraw);
  set_state_flag(kFlagCopyShown);
  // Drawn as a window of the source's, which it never covers for input.
  int was[std::size(kFlagsWhileDrawn) + 1] = {};
  for (size_t k = 0; k < std::size(kFlagsWhileDrawn); ++k) was[k] = test_state_flag(kFlagsWhileDrawn[k]);
  for (int f : kFlagsWhileDrawn) set_state_flag(f);
  const bool single = image && !object && drag_image().count <= 1;
  was[std::size(kFlagsWhileDrawn)] = test_state_flag(kFlagSingleImage);
  if (single) set_state_flag(kFlagSingleImage);
  const int32_t window = form_draw(t, current_task(), copy.source_window ? copy.source_window : -1, 0, -1);
  for (size_t k = 0; k < std::size(kFlagsWhileDrawn); ++k)
    if (!was[k]) clear_state_flag(kFlagsWhileDrawn[k]);
  if (single && !was[std::size(kFlagsWhileDrawn)]) clear_state_flag(kFlagSingleImage);
  if (window <= 0) {
    clear_state_flag(kFlagCopyShown);
    return -1;
  }
  copy.window = window;
  if (window_rec* s = find_window_by_handle(copy.source_window)) s->flags |= kWindowDragged;
  if (platform::Display* d = screen_state().display.get()) (void)d->set_enabled(platform::WindowId(window), false);
  transparent_copy_object = object;
  return window;
}

}  // namespace

int32_t CreateTransparentCopy(obj_rec* object, int32_t* rsc_place, const QeRect& rect, const QeRect* limit,
                              int32_t flag, obj_rec*) {
  proto_obj_event("\x0c" "CreateTransparentCopy()", object, 0);
  const int32_t saved_rsc = current_rsc();
  const int32_t window = make_copy(object, in_order(rect), flag);
  if (window > 0 && limit) copy.limited = true, copy.limit = in_order(*limit);
  if (window <= 0 && copy.rsc >= 0) {
    (void)rs_free(copy.rsc, current_task());
    copy = Copy{};
  }
  make_resource_current(saved_rsc);
  if (rsc_place) *rsc_place = window > 0 ? copy.rsc : -1;
  if (window > 0) (void)httpd_msg(window, 1, 0);
  const int32_t result = window > 0 ? window : -1;
  proto_obj_event("\x9dreturn=%ld", object, result);
  return result;
}

const QeRect* transparent_copy_limit(int32_t copy_window) {
  return copy_window > 0 && copy_window == copy.window && copy.limited ? &copy.limit : nullptr;
}

void end_temp_move(int32_t copy_window) {
  if (copy_window <= 0 || copy_window != copy.window || !find_window_by_handle(copy_window)) return;
  if (window_rec* s = find_window_by_handle(copy.source_window)) {
    s->flags &= ~kWindowDragged;
    s->focus_state = 1;
  }
  (void)form_redraw(copy_window);
  const int32_t saved_rsc = current_rsc();
  (void)rs_free(copy.rsc, current_task());
  clear_state_flag(kFlagCopyShown);
  // The source tree gets its marks back, from its second record on.
  if (copy.source_tree >= 0) {
    make_resource_current(copy.source_rsc);
    if (obj_rec* tree = find_obj(copy.source_tree, -1)) {
      size_t i = 1;
      for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE && i < copy.stats.size(); ++o, ++i) o->stat = copy.stats[i];
    }
  }
  make_resource_current(saved_rsc);
  copy = Copy{};
  transparent_copy_object = nullptr;
}

}  // namespace qe
