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
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/render/icon_grid.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_buffers.h"
#include "server/forms/theme_styles.h"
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

// One calculation: the record and which of its rectangles were written.
struct Calc {
  area_rec& out;
  bool set[kAreaRects] = {};
  QeRect& r(int k) { return out.rect[k]; }
  void put(int k, int32_t x, int32_t y, int32_t w, int32_t h) {
    out.rect[k] = {x, y, w, h};
    set[k] = true;
  }
};

// What a call asks for, after step 1.
struct Request {
  QeRect given;
  int32_t parts;         // as given, for a second calculation
  int32_t P;             // the parts used
  int32_t style;
  int32_t object_flags;  // without the sliders-only and surface bits
  bool surface = false, sliders_only = false;
  bool V = false, Hz = false, Mn = false, Cap = false;
};

// The style's values for one call (steps 3 to 7).
struct Frame {
  design_style* e = nullptr;
  int32_t n = 0;
  uint32_t flags = 0;
  FrameLine l[5];
  FrameLine Z;
  bool no_border = false, surface = false, large = false, spaced = false, flat = false;
  int32_t K = 0, B = 0, A = 0, I = 0, T = 0, C = 0, R = 0, Rp = 0, G = 0, t = 0, d = 0;
  QeRect F{};
  int32_t X2 = 0, Y2 = 0;
};

int32_t border_value(int32_t b) {
  if (b < 0) return 0;
  return b > 0xFFFF ? (b & 0xFFFF) : b;
}

Request request_of(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                   int32_t object_flags) {
  Request q{{x, y, width, height}, parts, parts, style, object_flags};
  if (object_flags != -1) {
    const int32_t design_flags = design_state().settings.flags_a;
    if (uint32_t(style) == kNoBorder && (design_flags & kClientSurfaceFlag)) q.surface = true;
    if (object_flags & kAreaSurfaceFrame) q.surface = true;
    if (object_flags & kAreaSlidersOnly) {
      q.sliders_only = true;
      q.P &= 0xFC0;
    }
    q.object_flags &= ~(kAreaSlidersOnly | kAreaSurfaceFrame);
  }
  q.V = q.P & 0x1C0, q.Hz = q.P & 0xE00, q.Mn = q.P & 0x1000;
  q.Cap = (q.P & 0x10) && (q.P & 0xA) != 0x8;
  return q;
}

// Steps 3 to 5: the style's kind, border and sizes; false for no such style.
bool style_values(const Request& q, Frame& f) {
  f.n = int32_t(uint32_t(q.style) & 0x7FFFFFFFu);
  if (f.n >= kDesignStyleCount || !core_tables().design_styles) return false;
  f.e = &core_tables().design_styles[f.n];
  design_style& E = *f.e;
  for (int i = 0; i < 5; ++i) f.l[i] = line(E, i);
  f.flags = uint32_t(E.word[28]);
  f.no_border = uint32_t(q.style) & kNoBorder;
  f.large = f.flags & 0x40000000u;
  f.spaced = (f.flags & 0x80000200u) == 0x80000200u ||
             (!(f.flags & 0x80000000u) && f.l[0].kind == 2 && f.l[0].width > 2 && f.l[1].width < 1);
  f.flat = style_flat_flags(f.n);
  f.surface = q.surface;
  if (q.surface) {
    f.K = 8;
    f.B = q.sliders_only ? 0 : std::max(frame_style_values().border_width, 4);
    f.flat = true;
    f.spaced = false;
    f.I = 4;
    f.A = 1;
  } else {
    f.K = f.l[0].kind;
    f.B = f.l[0].width;
    f.A = E.word[20] == 14 ? 1 : 0;
  }
  if (f.no_border) f.B = 0;
  f.B = border_value(f.B);
  f.Z = {f.B == 0 && (f.flags & 0x80000) && !(q.P & 0x10) ? 0 : 8, 0};
  const WindowMetrics& m = window_metrics();
  if ((design_state().settings.flags_a & kOwnSizesFlag) || f.n == 5 || f.n == 7 || f.n == 9) {
    f.G = style_caption_height(nullptr, f.n) + 1;
  } else {
    E.word[27] = m.cy_caption * 256 + m.cy_vthumb;
    f.G = m.menu_height;
  }
  f.T = E.word[27] & 0xFF;
  if (f.n == 0 || f.n == 2 || f.n == 4 || f.n == 9) {
    f.C = m.caption_height;
    f.R = f.large ? f.C - 2 : f.C;
  } else {
    f.C = std::max(f.T, m.min_caption_height);
    if (f.large) f.C = std::max(f.C, 20);
    f.R = 0;
  }
  return true;
}

