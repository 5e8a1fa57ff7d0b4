// Table rows: each cell's TAB field in its colour, format and frame, with
// grid lines; cells whose text a line replacement left alone are skipped.
#include <algorithm>

#include "server/core/memory.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"
#include "server/text/text_output.h"

namespace qe {

namespace {

constexpr uint32_t kAttrGrid = 0x1000000;
constexpr int32_t kCellThroughTemplate = 0x1000000;
constexpr int32_t kDefaultTemplateUnits = 100;
constexpr int32_t kMarginBits = 0xc00000, kRaised = 0x800000, kInnerFrame = 0x400000;

// Field `n` of a TAB-separated line into a buffer of `units`, cut so that
// its terminator stays inside.
void copy_field(const char16_t* text, int32_t n, char16_t* out, int32_t units) {
  int32_t k = 0;
  if (text) {
    for (int32_t field = 0; *text && field < n; ++text)
      if (*text == u'\t') ++field;
    for (; *text && *text != u'\t' && k < units - 1; ++text) out[k++] = *text;
  }
  out[k] = 0;
}

// A word of a per-cell table, or `fallback` without one.
int32_t cell_word(const int32_t* table, const list_rec& l, int32_t line, int32_t column, int32_t fallback) {
  if (!table || line < 0 || line >= cell_rows(l) || column < 0 || column >= l.tab_count) return fallback;
  return table[int64_t(line) * l.tab_count + column];
}

// The column's field of a row template or class text (k 0, 1); a line
// beyond them uses line 0, a missing field gives 100 of `fallback`.
std::u16string row_field(const list_rec& l, int32_t k, int32_t line, int32_t column, char16_t fallback) {
  char16_t** rows = row_texts(l, k);
  const int32_t count = row_text_count(l, k);
  std::u16string out(kCellTextUnits, u'\0');
  if (rows && count > 0) copy_field(rows[line >= 0 && line < count ? line : 0], column, out.data(), kCellTextUnits);
  out.resize(wlen(out.c_str()));
  return out.empty() ? std::u16string(kDefaultTemplateUnits, fallback) : out;
}

// A cell of an editable table marked for it shows its text as its edit
// field would, through the row's template.
void show_through_template(const list_rec& l, int32_t line, int32_t column, char16_t* text) {
  if (!l.row_templates || !(cell_word(l.cell_attrs, l, line, column, 0) & kCellThroughTemplate)) return;
  const std::u16string templ = row_field(l, 0, line, column, u'_');
  const std::u16string classes = row_field(l, 1, line, column, u'x');
  const uint32_t flags = etext_is_decimal(templ.c_str(), classes.c_str()) ? 1 : 0;
  const std::u16string shown = etext_merge_template(text, templ.c_str(), flags);
  const size_t n = std::min(shown.size(), size_t(kCellTextUnits - 1));
  std::copy_n(shown.data(), n, text);
  text[n] = 0;
}

// Cells: a buffer for the text and one for the text it replaced.
struct CellBuffers {
  char16_t* text = nullptr;
  char16_t* before = nullptr;
  CellBuffers() : text(mem_alloc_wchars(kCellTextUnits)), before(mem_alloc_wchars(kCellTextUnits)) {}
  ~CellBuffers() {
    mem_free(text);
    mem_free(before);
  }
};

// The first line of a cell's text that fits its width, cut in the buffer.
void keep_first_line(char16_t* text, int32_t width) {
  int32_t count = 0, line_width = 0;
  if (!next_text_line(text, &count, std::max(width, 1), &line_width, 0)) count = 0;
  text[std::clamp(count, 0, kCellTextUnits - 1)] = 0;
}

void frame_cell(const QeRect& r, int32_t style, int32_t base, int32_t line_height) {
  int32_t light = base, dark = base;
  (void)shade_colors(base, &light, &dark);
  const int32_t left = r.x, right = r.x + r.w - 1, bottom = r.y, top = r.y + r.h - 1;
  if (style & kRaised) {
    draw_line_colored(left, top, right, top, light);
    draw_line_colored(left, bottom, left, top, light);
    draw_line_colored(left, bottom, right, bottom, dark);
    draw_line_colored(right, bottom, right, top, dark);
  }
  if ((style & kInnerFrame) && line_height > 15) {
    draw_line_colored(left + 1, top - 1, right - 1, top - 1, dark);
    draw_line_colored(left + 1, bottom + 1, left + 1, top - 1, dark);
    draw_line_colored(left + 1, bottom + 1, right - 1, bottom + 1, light);
    draw_line_colored(right - 1, bottom + 1, right - 1, top - 1, light);
  }
}

}  // namespace

int32_t cell_text_offset(const list_column* column, const char16_t* text, int32_t format) {
  if (!column) return 0;
  const int32_t margin = (format & kMarginBits) ? 6 : 4;
  const int32_t align = format & ~(kMarginBits | kRaised | kInnerFrame);
  if (align == 0) return margin;
  const int32_t width = text ? measure_text(text, -1, 1) : 0;
  if (align & 1) return column->width - margin - width;
  return (column->width - width) / 2;
}

void draw_table_row(obj_rec* o, const QeRect& area, const list_column* layout, int32_t y, int32_t line,
                    const char16_t* text, int32_t state) {
  list_rec* l = text_list_of(o);
  if (!l || !layout) return;
  CellBuffers cells;
  if (!cells.text) return;
  const int32_t lh = std::max(obj_line_height(o), 1);
  const ReplacedLine& replaced = replaced_line();
  const bool compare = cells.before && replaced.list == o && replaced.line == line && replaced.before;
  const int32_t right = area.x + area.w + o->h_pos * std::max<int32_t>(o->h_step, 1);
  int32_t last = -1;
  for (int32_t c = 0; c < l->tab_count; ++c)
    if (layout[c].width > 0) last = c;
  const bool editing = o->event_mode == 3;
  for (int32_t c = 0; c <= last; ++c) {
    list_column column = layout[c];
    if (column.width <= 0) continue;
    copy_field(text, c, cells.text, kCellTextUnits);
    if (compare) {
      copy_field(replaced.before, c, cells.before, kCellTextUnits);
      if (std::u16string_view(cells.text) == std::u16string_view(cells.before)) continue;
    }
    QeRect r{area.x + column.x, y, column.width, lh};
    if (c == last) r.w = column.width = std::max(right - r.x, column.width);
    const int32_t own = cell_word(l->cell_colors, *l, line, c, -1);
    const int32_t colour = own != -1 ? own : list_background(o);
    bool selected = state & kRowSelected;
    if (selected && editing)
      selected = c == l->cur_col && (!l->cell_attrs || (cell_word(l->cell_attrs, *l, line, c, 0) & 1));
    fill_list_rect(o, r, selected ? cell_select_color(o, own) : colour);
    if (editing) show_through_template(*l, line, c, cells.text);
    keep_first_line(cells.text, column.text_width - 4);
    const int32_t format = cell_word(l->cell_formats, *l, line, c, 0);
    const int32_t x = r.x + cell_text_offset(&column, cells.text, format);
    draw_text_in(x, r.y + lh - 1, r, cells.text, selected ? list_select_text_color(o) : list_text_colour(o));
    if (o->attr & kAttrGrid) {
      int32_t dark = colour;
      (void)shade_colors(colour, nullptr, &dark);
      if (c > 0) draw_line_colored(r.x, r.y, r.x, r.y + r.h - 1, dark);
      draw_line_colored(r.x, r.y, r.x + r.w - 1, r.y, dark);
    }
    const int32_t style = cell_frame_style(o, c, line);
    if (style & (kRaised | kInnerFrame)) frame_cell(r, style, (format & kRaised) ? colour : list_background(o), lh);
    if (editing && list_cell_is_edited(o, c, line)) cell_editor_open(o, 0, r.x, r.y, r.w, r.h);
  }
}

}  // namespace qe
