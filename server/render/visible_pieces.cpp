#include "server/render/visible_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/window_buffers.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/activation.h"
#include "server/forms/standin_forms.h"
#include "server/render/draw_state.h"
#include "server/render/object_colors.h"
#include "server/render/shadow_displays.h"
#include "server/win32/display_open.h"
#include "server/win32/primitives.h"

namespace qe {

QeRect* visible_pieces = nullptr;
int32_t visible_count = 0;
int32_t pieces_preset = 0;
obj_rec* current_object = nullptr;
int32_t cover_by_windows = 1;
const QeRect* update_rects = nullptr;
int32_t update_count = 0;

namespace {

constexpr int kFlagNoShadows = 91;
constexpr int kFlagCoverA = 66;
constexpr int kFlagCoverB = 107;
constexpr int kFlagEveryTypeCovers = 116;
constexpr int kFlagColumnsFirst = 192;
constexpr int kFlagInvalidTreeCovers = 218;
constexpr int kFlagCoverUnderFlatMenus = 225;
constexpr int kFlagNoObjectCover = 237;
constexpr int kFlagClipFixed = 311;

constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrNoShadow = 0x800;

// Shadow widths per size 1..7 (rows from the edge; 0 ends a row).
constexpr int8_t kShadowWidths[7][7] = {
    {1}, {2, 1}, {3, 1, 1}, {4, 2, 1, 1}, {5, 3, 2, 1, 1}, {6, 4, 2, 2, 1, 1}, {7, 5, 3, 2, 2, 1, 1},
};

// A list of pieces in memory the caller owns; appends stop at `cap`.
struct PieceList {
  QeRect* r;
  int32_t n;
  int32_t cap;
};

bool is_empty(const QeRect& r) { return r.w <= 0 || r.h <= 0; }

bool cut(const QeRect& a, const QeRect& b, QeRect* out) {
  const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int64_t x1 = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return false;
  *out = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Appends a piece, or grows an existing one that it continues exactly. A
// deleted piece (zero size) never takes one.
void append(PieceList& l, const QeRect& r) {
  if (is_empty(r)) return;
  for (int32_t i = 0; i < l.n; ++i) {
    QeRect& p = l.r[i];
    if (p.x == r.x && p.w == r.w) {
      if (p.y + p.h == r.y) return void(p.h += r.h);
      if (r.y + r.h == p.y) return void((p.y = r.y, p.h += r.h));
    }
    if (p.y == r.y && p.h == r.h) {
      if (p.x + p.w == r.x) return void(p.w += r.w);
      if (r.x + r.w == p.x) return void((p.x = r.x, p.w += r.w));
    }
  }
  if (l.n < l.cap) l.r[l.n++] = r;
}

// Appends what of piece p lies outside the overlap ov (which lies inside p).
void split(PieceList& l, const QeRect& p, const QeRect& ov) {
  const int32_t px1 = p.x + p.w, py1 = p.y + p.h, ox1 = ov.x + ov.w, oy1 = ov.y + ov.h;
  if (test_state_flag(kFlagColumnsFirst)) {
    append(l, {p.x, p.y, ov.x - p.x, p.h});
    append(l, {ov.x, oy1, ov.w, py1 - oy1});
    append(l, {ov.x, p.y, ov.w, ov.y - p.y});
    append(l, {ox1, p.y, px1 - ox1, p.h});
  } else {
    append(l, {p.x, oy1, p.w, py1 - oy1});
    append(l, {p.x, ov.y, ov.x - p.x, ov.h});
    append(l, {ox1, ov.y, px1 - ox1, ov.h});
    append(l, {p.x, p.y, p.w, ov.y - p.y});
  }
}

void compact(PieceList& l) {
  int32_t k = 0;
  for (int32_t i = 0; i < l.n; ++i)
    if (!is_empty(l.r[i])) l.r[k++] = l.r[i];
  l.n = k;
}

// Takes the rectangle c out of every piece.
void subtract(PieceList& l, const QeRect& c) {
  const int32_t n = l.n;
  bool removed = false;
  for (int32_t i = 0; i < n; ++i) {
    const QeRect p = l.r[i];
    QeRect ov;
    if (is_empty(p) || !cut(p, c, &ov)) continue;
    l.r[i].w = l.r[i].h = 0;
    removed = true;
    if (!same(ov, p)) split(l, p, ov);
  }
  if (removed) compact(l);
}

bool tree_valid(const obj_rec* tree) { return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)); }

// Whether a window of the stack covers what lies below it.
bool window_covers(const window_rec& w) {
  const bool valid = tree_valid(w.tree);
  if (valid && get_window_buffer_mode(w.tree)) return false;
  if (w.tree && !valid && !test_state_flag(kFlagInvalidTreeCovers)) return false;
  if (w.display_state == 7) return true;
  const ScreenState& s = screen_state();
  if (!s.display || !w.window) return false;
  const auto st = s.display->state(platform::WindowId(w.window));
  return st && st->visible && !st->minimized;
}

QeRect window_rect(const window_rec& w) { return {w.x, w.y, w.w, w.h}; }

// The strip of a shadow corner, cut to the rectangle, with the windows above
// the casting window taken out, appended to the list.
void add_strip(PieceList& l, const QeRect& strip, const QeRect& r, int32_t caster) {
  QeRect s;
  if (!cut(strip, r, &s)) return;
  QeRect room[64];
  PieceList part{room, 0, 64};
  part.r[part.n++] = s;
  const auto& stack = window_stack();
  for (size_t i = size_t(caster) + 1; i < stack.size() && part.n > 0; ++i)
    if (window_covers(stack[i])) subtract(part, window_rect(stack[i]));
  for (int32_t i = 0; i < part.n; ++i) append(l, part.r[i]);
}

void add_shadows(PieceList& l, const QeRect& r, int32_t index) {
  if (test_state_flag(kFlagNoShadows)) return;
  const auto& stack = window_stack();
  for (size_t i = size_t(index) + 1; i < stack.size(); ++i) {
    const window_rec& w = stack[i];
    if (!window_covers(w) || !tree_valid(w.tree) || (w.tree->attr & kAttrNoShadow)) continue;
    const WindowFrame f = window_frame_style(w);
    if (f.style != 4) continue;
    const int32_t size = std::clamp(f.size + 1, 1, 7);
    for (int k = 0; k < 7 && kShadowWidths[size - 1][k]; ++k) {
      const int32_t width = kShadowWidths[size - 1][k];
      const int32_t rows[2] = {w.y + k, w.y + w.h - 1 - k};
      for (int e = 0; e < (f.top_corners ? 2 : 1); ++e) {
        add_strip(l, {w.x, rows[e], width, 1}, r, int32_t(i));
        add_strip(l, {w.x + w.w - width, rows[e], width, 1}, r, int32_t(i));
      }
    }
  }
}

QeRect clip_rect_now() {
  QeRect c = drawing_state().clip;
  c.w = std::max(c.w, 0);
  c.h = std::max(c.h, 0);
  return c;
}

bool drawing_into_top_shadow() {
  return cur_shadow_display && shadow_display_count > 0 && shadow_display_stack &&
         shadow_display_stack[shadow_display_count - 1].display == cur_shadow_display;
}

// Steps with windows above: the pieces into the result half; their count.
int32_t cover_with_windows(QeRect r, int32_t index) {
  const DrawingState& s = drawing_state();
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  if (s.object_area_on && !cut(r, s.object_area, &r)) return 0;
  if (s.clip_on && !cut(r, clip_rect_now(), &r)) return 0;
  auto& stack = window_stack();
  window_rec& drawn = stack[size_t(index)];
  if (shadow_display_count > 0 && switch_drawing_state && drawing_into_top_shadow() && drawn.window) {
    visible_pieces[0] = r;
    return 1;
  }
  PieceList work{visible_pieces + kPieceCapacity, 0, kPieceCapacity};
  bool overlapped = false;
  for (size_t i = size_t(index) + 1; i < stack.size(); ++i) {
    const window_rec& w = stack[i];
    if (!window_covers(w)) continue;
    const QeRect wr = window_rect(w);
    if (overlapped) {
      subtract(work, wr);
      continue;
    }
    QeRect ov;
    if (!cut(r, wr, &ov)) continue;
    overlapped = true;
    drawn.flags |= kWindowPartlyCovered;
    if (!same(ov, r)) split(work, r, ov);
  }
  if (!overlapped) {
    visible_pieces[0] = r;
    return 1;
  }
  add_shadows(work, r, index);
  int32_t n = 0;
  for (int32_t i = 0; i < work.n && n < kPieceCapacity; ++i)
    if (!is_empty(work.r[i])) visible_pieces[n++] = work.r[i];
  return n;
}

bool skipped_without_every_type(const obj_rec* o, const obj_rec* cur) {
  static constexpr uint64_t kPlainTypes = 1ull << 0 | 1ull << 1 | 1ull << 2 | 1ull << 5 | 1ull << 7 |
                                          1ull << 9 | 1ull << 10 | 1ull << 11 | 1ull << 14 | 0x7E0000ull |
                                          1ull << 24 | 0xFC000000ull;
  if ((o->attr & 0x1000) && o->typ >= 0 && o->typ < 64 && (kPlainTypes >> o->typ & 1)) return true;
  if (o->typ == QE_SWITCH_BOX && (o->handle & 0x800)) return true;
  if (cur->typ != QE_FIRSTOBJECT && cur->typ != QE_REGISTER) {
    const QeRect a{o->x, o->y, o->width, o->height}, b{cur->x, cur->y, cur->width, cur->height};
    QeRect ov;
    if (!cut(a, b, &ov)) return true;
  }
  return false;
}

// The rectangle by which a later object covers the current one; false when it does not.
bool covering_rect(const obj_rec* o, const obj_rec* cur, QeRect* out) {
  const DrawingState& s = drawing_state();
  int32_t ox = s.origin_x, oy = s.origin_y;
  const auto& stack = window_stack();
  const int32_t cw = s.target_window_index;
  if ((cur->typ == QE_FIRSTOBJECT || cur->typ == QE_REGISTER) && ox == 0 && oy == 0 && cw >= 0 &&
      size_t(cw) < stack.size())
    ox = stack[size_t(cw)].x, oy = stack[size_t(cw)].y + stack[size_t(cw)].h;
  QeRect r{o->x + ox, o->y + oy, o->width, o->height};
  if (o->typ == QE_H_LINE) r.h = o->design & 0xF;
  else if (o->typ == QE_V_LINE) r.w = o->design & 0xF;
  else if (r.w < 4 || r.h < 4) return false;
  const int32_t inset = test_state_flag(kFlagEveryTypeCovers) ? 0 : object_frame_inset(o);
  r = {r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
  if (is_empty(r)) return false;
  *out = r;
  return true;
}

bool object_covers(const obj_rec* o, const obj_rec* cur, int32_t reg, int32_t page) {
  if (o == cur || !cover_types(o->typ) || (o->attr & kAttrHidden)) return false;
  if (o->refer_to_obj != reg || (page != -1 && o->refer_to_nr != page)) return false;
  if (!obj_is_visible(o)) return false;
  if (o->ext_data[4] != 0 && (o->ext_data[5] & 1)) return false;
  if (object_is_transparent(o)) return false;
  return test_state_flag(kFlagEveryTypeCovers) || !skipped_without_every_type(o, cur);
}

int32_t cover_with_objects(int32_t n) {
  obj_rec* cur = current_object;
  if (n <= 0 || !cur || cur->typ == QE_MAIN_MENU || test_state_flag(kFlagNoObjectCover)) return n;
  if (cur_shadow_display && cur->typ != QE_FIRSTOBJECT &&
      !(cur->typ == QE_REGISTER && cur == scrolled_view_object()))
    return n;
  int32_t reg = cur->refer_to_obj, page = cur->refer_to_nr;
  if (cur->typ == QE_REGISTER) reg = cur->name, page = cur_state_index(cur);
  PieceList l{visible_pieces, n, kPieceCapacity};
  for (const obj_rec* o = cur + 1; o->typ != QE_END_OF_TREE && l.n > 0; ++o) {
    QeRect c;
    if (object_covers(o, cur, reg, page) && covering_rect(o, cur, &c)) subtract(l, c);
  }
  return l.n;
}

int32_t cut_to_updates(int32_t n) {
  if (update_count <= 0 || !update_rects || n <= 0) return n;
  QeRect* out = visible_pieces + kPieceCapacity;
  int32_t k = 0;
  for (int32_t u = 0; u < update_count; ++u)
    for (int32_t i = 0; i < n && k < kPieceCapacity; ++i)
      if (cut(update_rects[u], visible_pieces[i], &out[k])) ++k;
  std::memcpy(visible_pieces, out, size_t(k) * sizeof(QeRect));
  return k;
}

int32_t cut_to_shadow_display(int32_t n) {
  if (!drawing_into_top_shadow()) return n;
  const int32_t* a = shadow_display_stack[shadow_display_count - 1].rect;
  const QeRect area{a[0], a[1], a[2], a[3]};
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (cut(visible_pieces[i], area, &visible_pieces[k])) ++k;
  return k;
}

bool covering_suspended() {
  const ScreenState& s = screen_state();
  return s.flat_menus && s.bits >= 16 && !active_window_object() && !test_state_flag(kFlagCoverUnderFlatMenus);
}

std::map<int32_t, int32_t>& last_windows() {
  static std::map<int32_t, int32_t> m;
  return m;
}

}  // namespace

namespace {

// The corners select_clip_rect takes for the clip state as it is.
struct ClipCorners {
  int32_t y0, x0, x1, y1;
};

ClipCorners clip_corners_now() {
  const DrawingState& s = drawing_state();
  const DisplaySize d = display_size();
  if (!s.clip_on) return {0, 0, d.max_x, d.max_y};
  const QeRect c = clip_rect_now();
  // An empty clip is selected as a pixel off the screen, so nothing is drawn.
  if (is_empty(c)) return {-2, -2, -2, -2};
  // A clip set from client values can reach past the 32-bit range.
  auto last = [](int32_t from, int32_t size) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{from} + size - 1, INT32_MAX));
  };
  return {c.y, c.x, last(c.x, c.w), last(c.y, c.h)};
}

}  // namespace

