// The window area calculation, its client command and the centring of a
// window on its monitor.
#include "server/objects/window_areas.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/transport/commands.h"
#include "server/core/api_area_server.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/core/standin_pointing.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_window_style.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr uint32_t kNoBorder = 0x80000000u;
constexpr int32_t kOwnSizesFlag = 0x10000;      // design flag word: styles keep their own sizes
constexpr int32_t kClientSurfaceFlag = 0x1000000;  // design flag word: a client's plain call gets a surface frame

bool line_drawn(const FrameLine& l) { return l.kind >= 0 && l.kind <= 7 && l.kind != 2 && l.kind != 4 && (l.width > 0 || l.kind == 0); }

FrameLine line(const design_style& e, int i) { return {e.word[4 * i], e.word[4 * i + 1]}; }

const design_style* style_entry(int32_t number) {
  design_style* styles = core_tables().design_styles;
  if (!styles || number < 0 || number >= kDesignStyleCount) return nullptr;
  return &styles[number];
}

// One calculation: what its steps share.
struct Calc {
  WindowAreas& out;
  bool set[kAreaRects] = {};
  QeRect& r(int k) { return out.rect[k]; }
  void put(int k, int32_t x, int32_t y, int32_t w, int32_t h) {
    out.rect[k] = {x, y, w, h};
    set[k] = true;
  }
};

int32_t border_value(int32_t b) {
  if (b < 0) return 0;
  return b > 0xFFFF ? (b & 0xFFFF) : b;
}

// Step 14: large caption boxes at the right end, 3:2.
void large_boxes(Calc& c) {
  const int32_t in = c.r(kAreaClient).x - c.r(kAreaGiven).x;
  QeRect& cap = c.r(kAreaCaption);
  cap.h = c.r(kAreaGiven).y + c.r(kAreaGiven).h - cap.y - in;
  const int32_t bw = 3 * cap.h / 2, bh = cap.h - 1, by = cap.y + 1;
  int32_t pos = c.r(kAreaGiven).x + c.r(kAreaGiven).w - in;
  for (int k : {kAreaBox1, kAreaBox2, kAreaBox3}) {
    if (!c.set[k]) continue;
    c.put(k, pos - bw, by, bw, bh);
    pos -= bw;
  }
  cap.w = pos - cap.x;
}

struct Style {
  const design_style* e;
  int32_t n;
  bool surface;
  bool large, spaced, flat;
  int32_t C, R, Rp, T, I;
};

// Step 17: flat caption boxes inside the caption bar.
void flat_boxes(Calc& c, const Style& s) {
  QeRect& cap = c.r(kAreaCaption);
  int32_t margin = (uint32_t(s.e->word[27]) >> 16) & 0xFF;
  int32_t ih, bh, by;
  const int32_t sp = s.spaced ? 1 : 0;
  if (s.spaced) {
    ih = cap.h - 3;
    bh = cap.h - 5;
    margin = 2;
    by = cap.y + 3;
  } else {
    ih = bh = cap.h - 2 * margin;
    by = cap.y + margin;
  }
  const FrameLine l0 = line(*s.e, 0);
  if (l0.kind == 4 && l0.width > 2) ++by;
  const int32_t bw = s.surface ? s.Rp : ih;
  int32_t pos = c.r(kAreaInside).x + c.r(kAreaInside).w;
  if (c.set[kAreaBox1]) {
    const int32_t x = pos - margin - bw;
    c.put(kAreaBox1, x, by + s.I, bw - sp, bh - s.I);
    if (s.surface) {
      c.r(kAreaBox1).w += 1;
      c.r(kAreaBox1).x -= 1;
    }
    pos = s.spaced ? x - margin : x;
  }
  for (int k : {kAreaBox2, kAreaBox3}) {
    if (!c.set[k]) continue;
    const int32_t x = s.spaced ? pos - ih : pos - margin - ih;
    c.put(k, x, by + s.I, ih - sp, bh - s.I);
    if (s.surface && k == kAreaBox3) c.r(k).w += 1;
    pos = x;
  }
  if (c.set[kAreaBox1]) cap.w = pos - cap.x;
  for (int k : {kAreaBox1, kAreaBox2, kAreaBox3})
    if (c.set[k]) cap.h = std::max(cap.h, c.r(k).y + c.r(k).h - cap.y);
}

