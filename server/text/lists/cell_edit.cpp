// The cells of an editable table: which may be current, and the moves
// between them.
#include <algorithm>

#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr int32_t kKeyLeft = 0x800008, kKeyRight = 0x80000c, kKeyUp = 0x80000b, kKeyDown = 0x800016;
constexpr int32_t kKeyPageUp = 0x800089, kKeyPageDown = 0x8000b3;
constexpr int32_t kEditedInPlace = 0x1000001;
constexpr int32_t kFocusableBits = 0x9;
constexpr int32_t kDefaultUnits = 100;

int32_t column_width(const list_rec& l, int32_t column) {
  return l.tabs && column >= 0 && column < l.tab_count ? l.tabs[column] : 0;
}

// Reading order, one cell at a time; false past either end.
bool step(const list_rec& l, int32_t dir, int32_t* column, int32_t* line) {
  *column += dir;
  if (*column < 0) *column = l.tab_count - 1, --*line;
  if (*column >= l.tab_count) *column = 0, ++*line;
  return *line >= 0 && *line < l.line_count;
}

}  // namespace

bool list_cell_focusable(const obj_rec* o, int32_t column, int32_t line) {
  const list_rec* l = text_list_of(o);
  if (!l || column >= l->tab_count) return false;
  if (!l->cell_attrs) return true;
  if (column < 0 || line < 0 || line >= cell_rows(*l)) return false;
  const int32_t a = l->cell_attrs[line * l->tab_count + column];
  return a == -1 || (a & kFocusableBits) != 0;
}

bool list_cell_is_edited(const obj_rec* o, int32_t column, int32_t line) {
  const list_rec* l = text_list_of(o);
  if (!l || l->tab_count < 2 || o->event_mode != 3 || !l->cell_attrs) return false;
  if (column != l->cur_col || line != l->current || column < 0 || line < 0 || line >= cell_rows(*l)) return false;
  return (l->cell_attrs[line * l->tab_count + column] & kEditedInPlace) == kEditedInPlace;
}

int32_t list_cell_navigate(obj_rec* o, int32_t key, int32_t* column, int32_t* line) {
  list_rec* l = text_list_of(o);
  if (!l || o->typ != QE_L_BOX || l->tab_count <= 0 || o->event_mode <= 2) return 0;
  int32_t c = *column, n = *line;
  const bool paging = key == kKeyPageUp || key == kKeyPageDown;
  if (paging && list_cell_focusable(o, c, n)) return 1;  // the caller pages
  bool found = false;
  if (key == kKeyLeft || key == kKeyRight) {
    const int32_t dir = key == kKeyLeft ? -1 : 1;
    while (!found && step(*l, dir, &c, &n))
      found = list_cell_focusable(o, c, n) && (column_width(*l, c) > 0 || c == l->tab_count - 1);
  } else if (key == kKeyUp || key == kKeyPageUp || key == kKeyDown || key == kKeyPageDown) {
    const int32_t dir = key == kKeyUp || key == kKeyPageUp ? -1 : 1;
    // Without attributes every cell qualifies: one row.
    do n += dir;
    while (n >= 0 && n < l->line_count && !list_cell_focusable(o, c, n));
    found = n >= 0 && n < l->line_count;
  }
  if (!found || c < 0 || c >= l->tab_count || !list_cell_focusable(o, c, n)) return -1;
  *column = c, *line = n;
  return 1;
}

std::u16string tab_field_copy(const char16_t* text, int32_t n, char16_t fill) {
  if (!text) return std::u16string(size_t(kDefaultUnits), fill);
  std::u16string field;
  for (int32_t i = 0, k = 0; text[i]; ++i) {
    if (text[i] == 0xFFFF) {
      for (int32_t j = 0; j < 4 && text[i]; ++j, ++i)
        if (k == n) field += text[i];
      --i;
      continue;
    }
    if (text[i] == u'\t') {
      if (++k > n) break;
      continue;
    }
    if (k == n) field += text[i];
  }
  return field;
}

CellOrigin cell_editor_origin(const obj_rec* o, const QeRect& area) {
  return {area.x - o->h_pos * o->h_step, area.y + area.h};
}

}  // namespace qe
