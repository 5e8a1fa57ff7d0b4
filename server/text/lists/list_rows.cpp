// Rows of text lists: one row in its state, the plain row with its
// highlight, the editable line around its selected range, and the drawing
// set-up a single line redraw needs.
#include <algorithm>

#include "library/core/heap.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/draw_background.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/text/text_output.h"
#include "server/win32/draw_targets.h"

namespace qe {

namespace {

constexpr uint32_t kHandleCurrentLine = 0x1, kHandleTextOnly = 0x2;
constexpr int32_t kSeeThrough = 254;
// Leading codes skipped before a text-only highlight, at most.
constexpr int32_t kMaxLeadingUnits = 254;

int32_t line_height(const obj_rec* o) { return std::max(obj_line_height(o), 1); }

int32_t length_of(const char16_t* s) {
  int32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Units of tabs, blanks and codes before the first character that shows.
int32_t leading_units(const char16_t* text) {
  const int32_t len = length_of(text);
  int32_t n = 0;
  while (n < len && n < kMaxLeadingUnits) {
    const char16_t c = text[n];
    if (c == 0xFFFF) n += 4;       // font or colour escape
    else if (c == 4) n += 8;       // inline icon
    else if (c == u'\t' || is_blank_char(c) || c < 32 || c == 154 || c == 155) ++n;
    else break;
  }
  return std::min(n, len);
}

// Where the first shown character lands when the text starts at x: tabs
// stop at multiples of the tab width counted from the screen's left edge.
int32_t shown_start(const char16_t* text, int32_t lead, int32_t x) {
  const int32_t origin = drawing_state().origin_x, tab = font_state().char_width * text_tab_factor;
  int32_t at = x + origin;
  bool since_stop = false;
  for (int32_t i = 0; i < lead;) {
    if (text[i] == u'\t') {
      if (tab > 0) at = tab * ((since_stop ? at : at + 1) / tab + 1);
      since_stop = false;
      ++i;
      continue;
    }
    const int32_t units = text[i] == 0xFFFF ? 4 : text[i] == 4 ? 8 : 1;
    at += measure_text(text + i, units, 1);
    since_stop = true;
    i += units;
  }
  return at - origin;
}

// The shaded line's background: 7/8 of a bright colour, else halfway to white.
int32_t shaded_colour(int32_t selection) {
  const uint32_t e = palette_entry(selection);
  int r = int(e >> 16 & 0xFF), g = int(e >> 8 & 0xFF), b = int(e & 0xFF);
  if (r > 128 || g > 128 || b > 128) r = r * 7 / 8, g = g * 7 / 8, b = b * 7 / 8;
  else r += (255 - r) / 2, g += (255 - g) / 2, b += (255 - b) / 2;
  return rgb_to_index(r, g, b);
}

}  // namespace

ListDrawing::ListDrawing(obj_rec* o, bool select_window) : env_(alloc_env()), font_(font_state()),
                                                           tab_factor_(text_tab_factor) {
  DrawingState& ds = drawing_state();
  const QeRect caller_clip = ds.clip;
  const bool caller_clipped = ds.clip_on;
  const int32_t caller_window = ds.target_window_index;
  const int32_t index = visible_window_index(o);
  obj_rec* head = tree_head(o);
  if (index < 0 || !head) return;
  if (select_window) {
    if (select_object_window(head) < 0 || select_window_area(head, 0) < 0) return;
    const QeRect own = object_rect(o);
    QeRect clip{own.x + ds.origin_x, own.y + ds.origin_y, own.w, own.h};
    if (ds.clip_on && !intersect_rects(clip, ds.clip, &clip)) clip = {};
    if (caller_clipped && caller_window == index && !intersect_rects(clip, caller_clip, &clip)) clip = {};
    set_clip(&clip);
  }
  (void)select_obj_font(o, -1, -1);
  if (o->position > 1) text_tab_factor = o->position;
  ok = true;
}

ListDrawing::~ListDrawing() {
  text_tab_factor = tab_factor_;
  restore_font_state(font_);
  free_env(env_);
}

QeRect list_work_area(const obj_rec* o) {
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (calc_obj_work_area(o, &a, 0, 0) != 0 || !area_present(a.rect[kAreaClient])) return {};
  return a.rect[kAreaClient];
}

void fill_list_rect(obj_rec* o, const QeRect& r, int32_t colour) {
  if (r.w <= 0 || r.h <= 0) return;
  if (colour != kSeeThrough) return fill_area_rec(r, colour);
  draw_env* env = alloc_env();
  DrawingState& ds = drawing_state();
  QeRect clip{r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
  if (ds.clip_on && !intersect_rects(clip, ds.clip, &clip)) clip = {};
  set_clip(&clip);
  (void)DrawBackground(o, kBackgroundArea | kBackgroundForced);
  free_env(env);
}

void draw_text_in(int32_t x, int32_t y, const QeRect& rect, const char16_t* text, int32_t colour) {
  if (!text || !*text || rect.w <= 0 || rect.h <= 0) return;
  draw_env* env = alloc_env();
  DrawingState& ds = drawing_state();
  QeRect clip{rect.x + ds.origin_x, rect.y + ds.origin_y, rect.w, rect.h};
  if (!ds.clip_on || intersect_rects(clip, ds.clip, &clip)) {
    set_clip(&clip);
    (void)draw_text(x, y, text, colour);
  }
  free_env(env);
}

void draw_text_clipped(int32_t x, int32_t y, const QeRect& rect, const char16_t* text) {
  draw_text_in(x, y, rect, text, drawing_state().text_colour);
}

void draw_list_text_row(obj_rec* o, const char16_t* text, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t background, int32_t text_colour, int32_t selected_colour, int32_t x_offset,
                        int32_t baseline, int32_t state, int32_t line) {
  const list_rec* l = text_list_of(o);
  const QeRect row{x, y, width, height};
  int32_t select_text = list_select_text_color(o);
  if (l && line >= 0 && line == l->shaded_line) {
    state &= ~kRowSelected;
    background = shaded_colour(list_select_background(o));
  }
  const bool selected = state & kRowSelected;
  const int32_t tx = x + x_offset;
  if (selected && (o->handle & kHandleTextOnly) && text) {
    fill_list_rect(o, row, background);
    draw_text_in(tx, baseline, row, text, text_colour);
    const int32_t lead = leading_units(text);
    const int32_t shown = shown_start(text, lead, tx);
    int32_t from = shown;
    if (text[lead] == u' ') from += 2;
    if (lead > 0 && text[lead - 1] == 16) from -= 2;
    const int32_t to = std::min(shown + measure_text(text + lead, -1, 1) + list_x_width(o), x + width);
    const QeRect mark{from, y, to - from, height};
    fill_list_rect(o, mark, selected_colour);
    draw_text_in(tx, baseline, mark, text, select_text);
    return;
  }
  fill_list_rect(o, row, selected ? selected_colour : background);
  draw_text_in(tx, baseline, row, text, selected ? select_text : text_colour);
}

int32_t draw_list_line(obj_rec* o, const QeRect& area, const list_column* layout, int32_t row, const char16_t* text,
                       int32_t state) {
  list_rec* l = text_list_of(o);
  if (!l) return -1;
  const int32_t lh = line_height(o);
  if (row < 0 || int64_t(row) * lh >= area.h) return -1;
  const int32_t line = o->v_pos + row;
  state &= kRowSelected | kRowPressed;
  // Presses of single-selection lists show only while one is followed.
  if (o->event_mode == 1 && (state & kRowPressed)) return 0;
  if (o->event_mode == 2 && l->marks && line < l->line_count) bitset_put(l->marks, line, state & kRowSelected);
  if (l->line_count == 0) state = 0;
  if (o->event_mode == 1 && line == l->current && !list_focused(o) && (o->handle & kHandleTextOnly))
    state &= ~kRowSelected;
  const QeRect r = list_row_rect(area, row, lh);
  draw_env* env = alloc_env();
  DrawingState& ds = drawing_state();
  QeRect clip{r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
  if (ds.clip_on && !intersect_rects(clip, ds.clip, &clip)) clip = {};
  set_clip(&clip);
  if (layout && l->tab_count >= 2) {
    const int32_t shift = o->h_pos * std::max<int32_t>(o->h_step, 1);
    set_draw_origin(ds.origin_x - shift, ds.origin_y);
    draw_table_row(o, area, layout, r.y, line, text, state);
    keyboard_avoid_field();
  } else {
    const int32_t x_offset = (list_text_indent() - o->h_pos) * list_x_width(o);
    draw_list_text_row(o, text, r.x, r.y, r.w, r.h, list_background(o), list_text_colour(o),
                       list_select_background(o), x_offset, r.y + r.h - 1, state, line);
  }
  free_env(env);
  return 0;
}

void draw_editable_line(obj_rec* o, const QeRect& area, int32_t line) {
  const list_rec* l = text_list_of(o);
  const int32_t row = line - o->v_pos, lh = line_height(o);
  if (!l || row < 0 || int64_t(row) * lh >= area.h) return;
  const char16_t* text = list_get_line(o, line);
  const QeRect r = list_row_rect(area, row, lh);
  const int32_t background = list_background(o), text_colour = list_text_colour(o);
  const int32_t tx = r.x + (list_text_indent() - o->h_pos) * list_x_width(o), top = r.y + r.h - 1;
  const int32_t saved_tabs = text_tab_factor;
  if (o->position > 2) text_tab_factor = o->position;
  fill_list_rect(o, r, background);
  draw_text_in(tx, top, r, text, text_colour);
  const bool range = l->sel_start_line != l->sel_end_line || l->sel_start_col != l->sel_end_col;
  if (text && range && line >= l->sel_start_line && line <= l->sel_end_line) {
    const int32_t len = length_of(text);
    const int32_t from = line == l->sel_start_line ? std::clamp(l->sel_start_col, 0, len) : 0;
    const int32_t to = line == l->sel_end_line ? std::clamp(l->sel_end_col, 0, len) : len;
    int32_t select = -1, select_text = text_colour;
    if (o->color == kSeeThrough) {
      select = list_select_background(o), select_text = list_select_text_color(o);
    } else {
      int32_t light = background, dark = background;
      (void)shade_colors(background, &light, &dark);
      select = color_luminance(background) > 128 ? dark : light;
      if (select == text_colour) select = select == dark ? light : dark;
    }
    const int32_t x0 = tx + measure_text(text, from, 1), x1 = tx + measure_text(text, to, 1);
    const QeRect part{x0, r.y, x1 - x0, r.h};
    fill_list_rect(o, part, select);
    draw_text_in(tx, top, part, text, select_text);
  }
  text_tab_factor = saved_tabs;
}

int32_t list_redraw_line(obj_rec* o, const QeRect&, int32_t line, int32_t, int32_t state) {
  const list_rec* l = text_list_of(o);
  if (!l || line < o->v_pos) return 0;
  const ListDrawing drawing(o, true);
  if (!drawing.ok) return 0;
  const QeRect area = list_work_area(o);
  if (o->event_mode == 3 && l->tab_count < 2) {
    draw_editable_line(o, area, line);
    return 0;
  }
  list_column* layout = list_column_layout(o, area);
  (void)draw_list_line(o, area, layout, line - o->v_pos, list_get_line(o, line), state);
  checked_free(layout);
  return 0;
}

}  // namespace qe
