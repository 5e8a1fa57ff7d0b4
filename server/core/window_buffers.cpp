#include "server/core/window_buffers.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint32_t kAttrOwnBuffer = 0x1000;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrKeepPosition = 0x2;
constexpr uint32_t kAttrCascade = 0x200;
constexpr int32_t kDesignBufferSwitch = 0x8;
constexpr int32_t kColourExcludesBuffer = 0x1000000;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

const obj_rec* window_of(const obj_rec* obj) { return tree_head(const_cast<obj_rec*>(obj)); }

struct KeptParts {
  QeRect* rects = nullptr;
  int32_t count = 0;
};
KeptParts& kept() {
  static KeptParts k;
  return k;
}

bool same_text(const char16_t* a, const char16_t* b) { return wequal(a, b); }

// The task being served, its parent task and the tasks of the same program
// on the same display, in that order of preference.
bool is_task_or_parent(int32_t task, int32_t served) {
  if (task == served) return true;
  const task_entry* e = server_area().entry(served);
  return e && e->parent >= 0 && task == e->parent;
}
bool same_program(int32_t task, int32_t served) {
  const task_entry* a = server_area().entry(task);
  const task_entry* b = server_area().entry(served);
  return a && b && a->name[0] && same_text(a->name, b->name) &&
         std::string_view(a->display, strnlen(a->display, sizeof a->display)) ==
             std::string_view(b->display, strnlen(b->display, sizeof b->display));
}

const window_rec* reference_window(int32_t served) {
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;)
    if (valid(stack[i].tree) && is_task_or_parent(stack[i].task, served)) return &stack[i];
  for (size_t i = stack.size(); i-- > 1;)
    if (valid(stack[i].tree) && same_program(stack[i].task, served)) return &stack[i];
  return nullptr;
}

}  // namespace

const obj_rec* unbuffered_tree = nullptr;
const obj_rec* imaged_tree = nullptr;
int32_t partial_overlap = 0;

FrameStyleValues& frame_style_values() {
  static FrameStyleValues v;
  return v;
}

void set_frame_style(const obj_rec* obj) {
  FrameStyleValues& v = frame_style_values();
  v = FrameStyleValues{};
  if (!valid(obj) || obj->typ != QE_FIRSTOBJECT || !(obj->attr & kAttrOwnBuffer)) return;
  if (screen_state().bits <= 8) return;
  // Byte 74 is the frame byte: border width in the high nibble, 3-D depth in the low.
  const uint8_t frame = obj->ext_data[2];
  if (frame < 240) v.border_width = frame >> 4;
  if ((frame & 15) != 15) v.depth_3d = frame & 15;
  if (obj->color != 255) v.frame_colour[0] = obj->color;
  if (obj->active_color != 255) v.frame_colour[1] = obj->active_color;
}

int32_t get_window_buffer_mode(const obj_rec* obj) {
  if (!valid(obj) || obj == unbuffered_tree) return 0;
  if (obj->typ != QE_FIRSTOBJECT) return (obj->attr >> 12) & 1;
  if (!(design_state().settings.flags_a & kDesignBufferSwitch)) {
    if (screen_state().bits < 15 && !(obj->attr & kAttrServerFrame)) return 0;
    if (obj == imaged_tree) return 7;
  }
  if (obj->attr & kAttrOwnBuffer) return 7;
  const window_rec* w = (obj->attr & kAttrServerFrame) ? find_window_of_obj(obj) : nullptr;
  return w && w->buffer_surface ? 7 : 0;
}

int32_t window_mode_bit1(const obj_rec* obj) {
  if (!valid(obj)) return 0;
  const obj_rec* head = window_of(obj);
  if (head && head == unbuffered_tree && (design_state().effective_flags & kColourExcludesBuffer)) return 1;
  return get_window_buffer_mode(head) & 1;
}

int32_t window_mode_bit4(const obj_rec* obj) {
  if (!valid(obj)) return 0;
  return get_window_buffer_mode(window_of(obj)) & 4;
}

int32_t window_mode_bit2(const obj_rec* obj) {
  if (!valid(obj)) return 0;
  return get_window_buffer_mode(window_of(obj)) & 2;
}

int32_t obj_window_mode(const obj_rec* obj) {
  if (valid(obj) && obj->typ == QE_MAIN_MENU) return window_mode_bit2(obj);
  return window_mode_bit4(obj);
}