void reselect_clip() {
  const ClipCorners k = clip_corners_now();
  select_clip_rect(k.y0, k.x0, k.x1, k.y1);
}

bool clip_in_force_holds(const QeRect& box) {
  const ClipCorners k = clip_corners_now();
  return clip_selected_around(k.y0, k.x0, k.x1, k.y1, box);
}

KeepDisplayClip::KeepDisplayClip() : display_(vector_target ? vector_target : cur_shadow_display) {
  if (!display_) return;
  on_ = display_->clip_on;
  x0_ = display_->clip_x0, y0_ = display_->clip_y0, x1_ = display_->clip_x1, y1_ = display_->clip_y1;
}

KeepDisplayClip::~KeepDisplayClip() {
  if (!display_) return;
  display_->clip_on = on_;
  display_->clip_x0 = x0_, display_->clip_y0 = y0_, display_->clip_x1 = x1_, display_->clip_y1 = y1_;
}

bool cover_types(int32_t type) {
  if (type == QE_MAIN_MENU || type == QE_SUB_MENU) return false;
  if (test_state_flag(kFlagEveryTypeCovers)) return true;
  if (test_state_flag(kFlagCoverA) && test_state_flag(kFlagCoverB))
    return type != QE_ICON && type != QE_H_LINE && type != QE_V_LINE && type != QE_SLIDER_BOX;
  return type == QE_L_BOX || type == QE_GROUP_BOX || type == QE_I_BOX || type == QE_BITMAP ||
         type == QE_REGISTER;
}

