#include "server/render/registers/register_layout.h"

#include <algorithm>
#include <cstring>

#include "server/core/core_tables.h"
#include "server/core/focus_rules.h"
#include "server/core/memory.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/objects/object_fonts.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/objects/trees.h"
#include "server/text/font_cache.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int16_t kTabScrollButton = 0x2, kVerticalBar = 0x1c0, kHorizontalBar = 0xe00;

bool page_hidden(const obj_rec* reg, int32_t page) {
  const state_entry* e = get_state_entry(reg, page);
  return e && (*e & kPageHidden);
}

const char16_t* page_text(const obj_rec* reg, int32_t page) {
  char16_t** t = get_entry_text(reg, page);
  return t && *t && **t ? *t : nullptr;
}

// Pages that get a tab: shown and with a text.
bool gets_tab(const obj_rec* reg, int32_t page) { return !page_hidden(reg, page) && page_text(reg, page); }

// A hidden current page gives way to the nearest shown one below it, else above it.
void skip_hidden_current(obj_rec* reg, int32_t count) {
  RscGlobals& g = rsc();
  state_desc& d = g.state_descs[reg->structur];
  int32_t cur = d.current;
  if (cur < 0 || cur >= count) return;  // no page of its own: drawing keeps to the tabs
  while (cur > 0 && page_hidden(reg, cur)) --cur;
  while (cur + 1 < count && page_hidden(reg, cur)) ++cur;
  d.current = int16_t(cur);
}

// Scaled by the zoom when the object grew beyond its design size.
int32_t zoomed(int32_t length, int32_t size, int32_t design) {
  return design > 0 && design < size ? int32_t(int64_t(length) * size / design) : length;
}

struct Pass {
  obj_rec* reg;
  register_layout* l;
  int32_t count, vw, vh;
};

int32_t padding(const Pass& p, int32_t fw) {
  const int32_t avail = p.reg->width - 2 * fw;
  int32_t pad = 5;
  for (; pad > 1; --pad) {
    int64_t sum = 0;
    for (int32_t i = 0; i < p.count; ++i)
      if (gets_tab(p.reg, i)) sum += text_width(page_text(p.reg, i)) + 2 * fw + 2 * pad;
    if (sum <= avail) break;
  }
  return pad;
}

void place_tabs(const Pass& p, int32_t fw, int32_t pad, int32_t tab_y, int32_t tab_h) {
  register_layout& l = *p.l;
  int32_t x = l.frame_rect.x + fw, n = 0;
  const int32_t limit = l.frame_rect.x + p.reg->width - fw;
  for (int32_t i = 0; i < p.count; ++i) {
    if (!gets_tab(p.reg, i)) continue;
    const int32_t want = text_width(page_text(p.reg, i)) + 2 * fw + 2 * pad;
    const int32_t w = std::max(0, std::min(want, limit - x));
    l.tabs[n++] = {x, tab_y, w, tab_h, i};
    x += w;
  }
  if (p.count == 0) l.tabs[n++] = {x, tab_y, 32, tab_h, 0};
  l.tab_count = n;
}

bool layout_pass(const Pass& p, int pass) {
  obj_rec* reg = p.reg;
  register_layout& l = *p.l;
  draw_env* env = alloc_env();
  (void)select_window_area(reg, 0);
  const FontState font = font_state();
  (void)select_obj_font(reg, -1, -1);
  const int32_t h = font_state().height;
  int32_t tab_h = h + 6;
  if (p.count > 0) skip_hidden_current(reg, p.count);
  frame_style f{};
  (void)object_frame_style(reg, &f);
  int32_t fw = f.width + (f.kind == 16);
  const DrawingState& ds = drawing_state();
  l.origin_x = ds.origin_x, l.origin_y = ds.origin_y;
  checked_free(l.tabs);
  l.tab_count = 0;
  l.tabs = static_cast<register_tab*>(mem_alloc(long(sizeof(register_tab)) * std::max(1, p.count)));
  if (!l.tabs) {
    restore_font_state(font);
    free_env(env);
    return false;
  }
  if (reg->attr & kRegisterNoFrame) {
    tab_h = fw = 0;
  } else if (reg->attr & kRegisterContainer) {
    const char16_t* caption = reinterpret_cast<const char16_t*>(get_obj_text_ptr(reg));
    tab_h = caption && *caption ? h : 0;
    fw = std::max(1, core_tables().frame_styles ? core_tables().frame_styles[4].width : 1);
  }
  int16_t elements = int16_t(reg->elements & kTabScrollButton);
  if (pass > 0) {
    if (l.view_rect.h < p.vh && (reg->attr & 0x1000000u)) elements |= kVerticalBar;
    if (l.view_rect.w < p.vw && (reg->attr & 0x800000u)) elements |= kHorizontalBar;
    l.flags &= ~1;
  }
  reg->elements = elements;
  const int32_t pad = padding(p, fw);
  const bool tab_row = !(reg->attr & (kRegisterNoFrame | kRegisterContainer));
  const int32_t x = l.origin_x + reg->x, y = l.origin_y + reg->y;
  int32_t tab_y = y;
  if (tab_row) {
    // Thin frames leave a little more room under the tabs.
    const int32_t fh = reg->height - fw - tab_h - (fw == 2 ? 1 : fw == 1 ? 2 : fw == 0 ? 3 : 0);
    const bool bottom = reg->attr & kRegisterBottom;
    l.frame_rect = {x, bottom ? y + reg->height - fh : y, reg->width, fh};
    tab_y = bottom ? y + 3 : l.frame_rect.y + fh;
  } else {
    l.frame_rect = {x, y, reg->width, reg->height};
  }
  const QeRect& fr = l.frame_rect;
  l.page_rect = {fr.x + fw, fr.y + fw, fr.w - 2 * fw, fr.h - 2 * fw + (f.kind == 16 && tab_row)};
  l.view_rect = l.page_rect;
  for (QeRect& b : l.bar_rects) b = {0, 0, 0, 0};
  if (elements & (kVerticalBar | kHorizontalBar)) {
    area_rec a;
    clear_area_rec(&a);
    const QeRect& pr = l.page_rect;
    if (calculate_window(pr.x, pr.y, pr.w, pr.h, elements, int32_t(0x80000006u), &a, 0, 0) == 0) {
      l.view_rect = a.rect[kAreaClient];
      std::copy(a.rect + kAreaUp, a.rect + kAreaUp + 6, l.bar_rects);
    }
  }
  l.button_rect = {0, 0, 0, 0};
  if (elements & kTabScrollButton) {
    const int32_t side = std::max(20, tab_h - 4);
    l.button_rect = {fr.x + fr.w - side, tab_y + (tab_h - side) / 2, side, side};
  }
  place_tabs(p, fw, pad, tab_y, tab_h);
  restore_font_state(font);
  free_env(env);
  return true;
}

