#include <algorithm>
#include <cstdio>

#include "server/core/core_tables.h"
#include "server/core/focus_rules.h"
#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/forms/style_box.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/render/group_boxes.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
#include "server/render/object_text_boxes.h"
#include "server/render/redraw_state.h"
#include "server/render/registers/register_layout.h"
#include "server/render/server_palette.h"
#include "server/render/corner_lists.h"
#include "server/render/visible_pieces.h"

namespace qe {
namespace {

constexpr int kFlagDisabledText = 27, kFlagThemedFrame = 92;
constexpr int kFlagKeepLayout = 108, kFlagNoBorder = 210, kFlagNoPageObjects = 235;
constexpr int32_t kSeeThrough = 254;
constexpr uint32_t kSelectable = 0x1;  // handle bit: the register takes the focus
constexpr int32_t kLookLightTabs = 0x1000;  // look flag: inactive tabs in the light shade
constexpr int32_t kAccentOuter = 87, kAccentInner = 28, kRoundMid = 67, kRoundInner = 29;

int32_t shade_of(int32_t c, bool light) {
  int32_t l = c, d = c;
  shade_colors(c, &l, &d);
  return light ? l : d;
}
// The pen of flat frames: the dark shade of the light one.
int32_t flat_pen(int32_t c) { return shade_of(shade_of(c, true), false); }

void ring(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  if (w <= 0 || h <= 0) return;
  fill_area(x, y, w, 1, colour);
  fill_area(x, y + h - 1, w, 1, colour);
  fill_area(x, y, 1, h, colour);
  fill_area(x + w - 1, y, 1, h, colour);
}

// The drawn object and corner flags of a scope, put back when it ends.
struct KeptDrawing {
  obj_rec* drawn = drawn_object();
  int32_t corners = corner_flags;
  ~KeptDrawing() {
    drawn_object() = drawn;
    corner_flags = corners;
  }
};

int32_t current_page(const obj_rec* reg) {
  const RscGlobals& g = rsc();
  if (reg->structur < 0 || reg->structur >= g.state_desc_count || !g.state_descs) return 0;
  return std::max<int32_t>(0, g.state_descs[reg->structur].current);
}

// The tab of the current page; the first when the page has none, -1 without tabs.
int32_t current_tab(const obj_rec* reg, const register_layout& l) {
  const int32_t page = current_page(reg);
  for (int32_t i = 0; i < l.tab_count; ++i)
    if (l.tabs[i].page == page) return i;
  return l.tab_count > 0 ? 0 : -1;
}

bool has_tab_row(const obj_rec* reg) { return !(reg->attr & (kRegisterNoFrame | kRegisterContainer)); }

void draw_tab_text(obj_rec* reg, const register_tab& t, bool selectable_look) {
  char16_t** text = get_entry_text(reg, t.page);
  if (!text || !*text) return;
  const state_entry* e = get_state_entry(reg, t.page);
  const bool enabled = (reg->handle & kSelectable) && !(e && (*e & kPageDisabled));
  qe_wchar marked[kHotkeyBufferUnits];
  const qe_wchar* shown = *text;
  if (enabled) shown = mark_hotkey(shown, register_page_hotkey(reg, t.page), marked);
  const int32_t was = test_state_flag(kFlagDisabledText);
  if (!enabled || !selectable_look) set_state_flag(kFlagDisabledText);
  draw_object_text_box(reg, t.x, t.y, t.w, t.h, -2, shown, 0, nullptr, 0, reg->attr | kAttrPlainText);
  if (!was) clear_state_flag(kFlagDisabledText);
}

// Fills the page area; true when it filled.
bool fill_page(obj_rec* reg, const register_layout& l, int32_t colour, bool transparent) {
  const QeRect& p = l.page_rect;
  if (!(reg->attr & kRegisterNoFrame)) {
    if (transparent) return false;
    int32_t h = p.h;
    if ((reg->attr & kRegisterContainer) && !has_tab_row(reg)) h = l.origin_y + reg->y + reg->height - p.y;
    fill_area(p.x, p.y, p.w, h, colour);
    return true;
  }
  if (transparent && (test_state_flag(197) || test_state_flag(kFlagNoPageObjects))) return false;
  fill_area(l.origin_x + reg->x, l.origin_y + reg->y, reg->width, reg->height, colour);
  return true;
}

// The page objects of the current page, their marks cleared so that a page
// change draws them again.
void draw_page_objects(obj_rec* reg) {
  obj_rec* head = tree_head(reg);
  if (!head) return;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->refer_to_obj == reg->name) o->flag_a &= uint8_t(~kFlagACopied);
  const state_entry* e = get_state_entry(reg, current_page(reg));
  const int32_t page = register_page_count(reg) > 0 && e ? (*e & 0xFFF) : -1;
  obj_rec* drawn = drawn_object();
  drawn_object() = nullptr;
  draw_obj_typs(head, reg->name, page);
  drawn_object() = drawn;
}

void draw_scroll_bars(obj_rec* reg, const register_layout& l, int32_t colour) {
  const int32_t vw = reg->h_length, vh = reg->v_length;
  if (l.view_rect.w >= vw && l.view_rect.h >= vh) return;
  area_rec* a = register_tab_rects(reg);
  if (!a) return;
  const int32_t was = test_state_flag(kFlagNoBorder);
  set_state_flag(kFlagNoBorder);
  draw_style_box(reg, reg->handle, nullptr, 0, reg->attr, colour, 6, a, reg->v_pos, std::max(0, vh - l.view_rect.h),
                 reg->h_pos, std::max(0, vw - l.view_rect.w), 4);
  if (!was) clear_state_flag(kFlagNoBorder);
  mem_free(a);
}

void flat_tab(const QeRect& r, int32_t colour, int32_t n, bool current, bool bottom) {
  const int32_t pen = flat_pen(colour);
  fill_area(r.x, r.y, r.w, r.h, current ? colour : shade_of(colour, true));
  for (int32_t i = 0; i < n; ++i) ring(r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i, pen);
  if (!current || r.w < 3) return;
  // Two accent lines along the tab-row side.
  const int32_t outer = bottom ? r.y : r.y + r.h - 1, inner = bottom ? outer + 1 : outer - 1;
  fill_area(r.x, outer, r.w, 1, kAccentOuter);
  fill_area(r.x + 1, inner, r.w - 2, 1, kAccentInner);
}

void rounded_tab(const QeRect& r, int32_t colour, int32_t n, bool current, bool bottom) {
  if (!current) {
    frame_desc fd{r.w, r.h - 4, 2, 2, 16, 0, colour, -1, -1};
    draw_3d_frame(fd, r.x, bottom ? r.y + 1 : r.y);
    return;
  }
  draw_round_box(r.x, r.y, r.w, r.h, n, colour, colour, 0);
  const int32_t row = bottom ? r.y : r.y + r.h - 1, step = bottom ? 1 : -1, end = r.x + r.w - 1 - n;
  fill_area(r.x + 2, row, end - r.x - 1, 1, kAccentInner);
  fill_area(r.x + 1, row + step, end - r.x, 1, kRoundMid);
  fill_area(r.x + 1, row + 2 * step, end - r.x, 1, kRoundInner);
}

// Kind 4 with thin rings darkens its edge to half the colour.
// Around its frame (the tab row, beside and between the tabs) the register
// shows what lies below it. Drawn on its own, through a shadow bitmap, nothing
// else paints there, and a hidden page leaves its tab's place to fill; a
// whole window's refresh has drawn it already.
void repaint_around_frame(obj_rec* reg, const register_layout& l, int32_t ox, int32_t oy) {
  if (redraw_state().window_refresh_active && redrawn_object() != reg) return;
  QeRect o = object_outer_rect(reg);
  o.x += ox, o.y += oy;
  const QeRect& f = l.frame_rect;
  const int32_t f_bottom = f.y + f.h, o_bottom = o.y + o.h;
  const QeRect bands[] = {
      {o.x, o.y, o.w, std::min(f.y, o_bottom) - o.y},
      {o.x, std::max(f_bottom, o.y), o.w, o_bottom - std::max(f_bottom, o.y)},
      {o.x, f.y, f.x - o.x, f.h},
      {f.x + f.w, f.y, o.x + o.w - f.x - f.w, f.h},
  };
  for (const QeRect& b : bands)
    if (b.w > 0 && b.h > 0) (void)redraw_below(nullptr, b.x, reg, b.y, b.w, b.h);
}

int32_t half_colour(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return find_palette_rgb(int(e >> 16 & 0xff) / 2, int(e >> 8 & 0xff) / 2, int(e & 0xff) / 2, 0);
}

}  // namespace