// Step 18: arrows that overlap share the room.
void split_arrows(Calc& c, bool vertical, bool horizontal) {
  QeRect &left = c.r(kAreaArrowLeft), &right = c.r(kAreaArrowRight);
  if (horizontal && rects_overlap(left, right)) {
    const QeRect& client = c.r(kAreaClient);
    left.w = client.w / 2;
    right.x = left.x + client.w / 2;
    right.w = client.x + client.w - right.x;
  }
  QeRect &up = c.r(kAreaArrowUp), &down = c.r(kAreaArrowDown);
  if (vertical && rects_overlap(down, up)) {
    const int32_t s = up.y + up.h - down.y;
    down.h = s / 2;
    up.y = down.y + s / 2;
    up.h = s - s / 2;
  }
}

}  // namespace

WindowMetrics& window_metrics() {
  static WindowMetrics m;
  return m;
}

int both_lines_drawn(const FrameLine& a, const FrameLine& b) { return line_drawn(a) && line_drawn(b) ? 1 : 0; }

int both_ranges_active(const FrameLine& a, const FrameLine& b) {
  if (a.width == 0 || b.width == 0) return 0;
  const bool a_ok = ((a.kind == 0 || a.kind == 1 || a.kind == 2 || a.kind == 4) && a.width == 1) ||
                    ((a.kind == 3 || a.kind == 7) && a.width > 0);
  const bool b_ok = b.kind == 0 || ((b.kind == 1 || b.kind == 3) && b.width > 0);
  return a_ok && b_ok ? 1 : 0;
}

bool style_flat_flags(int32_t number) {
  const design_style* e = style_entry(number == 4 ? 0 : number);
  if (!e) return false;
  const bool flags = (uint32_t(e->word[28]) & 0x80000100u) == 0x80000100u;
  if (number == 9) return flags;
  const FrameLine l0 = line(*e, 0), l1 = line(*e, 1);
  return (l0.kind == 2 && l0.width > 2 && l1.width < 1) || flags;
}

