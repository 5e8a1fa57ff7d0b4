// Drawing a whole text list: the tree view swapped in, the scroll range
// settled, the frame drawn as far as the scroll state changed, the rows and
// the caret.
#include <algorithm>

#include "library/core/heap.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/forms/activation.h"
#include "server/forms/focus.h"
#include "server/forms/standin_forms.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_caret.h"
#include "server/text/lists/tree_lists.h"
#include "server/text/lists/tree_views.h"
#include "server/web/web_display.h"

namespace qe {

namespace {

constexpr int16_t kVerticalBars = 0x1c0, kHorizontalBars = 0xe00;
constexpr int16_t kCaption = 0x10, kHeaderShown = 0x8;
constexpr uint32_t kAttrFixedBars = 0x80, kHandleCurrentLine = 0x1, kHandleFocus = 0x400;
constexpr int32_t kFrameFull = 0, kFramePartial = 2;

bool has_tab(const char16_t* s) {
  for (; s && *s; ++s)
    if (*s == u'\t') return true;
  return false;
}

// A tree list draws its view: rebuilt, swapped into the object's record for
// the drawing and back at the end, with the asked lines mapped onto it.
class TreeViewIn {
 public:
  TreeViewIn(obj_rec* o, int32_t* first, int32_t* count) : o_(o) {
    const list_rec* l = text_list_of(o);
    if (!l || tree_view_swapped_in(l) || !((l->list_flags & kListViewStale) || (l->tree_view && l->tree_view->line_count < l->line_count)))
      return;
    list_build_tree_view(o);
    l = text_list_of(o);
    if (!l || !l->tree_view) return;
    if (*first >= 0 && l->index_map && *first < l->line_count) {
      const int32_t last = std::clamp(*first + std::max(*count, 1) - 1, *first, l->line_count - 1);
      const int32_t from = l->index_map[*first];
      *count = l->index_map[last] - from;
      *first = from;
    }
    swap();
    swapped_ = true;
  }
  ~TreeViewIn() {
    if (swapped_) swap();
  }
  TreeViewIn(const TreeViewIn&) = delete;
  TreeViewIn& operator=(const TreeViewIn&) = delete;