void draw_register_tab(obj_rec* reg, int32_t x, int32_t y, int32_t right, int32_t bottom, int32_t colour,
                       int32_t current, int32_t position) {
  const register_layout* l = register_layout_of(reg);
  if (!l || right < x || bottom <= y) return;
  KeptDrawing kept;
  drawn_object() = nullptr;
  frame_style f{};
  (void)object_frame_style(reg, &f);
  const int32_t n = std::max(0, f.width);
  const bool below = reg->attr & kRegisterBottom;
  QeRect r{x, y, right - x + 1, bottom - y};
  // The current tab reaches into the frame so that both merge.
  if (current) {
    const int32_t reach = std::min(f.kind == 16 ? 2 : 7, n + 1);
    if (!below) r.y -= reach;
    r.h += reach;
  }
  corner_flags += below ? 6 : 9;
  if (f.kind == 0) {
    flat_tab(r, colour, n, current, below);
  } else if (f.kind == 16) {
    rounded_tab(r, colour, n, current, below);
  } else {
    set_state_flag(kFlagThemedFrame);
    if (f.kind == 2) set_state_flag(kFlagPlainInside);
    const int32_t options = f.kind == 2 ? 0
                            : below    ? (current ? 0x240000 : 0x400000)
                                       : (current ? 0x140000 : 0x80000);
    const int32_t style = f.kind == 4 ? n : 2;
    frame_desc fd{r.w, r.h, style, std::min(n, kMaxRings), f.kind, options, colour,
                  f.kind == 4 && n < 2 ? half_colour(colour) : -1, -1};
    draw_3d_frame(fd, r.x, r.y);
    for (int flag : {kFlagThemedFrame, kFlagPlainInside, 211}) clear_state_flag(flag);
  }
  (void)position;
}