int32_t visible_rects(int32_t x, int32_t y, int32_t w, int32_t h, int32_t window) {
  if (pieces_preset) return visible_count;
  if (!visible_pieces) {
    visible_pieces = static_cast<QeRect*>(mem_alloc_raw(long(2 * kPieceCapacity * sizeof(QeRect))));
    if (!visible_pieces) return visible_count = 0;
  }
  const DrawingState& s = drawing_state();
  // Far ends are kept representable, so that no edge sum below overflows.
  if (w > 0 && int64_t(x) + w > INT32_MAX) w = INT32_MAX - x;
  if (h > 0 && int64_t(y) + h > INT32_MAX) h = INT32_MAX - y;
  const QeRect r{x, y, w, h};
  if (!s.clip_on) {
    const DisplaySize d = display_size();
    QeRect on_screen;
    if (!cut({r.x, r.y, std::max(r.w, 1), std::max(r.h, 1)}, {0, 0, d.max_x + 1, d.max_y + 1}, &on_screen))
      return visible_count = 0;
  }
  const int32_t saved_cover = cover_by_windows;
  if (covering_suspended()) cover_by_windows = 0;
  const int32_t windows = int32_t(window_stack().size());
  int32_t n = 0;
  if (window >= 0 && window + 1 < windows && cover_by_windows) {
    n = cover_with_windows(r, window);
  } else {
    QeRect one = r;
    if (!(s.clip_on && !cut(r, clip_rect_now(), &one)) && !is_empty(one)) visible_pieces[n++] = one;
  }
  cover_by_windows = saved_cover;
  n = cover_with_objects(n);
  n = cut_to_updates(n);
  n = cut_to_shadow_display(n);
  return visible_count = n;
}