namespace {

int32_t calculate_into(Calc& c, int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                       int32_t object_flags, int32_t centre) {
  WindowAreas* out = &c.out;
  const int32_t given_parts = parts;
  int32_t P = parts;
  bool surface = false, sliders_only = false;
  const int32_t design_flags = design_state().settings.flags_a;
  if (object_flags != -1) {
    if (uint32_t(style) == kNoBorder && (design_flags & kClientSurfaceFlag)) surface = true;
    if (object_flags & kAreaSurfaceFrame) surface = true;
    if (object_flags & kAreaSlidersOnly) {
      sliders_only = true;
      P &= 0xFC0;
    }
    object_flags &= ~(kAreaSlidersOnly | kAreaSurfaceFrame);
  }
  // Step 2.
  std::memset(out, 0xFF, sizeof *out);
  const bool V = P & 0x1C0, Hz = P & 0xE00, Mn = P & 0x1000;
  const bool Cap = (P & 0x10) && (P & 0xA) != 0x8;
  Style s{};
  const bool styled = style != -1;
  bool rerun = false;
  if (!styled) {
    for (int k : {kAreaOuter, kAreaGiven, kAreaInside, kAreaClient}) c.put(k, x, y, width, height);
  } else {
    // Step 3.
    s.n = int32_t(uint32_t(style) & 0x7FFFFFFFu);
    if (s.n >= kDesignStyleCount) return -1;
    design_style* entry = core_tables().design_styles ? &core_tables().design_styles[s.n] : nullptr;
    if (!entry) return -1;
    s.e = entry;
    const design_style& E = *entry;
    const uint32_t flags = uint32_t(E.word[28]);
    const FrameLine l0 = line(E, 0), l1 = line(E, 1), l2 = line(E, 2), l3 = line(E, 3), l4 = line(E, 4);
    const bool no_border = uint32_t(style) & kNoBorder;
    s.large = flags & 0x40000000u;
    s.spaced = (flags & 0x80000200u) == 0x80000200u ||
               (!(flags & 0x80000000u) && l0.kind == 2 && l0.width > 2 && l1.width < 1);
    s.flat = style_flat_flags(s.n);
    // Step 4.
    int32_t K, B, A;
    s.surface = surface;
    if (surface) {
      K = 8;
      B = sliders_only ? 0 : std::max(current_frame_widths().border, 4);
      s.flat = true;
      s.spaced = false;
      s.I = 4;
      A = 1;
    } else {
      K = l0.kind;
      B = l0.width;
      s.I = 0;
      A = E.word[20] == 14 ? 1 : 0;
    }
    if (no_border) B = 0;
    B = border_value(B);
    const FrameLine Z{B == 0 && (flags & 0x80000) && !(P & 0x10) ? 0 : 8, 0};
    // Step 5.
    const WindowMetrics& m = window_metrics();
    int32_t G;
    if ((design_flags & kOwnSizesFlag) || s.n == 5 || s.n == 7 || s.n == 9) {
      G = style_caption_height(nullptr, s.n) + 1;
    } else {
      entry->word[27] = m.cy_caption * 256 + m.cy_vthumb;
      G = m.menu_height;
    }
    s.T = E.word[27] & 0xFF;
    const int32_t T = s.T;
    if (s.n == 0 || s.n == 2 || s.n == 4 || s.n == 9) {
      s.C = m.caption_height;
      s.R = s.large ? s.C - 2 : s.C;
    } else {
      s.C = std::max(T, m.min_caption_height);
      if (s.large) s.C = std::max(s.C, 20);
      s.R = 0;
    }
    const int32_t C = s.C, R = s.R;
    // Step 6.
    const int32_t W = B + 1;
    QeRect F{x + W, y + W, width - 2 * W, height - 2 * W};
    const bool widen = surface ? B == 0 : (B == 0 || K == 0 || K == 1 || K == 9 || K == 12 || K == 13);
    if (widen) F = {F.x - 1, F.y - 1, F.w + 2, F.h + 2};
    const int32_t X2 = F.x + F.w;
    int32_t Y2 = F.y + F.h;
    if (Y2 == screen_state().height_1 && B == 0) ++Y2;
    // Step 7.
    const int32_t t = both_ranges_active(l0, l2) || (l0.kind == 7 && (flags & 0x80000)) ? 1 : 0;
    const int32_t d = both_lines_drawn(l2, l2);
    s.Rp = surface ? R + 8 : R;
    const int32_t Rp = s.Rp;
    // Step 8.
    if (P & 0x2) c.put(kAreaBox1, F.x - t, Y2 - R, Rp + t, R + t);
    if (P & 0x4) c.put(kAreaBox2, X2 - Rp, Y2 - R, R + t, R + t);
    if (P & 0x2000) c.put(kAreaBox3, c.set[kAreaBox2] ? c.r(kAreaBox2).x - R : X2 - Rp, Y2 - R, R + t, R + t);
    if (P & 0x20) c.put(kAreaSizeBox, X2 - R, F.y, R + t, R + t);
    // Step 9.
    const int32_t ax = X2 - T + A;
    const int32_t q = Cap || c.set[kAreaBox3] || c.set[kAreaBox2] ? 1 : 0;
    if (P & 0x40) c.put(kAreaArrowUp, ax, Y2 - q * C - (Mn ? G : 0) - T, T + t - A, T + t);
    if (P & 0x80) c.put(kAreaArrowDown, ax, F.y + (c.set[kAreaSizeBox] ? T : 0) - t, T + t - A, T + t);
    if (P & 0x200) c.put(kAreaArrowLeft, F.x - t, F.y - t, T + t, T + t - A);
    if (P & 0x400)
      c.put(kAreaArrowRight, X2 - T * (V || c.set[kAreaSizeBox] ? 2 : 1), F.y - t, T + t, T + t - A);
    // Step 10.
    const bool boxes78 = c.set[kAreaBox3] || c.set[kAreaBox2];
    if (Cap || (P & 0x2006)) {
      const int32_t R2 = s.spaced ? R + 2 : R;
      const int32_t cx = F.x + (c.set[kAreaBox1] ? R2 - both_lines_drawn(l2, l1) : -both_ranges_active(l0, l1));
      const int32_t n78 = (c.set[kAreaBox3] ? 1 : 0) + (c.set[kAreaBox2] ? 1 : 0);
      c.put(kAreaCaption, cx, Y2 - C,
            X2 - n78 * R2 - cx + (boxes78 ? both_lines_drawn(l1, l2) : both_ranges_active(l0, l1)),
            C + both_ranges_active(l0, l1));
    }
    // Step 11.
    const int32_t mh = both_ranges_active(l0, l4);
    if (V) {
      const QeRect& down = c.r(kAreaArrowDown);
      c.put(kAreaTrackV, down.x, down.y + T, down.w, c.r(kAreaArrowUp).y - (down.y + T) + d);
    }
    if (Hz) {
      const int32_t hx = F.x - d + T;
      c.put(kAreaTrackH, hx, F.y - mh, c.r(kAreaArrowRight).x - hx + d, T + mh - A);
      if (V) {
        const int32_t grow = c.r(kAreaArrowDown).h;
        c.r(kAreaArrowDown).y += grow;
        c.r(kAreaTrackV).y += grow;
        c.r(kAreaTrackV).h -= grow;
      }
    }
    // Step 12.
    int32_t L = F.x - x;
    if (s.n == 0) L = m.frame_width;
    if (surface) L = B;
    int32_t a = 0, b = 0;
    if (!no_border && (l3.width > 0 || l0.width < 1) && s.n != 0) {
      a = both_ranges_active(l0, l3);
      b = both_lines_drawn(l3, l4);
    }
    const int32_t e = both_lines_drawn(l3, l4);
    const bool any_caption = Cap || c.set[kAreaBox1] || c.set[kAreaBox3] || c.set[kAreaBox2];
    QeRect inside;
    inside.x = x + L;
    inside.w = width - 2 * L - (V ? T : 0) + a + (V ? e : a);
    inside.y = y + L + (Hz ? T : 0) - (Hz ? e : a);
    inside.h = height - 2 * L - (any_caption ? C : 0) - (Mn ? G : 0) - (Hz ? T : 0) + (Hz ? b : 2 * a);
    if (l3.width > 0) inside.h += Mn ? both_lines_drawn(l3, Z) : Cap ? both_lines_drawn(l3, l1) : a;
    c.put(kAreaInside, inside.x, inside.y, inside.w, inside.h);
    c.put(kAreaGiven, x, y, width, height);
    c.put(kAreaOuter, x, y, width, height);
    const int32_t z = current_frame_widths().shadow;
    if (surface && z != 0) c.put(kAreaOuter, x - z / 2, y - z, width + z + z / 2, height + z + z / 2);
    if (Mn) {
      const int32_t k = std::min(style_shade_mode(s.n), 2);
      c.r(kAreaMenu).y = inside.y + inside.h + k;
      c.r(kAreaMenu).h = G + both_lines_drawn(l2, Z) - k;
    }
    QeRect client;
    inset_rect(inside, &client, no_border ? 0 : l3.width);
    if (Mn) client.h -= 2;
    c.put(kAreaClient, client.x, client.y, client.w, client.h);
  }
  // Step 13.
  if (object_flags == kAreaClientGiven) {
    const QeRect cl = c.r(kAreaClient);
    const int32_t again = (sliders_only ? kAreaSlidersOnly : 0) | (surface ? kAreaSurfaceFrame : 0);
    Calc again_calc{*out};
    calculate_into(again_calc, 2 * x - cl.x, 2 * y - cl.y, 2 * width - cl.w, 2 * height - cl.h, given_parts,
                   styled ? s.n : -1, again, 0);
    std::copy(std::begin(again_calc.set), std::end(again_calc.set), std::begin(c.set));
    rerun = true;
  }
  if (styled) {
    // Step 14.
    const QeRect& box1 = c.r(kAreaBox1);
    if (s.large && c.r(kAreaCaption).h > 10 && (rerun || (box1.w > 10 && box1.h > 10 && box1.x == 0)))
      large_boxes(c);
  }
  // Step 15.
  if (centre == 1) center_on_monitor(out);
  if (styled) {
    const design_style& E = *s.e;
    const FrameLine l0 = line(E, 0), l1 = line(E, 1), l2 = line(E, 2);
    // Step 16.
    if ((P & 0xA) == 0x8) {
      const int32_t q = both_ranges_active(l0, l1);
      QeRect& client = c.r(kAreaClient);
      c.put(kAreaCaption, client.x - q, client.y + client.h - s.C, client.w + q + (V ? both_lines_drawn(l1, l2) : q),
            s.C + q);
      client.h -= s.C;
    }
    // Step 17.
    if (s.flat && !s.large) flat_boxes(c, s);
    // Step 18.
    split_arrows(c, V, Hz);
  }
  // Step 19.
  c.r(kAreaMenu).x = c.r(kAreaInside).x;
  c.r(kAreaMenu).w = c.r(kAreaInside).w;
  // Without a style there is no menu bar to fit under a caption.
  if (styled && Mn && Cap) c.r(kAreaMenu).h = c.r(kAreaCaption).y - c.r(kAreaMenu).y;
  return 0;
}

}  // namespace