// Steps 6 and 7: the frame rectangle and the corrections.
void frame_rect(const Request& q, Frame& f) {
  const int32_t W = f.B + 1;
  const QeRect& g = q.given;
  f.F = {g.x + W, g.y + W, g.w - 2 * W, g.h - 2 * W};
  const int32_t K = f.K;
  const bool widen = f.surface ? f.B == 0 : (f.B == 0 || K == 0 || K == 1 || K == 9 || K == 12 || K == 13);
  if (widen) f.F = {f.F.x - 1, f.F.y - 1, f.F.w + 2, f.F.h + 2};
  f.X2 = f.F.x + f.F.w;
  f.Y2 = f.F.y + f.F.h;
  if (f.Y2 == screen_state().height_1 && f.B == 0) ++f.Y2;
  f.t = both_ranges_active(f.l[0], f.l[2]) || (f.l[0].kind == 7 && (f.flags & 0x80000)) ? 1 : 0;
  f.d = both_lines_drawn(f.l[2], f.l[2]);
  f.Rp = f.surface ? f.R + 8 : f.R;
}

// Steps 8 and 9: caption boxes, size box and arrows where they first go.
void boxes_and_arrows(Calc& c, const Request& q, const Frame& f) {
  const int32_t P = q.P, t = f.t, R = f.R, Rp = f.Rp, T = f.T, A = f.A;
  if (P & 0x2) c.put(kAreaClose, f.F.x - t, f.Y2 - R, Rp + t, R + t);
  if (P & 0x4) c.put(kAreaMaximise, f.X2 - Rp, f.Y2 - R, R + t, R + t);
  if (P & 0x2000)
    c.put(kAreaMinimise, c.set[kAreaMaximise] ? c.r(kAreaMaximise).x - R : f.X2 - Rp, f.Y2 - R, R + t, R + t);
  if (P & 0x20) c.put(kAreaSizeBox, f.X2 - R, f.F.y, R + t, R + t);
  const int32_t ax = f.X2 - T + A;
  const int32_t above = q.Cap || c.set[kAreaMinimise] || c.set[kAreaMaximise] ? 1 : 0;
  if (P & 0x40) c.put(kAreaUp, ax, f.Y2 - above * f.C - (q.Mn ? f.G : 0) - T, T + t - A, T + t);
  if (P & 0x80) c.put(kAreaDown, ax, f.F.y + (c.set[kAreaSizeBox] ? T : 0) - t, T + t - A, T + t);
  if (P & 0x200) c.put(kAreaLeft, f.F.x - t, f.F.y - t, T + t, T + t - A);
  if (P & 0x400)
    c.put(kAreaRight, f.X2 - T * (q.V || c.set[kAreaSizeBox] ? 2 : 1), f.F.y - t, T + t, T + t - A);
}

// Step 10: the caption bar between the boxes.
void caption_bar(Calc& c, const Request& q, const Frame& f) {
  if (!q.Cap && !(q.P & 0x2006)) return;
  const FrameLine *l = f.l;
  const int32_t R2 = f.spaced ? f.R + 2 : f.R;
  const bool right_boxes = c.set[kAreaMinimise] || c.set[kAreaMaximise];
  const int32_t x =
      f.F.x + (c.set[kAreaClose] ? R2 - both_lines_drawn(l[2], l[1]) : -both_ranges_active(l[0], l[1]));
  const int32_t n = (c.set[kAreaMinimise] ? 1 : 0) + (c.set[kAreaMaximise] ? 1 : 0);
  c.put(kAreaCaption, x, f.Y2 - f.C,
        f.X2 - n * R2 - x + (right_boxes ? both_lines_drawn(l[1], l[2]) : both_ranges_active(l[0], l[1])),
        f.C + both_ranges_active(l[0], l[1]));
}