void draw_register_frame(obj_rec* reg, int32_t colour, int32_t mode) {
  register_layout* l = register_layout_of(reg);
  if (!reg || !l) return;
  const QeRect fr = l->frame_rect;
  if (reg->attr & kRegisterContainer) {
    if ((l->flags & 1) && reg->color != kSeeThrough) {
      const int32_t c = reg->color == 0xff ? object_color(reg) : reg->color;
      const QeRect& p = l->page_rect;
      ring(p.x - 1, p.y - 1, p.w + 2, p.h + 2, c);
    }
    const DrawingState& ds = drawing_state();
    const int32_t ox = ds.origin_x, oy = ds.origin_y;
    set_draw_origin(l->origin_x, l->origin_y);
    draw_group_box(reg);
    set_draw_origin(ox, oy);
    return;
  }
  if (reg->attr & kRegisterNoFrame) {
    if (colour > 253 || colour < 0) return;
    for (int32_t i = 0; i < l->page_rect.x - fr.x; ++i) ring(fr.x + i, fr.y + i, fr.w - 2 * i, fr.h - 2 * i, colour);
    return;
  }
  KeptDrawing kept;
  drawn_object() = nullptr;
  frame_style f{};
  (void)object_frame_style(reg, &f);
  const int32_t n = std::max(0, f.width);
  const bool below = reg->attr & kRegisterBottom;
  if (mode == 0) {
    if (f.kind == 0) {
      fill_area(fr.x + n, fr.y + n, fr.w - 2 * n, fr.h - 2 * n, colour);
      for (int32_t i = 0; i < n; ++i) ring(fr.x + i, fr.y + i, fr.w - 2 * i, fr.h - 2 * i, flat_pen(colour));
    } else if (f.kind == 16) {
      draw_round_box(fr.x, fr.y, fr.w, fr.h, n, colour, -1, 0);
    } else {
      corner_flags = below ? 6 : 9;
      set_state_flag(kFlagThemedFrame);
      frame_desc fd{fr.w, fr.h, f.kind == 4 ? n : 2, std::min(n, kMaxRings), f.kind, 0, colour,
                    f.kind == 4 && n < 2 ? half_colour(colour) : -1, -1};
      draw_3d_frame(fd, fr.x, fr.y);
      clear_state_flag(kFlagThemedFrame);
      corner_flags = 0;
    }
  }
  // A current page without a tab of its own takes the first; none without tabs.
  const int32_t pos = current_tab(reg, *l);
  if (pos < 0) return;
  const register_tab& t = l->tabs[pos];
  draw_register_tab(reg, t.x, t.y, t.x + t.w - 1, t.y + t.h, colour, 1, pos);
  if (mode == 0 && l->button_rect.w > 0) {
    frame_desc fd{l->button_rect.w, l->button_rect.h, 1, 1, 4, 0, colour, -1, -1};
    draw_3d_frame(fd, l->button_rect.x, l->button_rect.y);
  }
  // Lines in the colour open the frame under the current tab, one per ring.
  const int32_t edge = below ? fr.y : fr.y + fr.h - 1;
  for (int32_t i = 0; i <= n && t.w > 2 * n; ++i) {
    const int32_t row = below ? edge + i : edge - i;
    const int32_t from = t.x + n - std::min(i, n), to = t.x + t.w - 1 - n + std::min(i, n);
    fill_area(from, row, to - from + 1, 1, colour);
  }
}