 private:
  void swap() {
    if (list_rec* l = text_list_of(o_); l && l->tree_view) list_copy_selection(l, l->tree_view);
  }
  obj_rec* o_;
  bool swapped_ = false;
};

struct Layout {
  QeRect area{};
  list_column* columns = nullptr;
  void compute(const obj_rec* o) {
    checked_free(columns);
    area = list_work_area(o);
    columns = list_column_layout(o, area);
  }
  ~Layout() { checked_free(columns); }
};

struct ScrollState {
  int16_t elements;
  int32_t v_pos, v_length, h_pos, h_length;
  explicit ScrollState(const obj_rec* o)
      : elements(o->elements), v_pos(o->v_pos), v_length(o->v_length), h_pos(o->h_pos), h_length(o->h_length) {}
};

int32_t frame_colour(const obj_rec* o) {
  const int32_t colour = list_background(o);
  if (colour == 15 && (o->attr & 0xc00000)) return design_colour_index(design_state().settings.box_frame_color);
  return colour;
}

int32_t frame_style(const obj_rec* o) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
  if (o->typ == QE_REGISTER) return 4;
  if ((o->handle & 0xc0000) && o != head) return 6;
  return o->design;
}

void note_bars(obj_rec* o, list_rec& l) {
  l.drawn_bars[0] = o->v_pos, l.drawn_bars[1] = o->v_length;
  l.drawn_bars[2] = o->h_pos, l.drawn_bars[3] = o->h_length;
}

// The bars whose range or position moved since they were last drawn.
void draw_changed_bars(obj_rec* o, list_rec& l, area_rec& screen) {
  if (o == scrolled_view_object()) return;
  scroll_design* sd = &scroll_design_of(o);
  if ((o->elements & kVerticalBars) && (l.drawn_bars[0] != o->v_pos || l.drawn_bars[1] != o->v_length))
    (void)draw_scroll_bar(o, screen.rect[kAreaVTrack], o->v_length, o->v_pos, sd, kBarVertical);
  if ((o->elements & kHorizontalBars) && (l.drawn_bars[2] != o->h_pos || l.drawn_bars[3] != o->h_length))
    (void)draw_scroll_bar(o, screen.rect[kAreaHTrack], o->h_length, o->h_pos, sd, kBarHorizontal);
}

// Draws the frame as far as the settled scroll state asks; true when every
// row must be drawn.
bool draw_frame(obj_rec* o, list_rec& l, area_rec* screen, const ScrollState& before, int32_t mode, int32_t first) {
  std::memset(screen, -1, sizeof *screen);
  if (calc_obj_work_area(o, screen, -1, -1) != 0) return false;
  const int16_t changed = int16_t(before.elements ^ o->elements);
  const char16_t* caption = get_obj_text_ptr(o);
  bool all_rows = false;
  if (first == -1 || before.v_pos != o->v_pos || before.h_pos != o->h_pos) {
    draw_style_box(o, o->handle, caption, 0, o->attr, frame_colour(o), frame_style(o), screen, o->v_pos,
                   o->v_length, o->h_pos, o->h_length, kFrameFull);
    all_rows = true;
  } else if (changed & (kVerticalBars | kHorizontalBars)) {
    draw_style_box(o, o->handle, caption, 0, o->attr, frame_colour(o), frame_style(o), screen, o->v_pos,
                   o->v_length, o->h_pos, o->h_length, kFramePartial);
    all_rows = (before.elements & ~o->elements & (kVerticalBars | kHorizontalBars)) != 0;
    draw_changed_bars(o, l, *screen);
  } else if (changed || before.v_length != o->v_length || before.h_length != o->h_length ||
             mode == kListDrawRange) {
    draw_changed_bars(o, l, *screen);
  }
  note_bars(o, l);
  return all_rows;
}

void place_caret(obj_rec* o, const list_rec& l, const Layout& layout) {
  if (!(o->handle & kHandleFocus)) return;
  if (list_focused(o) && (o->event_mode == 1 || o->event_mode == 3)) {
    if (l.line_count > 0)
      (void)list_place_caret(layout.area, o, layout.columns, int32_t(0x80000001u), l.visible_rows, l.visible_cols);
    return;
  }
  // The focus look is refreshed; its redraw of the list comes back here.
  static bool refreshing = false;
  if (refreshing || focus_busy()) return;
  refreshing = true;
  (void)SetActiveInputObject(o, 1);
  refreshing = false;
}

// Rows drawn alone are the part of the list that the browsers need again
// (x, y from the list's top left).
void note_drawn_rows(const obj_rec* o, const list_rec& l, const QeRect& area, int32_t first, int32_t count) {
  if (first < 0 || o == scrolled_view_object()) return;
  const int32_t lh = std::max(obj_line_height(o), 1);
  const int32_t from = std::max(first - o->v_pos, 0);
  const int32_t to = std::min(first - o->v_pos + std::max(count, 1) - 1, l.visible_rows - 1);
  if (to < from) return;
  const int32_t top = area.y + area.h - from * lh, bottom = std::max(area.y + area.h - (to + 1) * lh, area.y);
  if (top <= bottom) return;
  note_fragment(o, area.x - o->x, o->y + o->height - top, area.w, top - bottom);
}

}  // namespace

ReplacedLine& replaced_line() {
  static ReplacedLine r;
  return r;
}