// Moves a scroll position back inside the virtual size; true when it moved.
bool clamp_scroll(obj_rec* reg, const register_layout& l, int32_t vw, int32_t vh) {
  const int32_t max_h = std::max(0, vw - l.view_rect.w), max_v = std::max(0, vh - l.view_rect.h);
  bool moved = false;
  if (reg->h_pos > max_h) {
    shift_register_pages(reg, max_h - reg->h_pos, 0);
    reg->h_pos = int16_t(max_h);
    moved = true;
  }
  if (reg->v_pos > max_v) {
    shift_register_pages(reg, 0, max_v - reg->v_pos);
    reg->v_pos = max_v;
    moved = true;
  }
  return moved;
}

}  // namespace

register_layout* register_layout_of(const obj_rec* reg) {
  return reg && reg->typ == QE_REGISTER ? static_cast<register_layout*>(reg->ext_rec) : nullptr;
}

void layout_register(obj_rec* reg) {
  if (!reg || reg->typ != QE_REGISTER) return;
  register_layout* l = register_layout_of(reg);
  if (!l) {
    l = static_cast<register_layout*>(mem_alloc(sizeof(register_layout)));
    if (!l) return;
    reg->ext_rec = l;
  }
  const int32_t vw = reg->zoom ? zoomed(reg->h_length, reg->width, reg->design_rect[2]) : reg->h_length;
  const int32_t vh = reg->zoom ? zoomed(reg->v_length, reg->height, reg->design_rect[3]) : reg->v_length;
  const Pass p{reg, l, register_page_count(reg), vw, vh};
  const int passes = (reg->attr & kRegisterSliders) ? 3 : 1;
  for (int pass = 0; pass < passes; ++pass)
    if (!layout_pass(p, pass)) return;
  if (clamp_scroll(reg, *l, vw, vh)) (void)layout_pass(p, passes > 1 ? 1 : 0);
}

const register_layout* laid_out_register(obj_rec* reg) {
  layout_register(reg);
  return register_layout_of(reg);
}

void layout_register(const obj_rec* reg, QeRect* page) {
  if (!reg || !page) return;
  const register_layout* l = register_layout_of(reg);
  if (!l) {
    *page = {reg->x, reg->y, reg->width, reg->height};
    return;
  }
  *page = l->page_rect;
  page->x -= l->origin_x, page->y -= l->origin_y;
}

void layout_window_registers(obj_rec* window) {
  if (!window) return;
  draw_env* env = alloc_env();
  (void)select_window_area(window, 0);
  for (obj_rec* o = tree_head(window) + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_REGISTER) layout_register(o);
  free_env(env);
}

area_rec* register_tab_rects(obj_rec* reg) {
  auto* a = static_cast<area_rec*>(mem_alloc(sizeof(area_rec)));
  if (!a) return nullptr;
  clear_area_rec(a);
  if (!register_layout_of(reg)) layout_register(reg);
  const register_layout* l = register_layout_of(reg);
  if (!l) return a;
  a->rect[kAreaObject] = a->rect[kAreaInner] = l->page_rect;
  a->rect[kAreaClient] = l->view_rect;
  std::copy(l->bar_rects, l->bar_rects + 6, a->rect + kAreaUp);
  return a;
}

}  // namespace qe