// Step 11: the scroll-bar tracks between the arrows.
void tracks(Calc& c, const Request& q, const Frame& f) {
  const int32_t T = f.T, d = f.d;
  if (q.V) {
    const QeRect& down = c.r(kAreaDown);
    c.put(kAreaVTrack, down.x, down.y + T, down.w, c.r(kAreaUp).y - (down.y + T) + d);
  }
  if (!q.Hz) return;
  const int32_t m = both_ranges_active(f.l[0], f.l[4]);
  const int32_t x = f.F.x - d + T;
  c.put(kAreaHTrack, x, f.F.y - m, c.r(kAreaRight).x - x + d, T + m - f.A);
  if (q.V) {
    const int32_t grow = c.r(kAreaDown).h;
    c.r(kAreaDown).y += grow;
    c.r(kAreaVTrack).y += grow;
    c.r(kAreaVTrack).h -= grow;
  }
}

// Step 12: inside the frame, the outer rectangle, the menu bar and the client area.
void inside_areas(Calc& c, const Request& q, const Frame& f) {
  const FrameLine *l = f.l;
  const QeRect& g = q.given;
  int32_t L = f.F.x - g.x;
  if (f.n == 0) L = window_metrics().frame_width;
  if (f.surface) L = f.B;
  int32_t a = 0, b = 0;
  if (!f.no_border && (l[3].width > 0 || l[0].width < 1) && f.n != 0) {
    a = both_ranges_active(l[0], l[3]);
    b = both_lines_drawn(l[3], l[4]);
  }
  const int32_t e = both_lines_drawn(l[3], l[4]), T = f.T;
  const bool captioned = q.Cap || c.set[kAreaClose] || c.set[kAreaMinimise] || c.set[kAreaMaximise];
  QeRect in;
  in.x = g.x + L;
  in.w = g.w - 2 * L - (q.V ? T : 0) + a + (q.V ? e : a);
  in.y = g.y + L + (q.Hz ? T : 0) - (q.Hz ? e : a);
  in.h = g.h - 2 * L - (captioned ? f.C : 0) - (q.Mn ? f.G : 0) - (q.Hz ? T : 0) + (q.Hz ? b : 2 * a);
  if (l[3].width > 0) in.h += q.Mn ? both_lines_drawn(l[3], f.Z) : q.Cap ? both_lines_drawn(l[3], l[1]) : a;
  c.put(kAreaInner, in.x, in.y, in.w, in.h);
  c.put(kAreaObject, g.x, g.y, g.w, g.h);
  c.put(kAreaOuter, g.x, g.y, g.w, g.h);
  const int32_t z = frame_style_values().shadow_width;
  if (f.surface && z != 0) c.put(kAreaOuter, g.x - z / 2, g.y - z, g.w + z + z / 2, g.h + z + z / 2);
  if (q.Mn) {
    const int32_t k = std::min(style_shade_mode(f.n), 2);
    c.r(kAreaMenu).y = in.y + in.h + k;
    c.r(kAreaMenu).h = f.G + both_lines_drawn(l[2], f.Z) - k;
  }
  QeRect client;
  inset_rect(in, &client, f.no_border ? 0 : l[3].width);
  if (q.Mn) client.h -= 2;
  c.put(kAreaClient, client.x, client.y, client.w, client.h);
}

// Step 14: large caption boxes at the right end, 3:2.
void large_boxes(Calc& c) {
  const int32_t in = c.r(kAreaClient).x - c.r(kAreaObject).x;
  QeRect& cap = c.r(kAreaCaption);
  cap.h = c.r(kAreaObject).y + c.r(kAreaObject).h - cap.y - in;
  const int32_t bw = 3 * cap.h / 2, bh = cap.h - 1, by = cap.y + 1;
  int32_t pos = c.r(kAreaObject).x + c.r(kAreaObject).w - in;
  for (int k : {kAreaClose, kAreaMaximise, kAreaMinimise}) {
    if (!c.set[k]) continue;
    c.put(k, pos - bw, by, bw, bh);
    pos -= bw;
  }
  cap.w = pos - cap.x;
}