int32_t place_new_window(obj_rec* tree, area_rec* areas, int32_t x, int32_t y) {
  if (!valid(tree) || !areas || (tree->attr & kAttrMaximised)) return 0;
  set_draw_origin(x, y);
  const window_rec* ref = reference_window(current_task());
  if (!ref) {
    if (tree->attr & kAttrCascade) tree->attr |= kAttrKeepPosition;
    set_draw_origin(0, 0);
    calc_window_areas(tree, areas);
    return 1;
  }
  const QeRect given_outer = areas->rect[kAreaObject], given_inner = areas->rect[kAreaInner];
  calc_window_areas(ref->tree, areas);
  const QeRect& outer = areas->rect[kAreaObject];
  const QeRect& inner = areas->rect[kAreaInner];
  const QeRect& client = areas->rect[kAreaClient];
  const bool caption = area_present(areas->rect[kAreaCaption]);
  const int32_t caption_h = caption ? areas->rect[kAreaCaption].h : -1;
  int64_t nx = 2LL * client.x - outer.x + caption_h;
  int64_t ny = int64_t(client.y) + client.h - (outer.h - inner.h) / 2 - tree->height;
  if (caption) ny -= caption_h;
  if (area_present(areas->rect[kAreaMenu])) ny += areas->rect[kAreaMenu].h;
  tree->attr &= ~kAttrKeepPosition;
  const int32_t bottom_frame = std::abs(outer.y - inner.y);
  ny = std::max<int64_t>(ny, bottom_frame);
  const int32_t left_frame = given_outer.w > 0 ? std::abs(given_inner.x - given_outer.x) : 0;
  const int32_t screen_w = screen_state().width_1 + 1;
  if (nx + tree->width + left_frame > screen_w) nx = int64_t(screen_w) - tree->width - left_frame;
  tree->x = int32_t(std::clamp<int64_t>(nx, INT32_MIN, INT32_MAX));
  tree->y = int32_t(std::clamp<int64_t>(ny, INT32_MIN, INT32_MAX));
  set_draw_origin(0, 0);
  calc_window_areas(tree, areas);
  return 1;
}

const QeRect* compute_visible_parts(const QeRect& r) {
  free_visible_parts();
  const int32_t n = visible_rects(r.x, r.y, r.w, r.h, current_window());
  if (n <= 0) return nullptr;
  KeptParts& k = kept();
  k.rects = static_cast<QeRect*>(mem_alloc(long(n) * long(sizeof(QeRect))));
  if (!k.rects) return nullptr;
  std::copy(visible_pieces, visible_pieces + n, k.rects);
  k.count = n;
  return k.rects;
}

int32_t visible_parts_count() { return kept().count; }

void free_visible_parts() {
  KeptParts& k = kept();
  mem_free(k.rects);
  k = KeptParts{};
}

int32_t obj_in_visible_parts(obj_rec* obj, const obj_rec* head) {
  if (!valid(obj) || obj->typ == QE_SUB_MENU) return 0;
  const KeptParts& k = kept();
  if (!k.rects) return 1;
  if (!head) head = window_of(obj);
  QeRect r{obj->x, obj->y, std::max(obj->width, 1), std::max(obj->height, 1)};
  // Objects lie relative to the top-left corner of their window's client area.
  if (head && head != obj) r.x += head->x, r.y += head->y + head->height;
  for (int32_t i = 0; i < k.count; ++i) {
    const int code = rects_overlap(r, k.rects[i]);
    if (code) {
      if (code != 2) partial_overlap = 1;
      return code;
    }
  }
  return 0;
}

void clear_tree_mark(obj_rec* obj) {
  if (!valid(obj)) return;
  for (obj_rec* o = tree_head(obj); o; ++o) {
    o->flag_a &= uint8_t(~kFlagACopied);
    if (o->typ == QE_END_OF_TREE) break;
  }
}

int32_t monitor_rect_of_obj(const obj_rec* obj, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (!valid(obj)) return -1;
  const obj_rec* head = window_of(obj);
  int64_t cx = int64_t(obj->x) + obj->width / 2;
  if (head && head != obj) cx += head->x;
  const ScreenState& s = screen_state();
  for (const platform::Rect& m : s.monitors) {
    if (m.left < cx && cx < m.right) {
      if (x) *x = m.left;
      if (w) *w = m.right - m.left;
      if (h) *h = m.bottom - m.top;
      if (y) *y = s.height_1 - m.bottom + 1;
      return 0;
    }
  }
  return int32_t(cx);
}

}  // namespace qe