int32_t visible_rects_rec(const QeRect& r) { return visible_rects(r.x, r.y, r.w, r.h, current_window()); }

int32_t visible_rects_origin(const QeRect& r) {
  return visible_rects(r.x + draw_origin_x(), r.y + draw_origin_y(), r.w, r.h, current_window());
}

QeRect* save_visible_rects(int32_t* count) {
  const int32_t n = visible_pieces ? visible_count : 0;
  if (count) *count = n;
  if (n <= 0) return nullptr;
  auto* copy = static_cast<QeRect*>(mem_alloc_raw(long(n) * long(sizeof(QeRect))));
  if (!copy) {
    if (count) *count = 0;
    return nullptr;
  }
  std::memcpy(copy, visible_pieces, size_t(n) * sizeof(QeRect));
  return copy;
}

void restore_visible_rects(const QeRect* saved, int32_t count) {
  if (!visible_pieces) return;
  const int32_t n = saved ? std::clamp(count, 0, kPieceCapacity) : 0;
  if (n) std::memcpy(visible_pieces, saved, size_t(n) * sizeof(QeRect));
  visible_count = n;
}

void clip_to_visible_rect(int32_t n) {
  if (!visible_pieces || n < 0 || n >= visible_count) return;
  set_clip(&visible_pieces[n]);
}