int32_t calculate_window(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                         WindowAreas* out, int32_t object_flags, int32_t centre) {
  if (!out) return -1;
  Calc c{*out};
  return calculate_into(c, x, y, width, height, parts, style, object_flags, centre);
}

int32_t calc_obj_work_area(const obj_rec* object, WindowAreas* out, int32_t x, int32_t y) {
  if (!object || !out) return -1;
  const int16_t type = object->typ;
  if (type != QE_L_BOX && type != QE_FIRSTOBJECT && type != QE_G_BOX && type != QE_I_BOX && type != QE_BITMAP)
    return -1;
  if (x == -1 && y == -1) {
    const obj_rec* head = tree_head(const_cast<obj_rec*>(object));
    x = head ? head->x : 0;
    y = head ? head->y + head->height : 0;
  }
  int32_t style = object->design, flags = 0, centre = 0;
  WindowMetrics& m = window_metrics();
  const int32_t saved_min = m.min_caption_height;
  design_style* styles = core_tables().design_styles;
  design_style* entry = styles && object->design < kDesignStyleCount ? &styles[object->design] : nullptr;
  const design_style saved_entry = entry ? *entry : design_style{};
  if (type == QE_FIRSTOBJECT) {
    if (object->attr & 0x840) style = 4;
    flags = (object->attr & 0x20) ? kAreaClientGiven : 0;
    centre = (object->attr & 0x2) ? 1 : 0;
  } else {
    // The object's own font decides how high a caption must be.
    const int32_t font_height = object->font_height;
    if (object->design == 9 && styles)
      m.min_caption_height = ((styles[9].word[27] >> 8) & 0xFF) + 2 * styles[9].word[5];
    else if (object->design & 0x80)
      m.min_caption_height = font_height + 6;
    else
      m.min_caption_height = font_height + 2 * (entry ? entry->word[5] : 0) + 2;
  }
  if (entry && (object->attr & 0x800)) {
    entry->word[0] = entry->word[12] = 9;
    entry->word[1] = entry->word[13] = 0;
  }
  int32_t result = 0;
  if ((object->attr & 0x800) && object->elements == 0) {
    std::memset(out, 0xFF, sizeof *out);
    for (int k : {kAreaGiven, kAreaInside, kAreaClient})
      out->rect[k] = {object->x + x, object->y + y, object->width, object->height};
  } else {
    result = calculate_window(object->x + x, object->y + y, object->width, object->height, object->elements, style,
                              out, flags | int32_t(object->attr & 0x800), centre);
  }
  if (entry) *entry = saved_entry;
  m.min_caption_height = saved_min;
  return result;
}