// Step 16: the caption bar at the top of the client area.
void inner_caption(Calc& c, const Request& q, const Frame& f) {
  const int32_t edge = both_ranges_active(f.l[0], f.l[1]);
  QeRect& client = c.r(kAreaClient);
  c.put(kAreaCaption, client.x - edge, client.y + client.h - f.C,
        client.w + edge + (q.V ? both_lines_drawn(f.l[1], f.l[2]) : edge), f.C + edge);
  client.h -= f.C;
}

// Step 17: flat caption boxes inside the caption bar, from the right end.
void flat_boxes(Calc& c, const Frame& f) {
  QeRect& cap = c.r(kAreaCaption);
  int32_t margin = (uint32_t(f.e->word[27]) >> 16) & 0xFF;
  int32_t ih, bh, by;
  const int32_t sp = f.spaced ? 1 : 0;
  if (f.spaced) {
    ih = cap.h - 3;
    bh = cap.h - 5;
    margin = 2;
    by = cap.y + 3;
  } else {
    ih = bh = cap.h - 2 * margin;
    by = cap.y + margin;
  }
  if (f.l[0].kind == 4 && f.l[0].width > 2) ++by;
  const int32_t bw = f.surface ? f.Rp : ih;
  int32_t pos = c.r(kAreaInner).x + c.r(kAreaInner).w;
  if (c.set[kAreaClose]) {
    const int32_t x = pos - margin - bw;
    c.put(kAreaClose, x, by + f.I, bw - sp, bh - f.I);
    if (f.surface) {
      c.r(kAreaClose).w += 1;
      c.r(kAreaClose).x -= 1;
    }
    pos = f.spaced ? x - margin : x;
  }
  for (int k : {kAreaMaximise, kAreaMinimise}) {
    if (!c.set[k]) continue;
    const int32_t x = f.spaced ? pos - ih : pos - margin - ih;
    c.put(k, x, by + f.I, ih - sp, bh - f.I);
    if (f.surface && k == kAreaMinimise) c.r(k).w += 1;
    pos = x;
  }
  if (c.set[kAreaClose]) cap.w = pos - cap.x;
  for (int k : {kAreaClose, kAreaMaximise, kAreaMinimise})
    if (c.set[k]) cap.h = std::max(cap.h, c.r(k).y + c.r(k).h - cap.y);
}

// Step 18: arrows that overlap share the room.
void split_arrows(Calc& c, const Request& q) {
  QeRect &left = c.r(kAreaLeft), &right = c.r(kAreaRight);
  if (q.Hz && rects_overlap(left, right)) {
    const QeRect& client = c.r(kAreaClient);
    left.w = client.w / 2;
    right.x = left.x + client.w / 2;
    right.w = client.x + client.w - right.x;
  }
  QeRect &up = c.r(kAreaUp), &down = c.r(kAreaDown);
  if (q.V && rects_overlap(down, up)) {
    const int32_t s = up.y + up.h - down.y;
    down.h = s / 2;
    up.y = down.y + s / 2;
    up.h = s - s / 2;
  }
}