void draw_register(obj_rec* reg, int32_t mode, int32_t colour) {
  if (!reg || reg->typ != QE_REGISTER) return;
  const bool contents = mode != 3 && mode != 2;
  if (mode == 3) mode = 0;
  if (colour == -1) colour = object_color(reg);
  const bool transparent = reg->color == kSeeThrough && (reg->attr & (kRegisterContainer | kRegisterNoFrame));
  const RedrawState& rs = redraw_state();
  register_layout* l = register_layout_of(reg);
  const bool keep = l && rs.window_refresh_active && test_state_flag(kFlagKeepLayout) &&
                    l->tab_count == register_page_count(reg);
  if (!keep) layout_register(reg);
  l = register_layout_of(reg);
  if (!l) return;
  bool pages = contents;
  if (rs.window_refresh_active && rects_overlap(l->view_rect, rs.refresh_area) == 2 && mode == 0) pages = false;
  DrawingState& ds = drawing_state();
  const int32_t ox = ds.origin_x, oy = ds.origin_y;
  set_draw_origin(0, 0);
  const bool trace = server_protocol_on();
  if (trace) {
    char line[120];
    std::snprintf(line, sizeof line, "%cdraw_register(x=%d,y=%d,w=%d,h=%d,mode=%d,color=%d)", 0x0C,
                  int(l->frame_rect.x), int(l->frame_rect.y), int(l->frame_rect.w), int(l->frame_rect.h), int(mode),
                  int(colour));
    write_protocol_line(line);
  }
  const bool tab_row = has_tab_row(reg);
  if (tab_row && mode != 2) {
    repaint_around_frame(reg, *l, ox, oy);
    // What lies below may hold this register on a page: it was laid out again.
    l = register_layout_of(reg);
    if (!l) return;
  }
  const int32_t cur = current_tab(reg, *l);
  const int32_t inactive = (design_looks().look_flags & kLookLightTabs) ? shade_of(colour, true) : colour;
  if (mode != 2) {
    if (tab_row)
      for (int32_t i = 0; i < l->tab_count; ++i) {
        const register_tab& t = l->tabs[i];
        if (i == cur || t.w <= 4) continue;
        draw_register_tab(reg, t.x, t.y, t.x + t.w - 1, t.y + t.h, inactive, 0, i);
        draw_tab_text(reg, t, reg->handle & kSelectable);
      }
    obj_rec* drawn = drawn_object();
    if (!test_state_flag(kFlagKeepLayout)) drawn_object() = reg;
    const bool filled = fill_page(reg, *l, colour, transparent);
    if (!(filled && mode == 0 && !tab_row)) draw_register_frame(reg, colour, 0);
    drawn_object() = drawn;
  } else if (tab_row) {
    draw_register_frame(reg, colour, 2);
  }
  if (tab_row && cur >= 0) draw_tab_text(reg, l->tabs[cur], true);
  if (contents) draw_scroll_bars(reg, *l, colour);
  set_draw_origin(ox, oy);
  if (pages && !test_state_flag(kFlagKeepLayout) && !test_state_flag(kFlagNoPageObjects)) draw_page_objects(reg);
  if (trace) {
    char line[16];
    std::snprintf(line, sizeof line, "%cdone", char(0x9D));
    write_protocol_line(line);
  }
}

int32_t draw_register_obj(obj_rec* reg, obj_rec*, const frame_style&, int32_t, int32_t) {
  draw_register(reg, 0, -1);
  return 1;
}

}  // namespace qe