void fit_to_monitor(int32_t x, int32_t y, QeRect* out) {
  const ScreenState& st = screen_state();
  auto bottom_up = [&](const platform::Rect& r) {
    return QeRect{r.left, st.height_1 - (r.bottom - 1), int32_t(r.width()), int32_t(r.height())};
  };
  const auto& monitors = st.monitors;
  size_t found = monitors.size();
  for (size_t i = 0; i < monitors.size() && found == monitors.size(); ++i) {
    const QeRect m = bottom_up(monitors[i]);
    if (x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h) found = i;
  }
  for (size_t i = 0; i < monitors.size() && found == monitors.size(); ++i)
    if (x >= monitors[i].left && x < monitors[i].right) found = i;
  if (found == monitors.size()) {
    *out = {0, 0, st.width_1 + 1, st.height_1 + 1};
    return;
  }
  // The task bar is what the monitor's work area leaves out.
  *out = bottom_up(found < st.work_areas.size() ? st.work_areas[found] : monitors[found]);
}

void center_on_monitor(WindowAreas* areas) {
  const ScreenState& st = screen_state();
  QeRect M{st.desktop_rect.x, st.desktop_rect.y, st.desktop_rect.w, st.desktop_rect.h};
  int32_t cx = -1, cy = -1;
  const auto& stack = window_stack();
  const int32_t served = current_task();
  bool placed = false;
  if (stack.size() > 1) {
    const window_rec& top = stack.back();
    const task_entry* own = server_area().entry(served);
    const task_entry* parent_entry = nullptr;
    if (own && own->parent > 0)
      for (int32_t i = 0; const task_entry* e = server_area().entry(i); ++i)
        if (e->pid == own->parent) parent_entry = e;
    const bool ours = top.task == served || (parent_entry && server_area().entry(top.task) == parent_entry);
    if (top.tree && _qe_addr_check(reinterpret_cast<intptr_t>(top.tree)) && ours && served != find_desktop_task() &&
        !is_taskbar_obj(top.tree)) {
      cx = top.x + top.w / 2;
      cy = top.y + top.h / 2;
      fit_to_monitor(cx, cy, &M);
      placed = true;
    }
  }
  if (!placed && !st.monitors.empty()) {
    const PointerPosition p = pointer_position();
    const int32_t py = st.height_1 - p.y;  // the monitors are in screen rows
    bool found = false;
    for (const platform::Rect& m : st.monitors) {
      if (p.x < m.left || p.x > m.right || py < m.top || py > m.bottom) continue;
      fit_to_monitor(int32_t((int64_t{m.left} + m.right) / 2), st.height_1 - int32_t((int64_t{m.top} + m.bottom) / 2),
                     &M);
      cx = M.x + M.w / 2;
      cy = M.y + M.h / 2;
      found = true;
      break;
    }
    if (!found) cx = cy = -1;
  } else if (!placed) {
    const int32_t columns = st.width_1 + 1, rows = st.height_1 + 1;
    const PointerPosition p = pointer_position();
    cx = columns / 2;
    cy = rows / 2;
    if (st.width_1 > 2 * st.height_1)
      cx = p.x < st.width_1 / 2 ? columns / 4 : 3 * columns / 4;
    else if (2 * st.height_1 > 3 * st.width_1)
      cy = p.y < st.height_1 / 2 ? rows / 4 : 3 * rows / 4;
  }
  QeRect r = areas->rect[kAreaGiven];
  if (st.win8_or_later) inset_rect(r, &r, window_metrics().frame_width - 1);
  int32_t nx = std::max(cx - r.w / 2, M.x);
  int32_t ny = std::max(cy - r.h / 2, M.y + icon_bottom_margin());
  if (nx + r.w > M.x + M.w) nx = M.x + M.w - r.w;
  if (ny + r.h > M.y + M.h) ny = M.y + M.h - r.h;
  const int32_t dx = nx - r.x, dy = ny - r.y;
  for (QeRect& k : areas->rect) {
    k.x += dx;
    k.y += dy;
  }
}

namespace handlers {

int32_t calculate_window(Call& c) {
  auto* out = static_cast<WindowAreas*>(c.resolve(c.arg[6], sizeof(WindowAreas)));
  if (!out || !_qe_addr_check(c.arg[6])) return -1;
  return qe::calculate_window(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4], c.arg[5], out, c.arg[7], c.arg[8]);
}

}  // namespace handlers
}  // namespace qe
