// The header row of tables: one cell per column with the TAB fields of the
// object's text as titles, a filler cell to the right edge, and presses on
// a header cell.
#include <algorithm>

#include "library/core/heap.h"
#include "server/core/design_colors.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"

namespace qe {

namespace {

constexpr uint32_t kAttrGrid = 0x1000000;
constexpr int32_t kHeaderColour = kFaceEntry;

// Title `n` of the header text, cut so that its terminator stays inside.
void copy_title(const char16_t* text, int32_t n, char16_t (&out)[kHeaderTitleUnits]) {
  int32_t k = 0;
  if (text) {
    for (int32_t field = 0; *text && field < n; ++text)
      if (*text == u'\t') ++field;
    for (; *text && *text != u'\t' && k < kHeaderTitleUnits - 1; ++text) out[k++] = *text;
  }
  out[k] = 0;
}

int32_t title_alignment(const list_rec& l, int32_t column) {
  if (!l.cell_formats) return kAlignCentre;
  const int32_t format = l.cell_formats[column] & ~0xc00000;
  if (format == 0) return 0;
  return (format & 1) ? kAlignRight : kAlignCentre;
}

// One header cell in window coordinates.
struct HeaderCell {
  QeRect rect;
  int32_t column;
};

// The cells of the header over the caption row (the filler last, column =
// column count); empty without a caption row or columns.
std::vector<HeaderCell> header_cells(const obj_rec* o, const list_rec& l, const QeRect& area, QeRect* caption) {
  std::vector<HeaderCell> cells;
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (calc_obj_work_area(o, &a, 0, 0) != 0 || !area_present(a.rect[kAreaCaption])) return cells;
  *caption = a.rect[kAreaCaption];
  list_column* layout = list_column_layout(o, area);
  if (!layout) return cells;
  const int32_t shift = o->h_pos * std::max<int32_t>(o->h_step, 1);
  int32_t end = caption->x;
  for (int32_t c = 0; c < l.tab_count; ++c) {
    if (layout[c].width <= 0) continue;
    cells.push_back({{caption->x + layout[c].x - shift, caption->y, layout[c].width, caption->h}, c});
    end = cells.back().rect.x + layout[c].width;
  }
  checked_free(layout);
  if (end < caption->x + caption->w) cells.push_back({{end, caption->y, caption->x + caption->w - end, caption->h}, l.tab_count});
  return cells;
}

void draw_cells(obj_rec* o, const list_rec& l, const std::vector<HeaderCell>& cells, const char16_t* text) {
  char16_t title[kHeaderTitleUnits];
  for (const HeaderCell& cell : cells) {
    const bool filler = cell.column >= l.tab_count;
    copy_title(filler ? nullptr : text, cell.column, title);
    const QeRect& r = cell.rect;
    draw_header_cell(o, r.x, r.y, r.w, r.h, kHeaderColour, title, filler ? kAlignCentre : title_alignment(l, cell.column),
                     cell.column, l.tab_count);
  }
}

}  // namespace

void draw_header_cell(obj_rec* o, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour,
                      const char16_t* title, int32_t alignment, int32_t column, int32_t column_count) {
  if (width <= 0 || height <= 0) return;
  int32_t text_colour = std::max(design_state().settings.text_color, 0);
  if (color_luminance(colour) <= 128) text_colour = 15;
  fill_area(x, y, width, height, colour);
  if (title && *title) {
    // Titles wrap to the cell less its margins.
    draw_text_box(x + 3, y, width - 6, height, nullptr, -2, title, 0, alignment, text_colour);
  }
  int32_t light = colour, dark = colour;
  (void)shade_colors(colour, &light, &dark);
  const int32_t top = y + height - 1;
  if (style_flat_flags(o->design)) {
    const int32_t inset = (o->attr & kAttrGrid) ? 0 : 2;
    draw_line_colored(x, y + inset, x, top - inset, dark);
    draw_line_colored(x, top, x + width - 1, top, dark);
    return;
  }
  if (column > 0) draw_line_colored(x, y, x, top, light);
  if (column < column_count - 1) draw_line_colored(x + width - 1, y, x + width - 1, top, dark);
}

int32_t draw_list_header(obj_rec* o, const QeRect& area, int32_t px, int32_t py) {
  const list_rec* l = text_list_of(o);
  obj_rec* head = tree_head(o);
  if (!l || !head || l->tab_count < 1) return -1;
  const char16_t* text = get_obj_text_ptr(o);
  QeRect caption{};
  const std::vector<HeaderCell> cells = header_cells(o, *l, area, &caption);
  if (cells.empty()) return -1;
  draw_env* env = alloc_env();
  // Header cells are laid out in window coordinates.
  const int32_t ox = head->x, oy = head->y + head->height;
  set_draw_origin(ox, oy);
  DrawingState& ds = drawing_state();
  QeRect clip{caption.x + ox, caption.y + oy, caption.w, caption.h};
  if (ds.clip_on && !intersect_rects(clip, ds.clip, &clip)) clip = {};
  set_clip(&clip);
  int32_t result = -1;
  if (px == -1 && py == -1) {
    draw_cells(o, *l, cells, text);
  } else {
    for (const HeaderCell& cell : cells) {
      const QeRect screen{cell.rect.x + ox, cell.rect.y + oy, cell.rect.w, cell.rect.h};
      if (cell.column >= l->tab_count || px < screen.x || px >= screen.x + screen.w || py < screen.y ||
          py >= screen.y + screen.h)
        continue;
      char16_t title[kHeaderTitleUnits];
      copy_title(text, cell.column, title);
      ButtonLook look;
      look.colour = kHeaderColour;
      look.text = title;
      if (ButtonEventProc(screen, o, look, -1, o->stat) == 1) result = cell.column;
      draw_cells(o, *l, {cell}, text);
      break;
    }
  }
  free_env(env);
  return result;
}

}  // namespace qe