int32_t draw_list_rows(obj_rec* o, const QeRect& area, int32_t first, int32_t count, int32_t top) {
  list_rec* l = text_list_of(o);
  if (!l) return -1;
  if (first >= 0 && first >= std::max(l->line_count, 1)) return -1;
  const int32_t rows = list_visible_rows(o, area, true);
  l->visible_rows = rows;
  l->visible_cols = area.w / list_x_width(o) - 2;
  int32_t from = 0, to = rows - 1;
  if (first >= 0) {
    from = std::max(first - top, 0);
    to = std::min(first - top + std::max(count, 1) - 1, rows - 1);
  }
  list_column* layout = list_column_layout(o, area);
  const bool caret = l->caret_shown;
  if (caret) (void)list_place_caret(area, o, layout, 0, rows, l->visible_cols);
  const bool plain = l->tab_count < 2, scrolling = o == scrolled_view_object();
  std::vector<uint8_t>& changed = tree_changed_lines();
  const int32_t lh = std::max(obj_line_height(o), 1);
  for (int32_t row = from; row <= to; ++row) {
    const int32_t line = top + row;
    if (o->event_mode == 3 && plain) {
      if (line < l->line_count) draw_editable_line(o, area, line);
      else fill_list_rect(o, list_row_rect(area, row, lh), list_background(o));
      continue;
    }
    int32_t state = 0;
    if (o->event_mode == 1) state = line == l->current && (o->handle & kHandleCurrentLine);
    else if (o->event_mode == 2 || o->event_mode == 3) state = list_line_selected(o, line);
    if (o->event_mode == 3 && !plain && line == l->current) state = kRowSelected;
    if (scrolling && o->event_mode == 2 && line == l->current) state |= kRowPressed;
    if (line >= 0 && size_t(line >> 3) < changed.size()) changed[size_t(line >> 3)] &= uint8_t(~(1u << (line & 7)));
    (void)draw_list_line(o, area, layout, row, list_get_line(o, line), state);
  }
  if (caret) (void)list_place_caret(area, o, layout, 1, rows, l->visible_cols);
  checked_free(layout);
  return 0;
}

int32_t draw_list_obj(obj_rec* o, obj_rec*, int32_t mode, int32_t first, int32_t count) {
  if (!text_list_of(o)) return 0;
  forget_fragment(o);
  auto* screen = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (!screen) return -1;
  const TreeViewIn view(o, &first, &count);
  list_rec& l = *text_list_of(o);
  if (l.current < 0) l.current = 0;
  const bool scrolling = o == scrolled_view_object();
  const ListDrawing drawing(o, !scrolling);
  if (!drawing.ok) {
    mem_free(screen);
    return 0;
  }
  const char16_t* text = get_obj_text_ptr(o);
  if (l.tab_count >= 1) {
    if ((o->elements & kCaption) && has_tab(text)) o->elements |= kHeaderShown;
    else if (!(o->elements & kCaption)) o->elements &= ~kHeaderShown;
    if (l.tab_count > 1) o->h_step = int16_t(list_x_width(o));
  }
  if (o->event_mode != 2 && o->event_mode != 3 && !(o->handle & 0xc0) && l.marks)
    std::memset(l.marks, 0, size_t(l.line_count / 8 + 1));
  Layout layout;
  layout.compute(o);
  if (scrolling) {
    if (text && l.tab_count >= 1) (void)draw_list_header(o, layout.area, -1, -1);
  } else {
    const ScrollState before(o);
    if (!(o->attr & kAttrFixedBars))
      for (int pass = 0; pass < 3; ++pass) {
        list_update_scroll(o, &layout.area, layout.columns, l.tab_count);
        layout.compute(o);
      }
    if (draw_frame(o, l, screen, before, mode, first)) first = -1;
  }
  if (o->event_mode == 1 && l.marks && l.current < l.line_count) bitset_put(l.marks, l.current, 1);
  (void)draw_list_rows(o, layout.area, first, count, o->v_pos);
  note_drawn_rows(o, l, layout.area, first, count);
  if (!scrolling) place_caret(o, l, layout);
  mem_free(screen);
  return 0;
}

}  // namespace qe