void set_clip(const QeRect* r) {
  if (test_state_flag(kFlagClipFixed)) return;
  DrawingState& s = drawing_state();
  if (!r) {
    const DisplaySize d = display_size();
    return select_clip_rect(0, 0, d.max_x, d.max_y);
  }
  QeRect c = *r;
  if (s.clip_limit_on && !cut(c, s.clip_limit, &c)) c = {c.x, c.y, 0, 0};
  c.w = std::max(c.w, 0);
  c.h = std::max(c.h, 0);
  if (s.object_area_on && !cut(c, s.object_area, &c)) c = {0, 0, 0, 0};
  s.clip = c;
  reselect_clip();
}

void set_clip_xywh(int32_t x, int32_t y, int32_t w, int32_t h) {
  const QeRect r{x, y, w, h};
  set_clip(&r);
}

int32_t set_clip_on(int32_t flag) {
  DrawingState& s = drawing_state();
  const int32_t previous = s.clip_on;
  s.clip_on = flag ? 1 : 0;
  reselect_clip();
  return previous;
}

void set_draw_origin(int32_t x, int32_t y) {
  draw_origin_x() = x;
  draw_origin_y() = y;
}

void reset_draw_origin() { set_draw_origin(0, 0); }

void set_window_state(window_rec* w, int32_t state) {
  if (!w) return;
  w->display_state = state;
  if (state != 0) last_windows()[w->task] = w->window;
}

void note_task_last_window(int32_t task, int32_t window) { last_windows()[task] = window; }

int32_t task_last_window(int32_t task) {
  const auto it = last_windows().find(task);
  return it == last_windows().end() ? 0 : it->second;
}

int32_t object_frame_inset(const obj_rec* o) {
  if (!o) return 0;
  if (o->typ == QE_REGISTER) {
    const obj_rec* tree = tree_head(const_cast<obj_rec*>(o));
    if (tree && (tree->attr & 0x840)) return 0;
  }
  frame_style f{};
  if (o->typ == QE_GROUP_BOX) {
    object_frame_style(const_cast<obj_rec*>(o), &f);
    if (f.kind == 14 && f.width != -1) return f.width;
  }
  if ((o->typ == QE_BTEXT || o->typ == QE_BICON) && (o->design & 0x80)) {
    object_frame_style(const_cast<obj_rec*>(o), &f);
    if (f.width != -1) {
      if (f.kind == 4) return f.width;
      if (f.kind == 12 || f.kind == 13) {
        const int32_t half = std::min(o->width, o->height) / 2;
        return half >= 24 ? 23 : half;
      }
    }
  }
  return design_frame_width(o->typ);
}

}  // namespace qe
