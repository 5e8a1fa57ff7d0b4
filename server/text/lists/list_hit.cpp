// Pixels to character positions in text lists: the character under an x,
// the line and column under a point, and the display column of the cursor.
#include <algorithm>
#include <string>

#include "server/objects/geometry_queries.h"
#include "server/objects/object_fonts.h"
#include "server/text/bidi.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_model.h"
#include "server/text/scripts.h"
#include "server/text/text_output.h"

namespace qe {

namespace {

constexpr qe_wchar kEscape = 0xFFFF, kInlineIcon = 4;
constexpr int32_t kEscapeUnits = 4, kInlineIconUnits = 8;
constexpr int16_t kHorizontalBar = 0x800;

// The object's font for the measuring, the caller's afterwards.
class ObjectFont {
 public:
  explicit ObjectFont(const obj_rec* o) : before_(font_state()) { (void)select_obj_font(o, -1, -1); }
  ~ObjectFont() { restore_font_state(before_); }
  ObjectFont(const ObjectFont&) = delete;
  ObjectFont& operator=(const ObjectFont&) = delete;

 private:
  FontState before_;
};

int32_t length_of(const qe_wchar* s) {
  int32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// A copy of the text in the order it is drawn in.
std::u16string display_copy(const qe_wchar* text) {
  std::u16string t(text, size_t(length_of(text)));
  (void)to_display_order(t.data(), nullptr, nullptr, 0);
  return t;
}

// Units an inline code takes, kept inside the text; 0 for a character.
int32_t code_units(const std::u16string& t, int32_t i) {
  const int32_t left = int32_t(t.size()) - i;
  if (t[size_t(i)] == kEscape) return std::min(kEscapeUnits, left);
  if (t[size_t(i)] == kInlineIcon) return std::min(kInlineIconUnits, left);
  return 0;
}

int32_t cluster_at(const std::u16string& t, int32_t i) {
  return std::max(cluster_length(t.c_str() + i, nullptr), 1);
}

int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// TAB field n of a line; empty past the fields.
std::u16string field_of(const qe_wchar* line, int32_t n) {
  int32_t i = 0;
  for (int32_t skipped = 0; line[i] && skipped < n; ++i)
    if (line[i] == u'\t') ++skipped;
  int32_t end = i;
  while (line[end] && line[end] != u'\t') ++end;
  return std::u16string(line + i, size_t(end - i));
}

// The text a row shows: a tree view with fewer lines shows model lines.
const qe_wchar* row_text(const obj_rec* o, const list_rec& l, int32_t row) {
  if (l.tree_view && l.tree_view->line_count < l.line_count) {
    if (row < 0 || row >= l.tree_view->line_count) return nullptr;
    return list_get_line(o, list_row_line(&l, row));
  }
  return list_get_line(o, row);
}

// The start of the cluster under x of a plain line: clusters are measured
// until the width passes x.
int32_t position_under(const qe_wchar* text, int32_t x) {
  const std::u16string t = display_copy(text);
  const int32_t len = int32_t(t.size());
  for (int32_t i = 0; i < len;) {
    const int32_t n = code_units(t, i) ? code_units(t, i) : cluster_at(t, i);
    if (measure_text(t.c_str(), i + n, 1) > x) return cluster_start(t.c_str(), i + n - 1);
    i += n;
  }
  return len;
}

}  // namespace

int32_t text_index_at_x(const qe_wchar* text, int32_t x, bool stop_at_tab) {
  if (!text) return -1;
  const std::u16string t = display_copy(text);
  const int32_t len = int32_t(t.size());
  for (int32_t i = 0; i < len;) {
    if (const int32_t skip = code_units(t, i)) {
      i += skip;
      continue;
    }
    if (stop_at_tab && t[size_t(i)] == u'\t') break;
    const int32_t n = cluster_at(t, i);
    if (measure_text(t.c_str(), i + n, 1) >= x) return i;
    i += n;
  }
  return -1;
}

int32_t text_prefix_width(const qe_wchar* text, int32_t n) {
  if (!text || n <= 0) return 0;
  const std::u16string t = display_copy(text);
  return measure_text(t.c_str(), std::min(n, int32_t(t.size())), 1);
}

int32_t list_column_at(obj_rec* object, const list_column* layout, int32_t line, int32_t x, int32_t* column) {
  if (column) *column = -1;
  const list_rec* l = text_list_of(object);
  const qe_wchar* text = list_get_line(object, line);
  if (!l || !text) return -1;
  const ObjectFont font(object);
  const int32_t cw = list_x_width(object);
  if (object->elements & kHorizontalBar) x += object->h_pos * (object->h_step > 0 ? object->h_step : cw);
  if (l->tab_count < 2) {
    if (column) *column = 0;
    return text_index_at_x(text, x - cw, false);
  }
  if (!layout) return -1;
  for (int32_t c = 0; c < l->tab_count; ++c) {
    if (x < layout[c].x || x >= layout[c].x + layout[c].width) continue;
    if (column) *column = c;
    const std::u16string field = field_of(text, c);
    return text_index_at_x(field.c_str(), x - layout[c].text_x, false);
  }
  return -1;
}

int32_t list_hit_test(const list_column* layout, int32_t px, int32_t py, int32_t* line, int32_t* column,
                      obj_rec* object, const QeRect& area) {
  int32_t scratch_line = -1, scratch_column = -1;
  if (!line) line = &scratch_line;
  if (!column) column = &scratch_column;
  *line = *column = -1;
  const list_rec* l = text_list_of(object);
  if (!l) return 0;
  const int32_t lh = std::max(obj_line_height(object), 1);
  int32_t n = floor_div(area.y + area.h - 1 - py, lh) + object->v_pos;
  if (object->event_mode == 3) n = std::min(n, l->line_count - 1);
  *line = n;
  const bool inside = px >= area.x && px < area.x + area.w && py >= area.y && py < area.y + area.h;
  const ObjectFont font(object);
  const int32_t cw = list_x_width(object);
  if (l->tab_count >= 2) {
    if (!layout) return inside;
    const int32_t x = px - area.x + object->h_pos * cw, pad = std::max(l->cell_padding, 0);
    for (int32_t c = 0; c < l->tab_count; ++c)
      if (x >= layout[c].x - pad && x < layout[c].x + layout[c].width + pad) {
        *column = c;
        break;
      }
    return inside;
  }
  if (const qe_wchar* text = row_text(object, *l, n))
    *column = position_under(text, px - area.x + (object->h_pos - list_text_indent()) * cw);
  return inside;
}

int32_t list_cursor_column(const obj_rec* object, int32_t* cell) {
  if (cell) *cell = 0;
  const list_rec* l = text_list_of(object);
  const qe_wchar* text = l ? list_get_line(object, l->current) : nullptr;
  if (!text) return 0;
  if (l->tab_count >= 2) {
    // Tables keep the current column in cur_col; the position inside the cell
    // is the cell editor's.
    if (cell) *cell = std::clamp(l->cur_col, 0, l->tab_count - 1);
    return 0;
  }
  const int32_t tab = object->position > 1 ? object->position : 8;
  const int32_t end = std::min(std::max(l->cur_col, 0), length_of(text));
  int32_t col = 0;
  for (int32_t i = 0; i < end;) {
    if (text[i] == kEscape) {
      i += kEscapeUnits;
      continue;
    }
    col = text[i] == u'\t' ? (col / tab + 1) * tab : col + 1;
    ++i;
  }
  return col;
}

}  // namespace qe