int32_t calculate_into(Calc& c, int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                       int32_t object_flags, int32_t centre) {
  const Request q = request_of(x, y, width, height, parts, style, object_flags);
  std::memset(&c.out, 0xFF, sizeof c.out);
  const bool styled = style != -1;
  Frame f;
  if (!styled) {
    for (int k : {kAreaOuter, kAreaObject, kAreaInner, kAreaClient}) c.put(k, x, y, width, height);
  } else {
    if (!style_values(q, f)) return -1;
    frame_rect(q, f);
    boxes_and_arrows(c, q, f);
    caption_bar(c, q, f);
    tracks(c, q, f);
    inside_areas(c, q, f);
  }
  // Step 13: the rectangle given is the wanted client area; calculate again
  // around it, the result replacing this one.
  bool again = false;
  if (q.object_flags == kAreaClientGiven) {
    const QeRect cl = c.r(kAreaClient);
    const int32_t flags = (q.sliders_only ? kAreaSlidersOnly : 0) | (q.surface ? kAreaSurfaceFrame : 0);
    Calc outer{c.out};
    calculate_into(outer, 2 * x - cl.x, 2 * y - cl.y, 2 * width - cl.w, 2 * height - cl.h, q.parts,
                   styled ? f.n : -1, flags, 0);
    std::copy(std::begin(outer.set), std::end(outer.set), std::begin(c.set));
    again = true;
  }
  if (styled && f.large && c.r(kAreaCaption).h > 10) {
    const QeRect& box1 = c.r(kAreaClose);
    if (again || (box1.w > 10 && box1.h > 10 && box1.x == 0)) large_boxes(c);
  }
  if (centre == 1) center_on_monitor(&c.out);
  if (styled) {
    if ((q.P & 0xA) == 0x8) inner_caption(c, q, f);
    if (f.flat && !f.large) flat_boxes(c, f);
    split_arrows(c, q);
  }
  // Step 19. Without a style there is no menu bar to fit under a caption.
  c.r(kAreaMenu).x = c.r(kAreaInner).x;
  c.r(kAreaMenu).w = c.r(kAreaInner).w;
  if (styled && q.Mn && q.Cap) c.r(kAreaMenu).h = c.r(kAreaCaption).y - c.r(kAreaMenu).y;
  return 0;
}

}  // namespace

int32_t calculate_window(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                         area_rec* out, int32_t object_flags, int32_t centre) {
  if (!out) return -1;
  Calc c{*out};
  return calculate_into(c, x, y, width, height, parts, style, object_flags, centre);
}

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

int32_t calc_obj_work_area(const obj_rec* object, area_rec* out, int32_t x, int32_t y) {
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
    // A window drawn through its own surface gets the frame the server draws.
    if (get_window_buffer_mode(object) & 2) {
      set_frame_style(object);
      flags |= kAreaSurfaceFrame;
    }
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
    for (int k : {kAreaObject, kAreaInner, kAreaClient})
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

void center_on_monitor(area_rec* areas) {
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
    const int32_t desktop = find_desktop_task();  // 0 or -1: none
    if (top.tree && _qe_addr_check(reinterpret_cast<intptr_t>(top.tree)) && ours && (desktop <= 0 || served != desktop) &&
        !is_taskbar_obj(top.task, top.resource, top.tree)) {
      // The object rectangle of its areas where it has them: a platform-framed
      // window's record is its client area alone, and centring on that moved
      // a centred window by its caption whenever it was itself on top.
      QeRect c{top.x, top.y, top.w, top.h};
      if (const auto* a = static_cast<const area_rec*>(top.area_record); a && area_present(a->rect[kAreaObject]))
        c = a->rect[kAreaObject];
      cx = int32_t(c.x + int64_t{c.w} / 2);
      cy = int32_t(c.y + int64_t{c.h} / 2);
      fit_to_monitor(cx, cy, &M);
      placed = true;
    }
  }
  if (!placed && !st.monitors.empty()) {
    const PointerPosition p = pointer_position();
    const int32_t py = st.height_1 - p.y;  // the monitors are in screen rows
    // A pointer not seen yet lies off every screen; the system's own pointer
    // always stands somewhere, so the first monitor takes the window rather
    // than the desktop's corner.
    const bool unseen = p.x == PointerPosition{}.x && p.y == PointerPosition{}.y;
    bool found = false;
    for (const platform::Rect& m : st.monitors) {
      if (!unseen && (p.x < m.left || p.x > m.right || py < m.top || py > m.bottom)) continue;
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
  QeRect r = areas->rect[kAreaObject];
  if (st.win8_or_later) inset_rect(r, &r, window_metrics().frame_width - 1);
  int32_t nx = std::max(cx - r.w / 2, M.x);
  int32_t ny = std::max(cy - r.h / 2, M.y + icon_top_reserve());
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
  auto* out = static_cast<area_rec*>(c.resolve(c.arg[6], sizeof(area_rec)));
  if (!out || !_qe_addr_check(c.arg[6])) return -1;
  return qe::calculate_window(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4], c.arg[5], out, c.arg[7], c.arg[8]);
}

}  // namespace handlers
}  // namespace qe
