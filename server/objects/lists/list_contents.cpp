// Command 47: a text list's lines replaced, inserted, overwritten or deleted,
// and its cell tables filled from tab-separated lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/forms/view_scroll.h"
#include "server/objects/client_args.h"
#include "server/objects/list_tables.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object_drawing.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/text_setters.h"
#include "server/text/lists/tree_views.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int32_t kErrPosition = 0x10182e0b;
constexpr int32_t kErrAddress = 0x10183801;
constexpr int32_t kErrNoColumns = 0x10184e0a;
constexpr int32_t kErrLength = 0x101a041b;
constexpr int32_t kModeInsert = 20, kModeOverwrite = 21, kModeDelete = 22;
constexpr int32_t kTreeList = 0x100;
constexpr uint32_t kHandleListBits = 0xC0;
constexpr int32_t kRequestYield = 5;

// The lines a call brings, owned until they move into the list.
struct Taken {
  std::vector<char16_t*> lines;
  bool ok = true;
  ~Taken() {
    for (char16_t* s : lines) checked_free(s);
  }
  int32_t count() const { return int32_t(lines.size()); }
};

void take_lines(const ListSource& src, int32_t limit, Taken* out, int32_t* widest) {
  if (src.count == -1) {
    const int32_t n = std::clamp(src.text_lines, 0, std::max(limit, 0));
    std::vector<char16_t*> room(size_t(n) + 1, nullptr);
    int32_t index = 0;
    out->ok = store_list_texts(room.data(), &index, n, src.text, widest);
    out->lines.assign(room.begin(), room.begin() + index);
    return;
  }
  for (int32_t i = 0; src.array && i < std::min(src.count, limit) && src.array[i]; ++i) {
    char16_t* copy = mem_wcsdup(src.array[i]);
    if (!copy) {
      out->ok = false;
      return;
    }
    out->lines.push_back(copy);
    if (widest) *widest = std::max(*widest, text_width(copy));
  }
}

// "first shown,current", each -1 when absent.
void parse_pair(const char16_t* text, int32_t* first, int32_t* current) {
  *first = *current = -1;
  if (!text) return;
  int32_t* out[2] = {first, current};
  for (int k = 0; k < 2 && *text; ++k) {
    const bool negative = *text == u'-';
    if (negative) ++text;
    int64_t v = 0;
    bool digits = false;
    for (; *text >= u'0' && *text <= u'9'; ++text, digits = true) v = std::min<int64_t>(v * 10 + (*text - u'0'), INT32_MAX);
    if (digits) *out[k] = int32_t(negative ? -v : v);
    while (*text && *text != u',') ++text;
    if (*text == u',') ++text;
  }
}

int32_t char_width() { return std::max(text_width(u"x"), 1); }

// ---- Cell tables (modes 10 to 15) ----

void fill_cells(list_rec* l, int32_t k, const Taken& rows) {
  const int32_t columns = l->tab_count, count = cell_rows(*l);
  int32_t*& cells = cell_table(*l, k);
  checked_free(cells);
  cells = static_cast<int32_t*>(qe_calloc(long(count) * columns, 4));
  if (!cells) return note_no_memory(long(count) * columns * 4);
  for (int32_t r = 0; r < count && rows.count() > 0; ++r) {
    const char16_t* s = rows.lines[size_t(std::min(r, rows.count() - 1))];
    for (int32_t c = 0; c < columns && s; ++c) {
      const bool negative = *s == u'-';
      int64_t v = 0;
      for (s += negative; *s >= u'0' && *s <= u'9'; ++s) v = v * 10 + (*s - u'0');
      cells[size_t(r) * size_t(columns) + size_t(c)] = int32_t(negative ? -v : v);
      while (*s && *s != u'\t') ++s;
      if (!*s) break;
      ++s;
    }
  }
}

int32_t set_cell_tables(obj_rec* o, list_rec* l, const ListSource& src, int32_t mode) {
  if (l->tab_count <= 0) return fail(kErrNoColumns);
  (void)select_obj_font(o, -1, -1);
  Taken rows;
  take_lines(src, kMostListLines, &rows, nullptr);
  if (mode >= 14) {
    const int32_t k = mode - 14;
    char16_t**& table = row_texts(*l, k);
    for (int32_t i = 0; table && i < row_text_count(*l, k); ++i) checked_free(table[i]);
    checked_free(table);
    table = nullptr;
    row_text_count(*l, k) = 0;
    if (rows.count() > 0) {
      table = static_cast<char16_t**>(qe_calloc(rows.count(), long(sizeof(char16_t*))));
      if (!table) return note_no_memory(long(rows.count()) * long(sizeof(char16_t*))), -1;
      for (size_t i = 0; i < rows.lines.size(); ++i) table[i] = std::exchange(rows.lines[i], nullptr);
      row_text_count(*l, k) = rows.count();
    }
  } else {
    fill_cells(l, mode - 10, rows);
  }
  if (!obj_hidden(o)) (void)redraw_obj(o);
  return rows.ok ? 0 : -1;
}

// ---- Inserting, overwriting and deleting lines (modes 20 to 22) ----

// Selection bits from `from` on move by `shift` lines (the list's lines already moved).
bool move_marks(list_rec* l, int32_t old_count, int32_t from, int32_t shift) {
  const int32_t count = old_count + shift;
  auto* fresh = static_cast<uint8_t*>(qe_alloc(mark_bytes(std::max(count, 1))));
  if (!fresh) return note_no_memory(mark_bytes(std::max(count, 1))), false;
  for (int32_t i = 0; i < old_count && l->marks; ++i) {
    if (!mark_of(l->marks, i)) continue;
    const int32_t to = i < from ? i : i + shift;
    if (shift < 0 && i < from - shift && i >= from) continue;  // a deleted line
    if (to >= 0 && to < count) put_mark(fresh, to, true);
  }
  checked_free(l->marks);
  l->marks = fresh;
  return true;
}

// Per-line templates and classes of deleted lines go with them.
void drop_row_texts(list_rec* l, int32_t at, int32_t removed, int32_t old_count) {
  for (int k = 0; k < 2; ++k) {
    char16_t** table = row_texts(*l, k);
    int32_t& n = row_text_count(*l, k);
    if (!table || n != old_count || old_count <= 1) continue;
    for (int32_t i = at; i < at + removed; ++i) checked_free(table[i]);
    std::memmove(table + at, table + at + removed, size_t(n - at - removed) * sizeof(char16_t*));
    n = std::max(n - removed, 1);
    if (n == 1 && old_count - removed == 0) table[0] = nullptr;
  }
}

int32_t delete_lines(list_rec* l, int32_t at, int32_t count) {
  const int32_t old = l->line_count, removed = std::clamp(count, 0, old - at);
  if (removed == 0) return 0;
  for (int32_t i = at; i < at + removed; ++i) checked_free(l->lines[i]);
  std::memmove(l->lines + at, l->lines + at + removed, size_t(old - at - removed) * sizeof(char16_t*));
  l->line_count = old - removed;
  (void)move_marks(l, old, at, -removed);
  drop_row_texts(l, at, removed, old);
  if (!resize_list_tables(l, at, old)) note_no_memory(0);
  return removed;
}

bool place_lines(list_rec* l, int32_t at, Taken& fresh, bool insert) {
  const int32_t old = l->line_count, n = fresh.count();
  const int32_t count = insert ? old + n : std::max(old, at + n);
  if (count > old) {
    auto* grown = static_cast<char16_t**>(
        qe_realloc(l->lines, long(old) * long(sizeof(char16_t*)), long(count) * long(sizeof(char16_t*))));
    if (!grown) return note_no_memory(long(count) * long(sizeof(char16_t*))), false;
    l->lines = grown;
  }
  if (insert) std::memmove(l->lines + at + n, l->lines + at, size_t(old - at) * sizeof(char16_t*));
  for (int32_t i = 0; i < n; ++i) {
    if (!insert && at + i < old) checked_free(l->lines[at + i]);
    l->lines[at + i] = std::exchange(fresh.lines[size_t(i)], nullptr);
  }
  l->line_count = count;
  (void)move_marks(l, old, insert ? at : old, count - old);
  if (!resize_list_tables(l, insert ? at : old, old)) note_no_memory(0);
  return true;
}

int32_t edit_lines(obj_rec* o, list_rec* l, const ListSource& src, int32_t position, ListText text, int32_t mode) {
  // Positions count the model's lines: a swapped-in view goes back first.
  if (tree_view_swapped_in(l)) list_copy_selection(l, l->tree_view);
  if (position == -1) position = l->current;
  const int32_t old = l->line_count;
  if (position >= old || position < 0) {
    if (mode == kModeDelete) return 0;
    position = old;
  }
  int32_t first = -1, wanted = -1;
  if (text.given) parse_pair(text.text, &first, &wanted);
  int32_t removed = 0;
  bool ok = true;
  // The edit works on the model's lines; a tree list's view shares them and
  // is built again over the new ones before anything draws.
  const bool had_view = l->tree_view != nullptr;
  drop_tree_view(l);
  if (mode == kModeDelete) {
    removed = delete_lines(l, position, src.count);
  } else {
    Taken fresh;
    int32_t widest = 0;
    (void)select_obj_font(o, -1, -1);
    take_lines(src, kMostListLines - (mode == kModeInsert ? old : position), &fresh, &widest);
    ok = fresh.ok && place_lines(l, position, fresh, mode == kModeInsert);
    l->max_line_chars = std::max(l->max_line_chars, widest / char_width());
  }
  if (had_view) list_build_tree_view(o);
  const int32_t before = l->current;
  if (wanted != -1) l->current = std::clamp(wanted, 0, std::max(l->line_count - 1, 0));
  else if (l->current >= l->line_count) l->current = std::max(l->line_count - 1, 0);
  const bool shown = !obj_hidden(o);
  if (shown && o->event_mode == 1 && l->current != before && before < l->line_count) (void)redraw_obj(o, before, 1);
  if (mode == kModeDelete) {
    if (first != -1 && first == o->v_pos - removed && position + removed <= o->v_pos) {
      o->v_pos = std::max(first, 0);
      o->v_length = std::max(o->v_length - removed, 0);
      return 0;
    }
    if (shown) (void)redraw_obj(o);
  } else if (shown) {
    if (first > o->v_pos && first < l->line_count && find_window_of_obj(o)) (void)ScrollWindow(0, nullptr, o, first, o->h_pos);
    const int32_t changed = mode == kModeInsert ? l->line_count - position : l->line_count - old + (old - position);
    (void)redraw_obj(o, position, std::max(changed, 1));
    if (o->event_mode == 0 && position >= old && wanted == -1) l->current = o->v_pos;
  }
  if (first >= 0 && first != o->v_pos) {
    // A list no window shows has no view to scroll.
    if (obj_hidden(o) || !find_window_of_obj(o)) o->v_pos = first;
    else (void)ScrollWindow(0, nullptr, o, first, o->h_pos);
  }
  return ok ? 0 : -1;
}

// ---- The whole list ----

void clear_lines(obj_rec* o, list_rec* l) {
  // A tree view shares the lines and marks that go; its map fits the old lines only.
  free_list_copy(o);
  checked_free(l->index_map);
  l->index_map = nullptr;
  for (int32_t i = 0; l->lines && i < l->line_count; ++i) checked_free(l->lines[i]);
  checked_free(l->lines);
  l->lines = nullptr;
  l->line_count = 0;
  l->current = l->second = 0;
  o->v_pos = 0;
  o->h_pos = 0;
}

// Mode 1 to 4: the selection mode; the handling bits of a former one go.
void take_mode(obj_rec* o, int32_t mode) {
  if (o->handle & kHandleListBits) {
    Object d = *o;
    d.handle &= ~kHandleListBits;
    (void)set_obj_desc(o, &d);
  }
  if (mode >= 1 && mode <= 4) o->event_mode = uint8_t(mode);
}

int32_t replace_list(obj_rec* o, list_rec* l, const ListSource& src, int32_t position, ListText text, int32_t mode,
                     bool from_request) {
  const int32_t old = l->line_count;
  clear_lines(o, l);
  const int32_t asked = src.count == -1 ? src.text_lines : src.count;
  if (asked > kMostListLines) error_word = kErrLength;  // the first lines are kept
  (void)select_obj_font(o, -1, -1);
  Taken fresh;
  int32_t widest = 0;
  take_lines(src, kMostListLines, &fresh, &widest);
  if (from_request && src.count == -1) {
    if (task_module* m = server_area().module(current_call().task)) m->header.status = kRequestYield;
    tsleep(1);
  }
  const int32_t n = fresh.count();
  if (n > 0) {
    l->lines = static_cast<char16_t**>(qe_calloc(n, long(sizeof(char16_t*))));
    if (!l->lines) return note_no_memory(long(n) * long(sizeof(char16_t*))), -1;
    for (int32_t i = 0; i < n; ++i) l->lines[i] = std::exchange(fresh.lines[size_t(i)], nullptr);
    l->line_count = n;
  }
  checked_free(l->marks);
  l->marks = static_cast<uint8_t*>(qe_alloc(n / 8 + 1));
  l->max_line_chars = widest / char_width();
  if (!resize_list_tables(l, old, old)) note_no_memory(0);
  if (text.given) (void)set_caption(o, text.text);
  if (mode != -1) take_mode(o, mode & ~kTreeList);
  const int32_t selection = o->event_mode, last = std::max(n - 1, 0);
  const int32_t base = mode & ~kTreeList;
  if (selection == 1 || (selection == 3 && l->tab_count > 1) || base == 1 || base == 2)
    l->current = std::clamp(position, 0, last);
  if (position > 0) o->v_pos = std::min(position - 1, last);
  if (base == 1 && n > 0 && l->marks) put_mark(l->marks, l->current, true);
  if (!fresh.ok) return -1;
  if (src.count > 0) return 0;  // lines of the server's own: the caller redraws
  if (l->mode & kTreeList) list_build_tree_view(o);
  if (!obj_hidden(o)) (void)redraw_obj(o);
  return 0;
}

int32_t set_list_lines(obj_rec* o, const ListSource& src, int32_t position, ListText text, int32_t mode,
                       bool from_request) {
  list_rec* l = list_of(o);
  if (!l) return fail(kErrWrongType);
  if (mode != -1 && mode != kModeInsert && mode != kModeOverwrite && mode != kModeDelete) l->mode = mode;
  const int32_t base = (mode == -1 ? l->mode : mode) & ~kTreeList;
  if (base >= 10 && base <= 15) {
    // The cell tables are the model's; a view holds copies of their addresses.
    if (tree_view_swapped_in(l)) list_copy_selection(l, l->tree_view);
    const int32_t result = set_cell_tables(o, l, src, base);
    if (l->tree_view) list_build_tree_view(o);
    return result;
  }
  if (mode == kModeInsert || mode == kModeOverwrite || mode == kModeDelete)
    return edit_lines(o, l, src, position, text, mode);
  return replace_list(o, l, src, position, text, mode, from_request);
}

}  // namespace

int32_t set_list(obj_rec* o, const ListSource& src, int32_t position, ListText text, int32_t mode) {
  if (position < -1) return fail(kErrPosition);
  if (!o || o->typ != QE_L_BOX) return fail(kErrWrongType);
  if (src.count > 0 && mode != kModeDelete && !src.array) return fail(kErrAddress);
  return set_list_lines(o, src, position, text, mode, false);
}

namespace handlers {

// (tree, object, list word, count, position, text, mode, bulk size, bulk lines)
int32_t set_list(Call& c) {
  const int32_t count = c.arg[3], position = c.arg[4], mode = c.arg[6];
  if (position < -1) return fail(kErrPosition);
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_L_BOX) return fail(kErrWrongType);
  // Lines in memory are the server's own: a client's word is never read as them.
  if (count > 0 && mode != kModeDelete) return fail(kErrAddress);
  std::u16string buffer;
  ListText text;
  if (c.arg[5] != -1) {
    text.given = true;
    if (c.arg[5] != 0) {
      if (!client_wide(c, c.arg[5], &buffer)) return fail_request(kWrongAddress, __LINE__);
      text.text = buffer.c_str();
    }
  }
  ListSource src;
  // Only -1 announces bulk text; without lines in it there is nothing to take.
  src.count = count == -1 && c.arg[8] > 0 ? -1 : std::max(count, 0);
  src.text_lines = c.arg[8];
  return set_list_lines(o, src, position, text, mode, true);
}

}  // namespace handlers
}  // namespace qe
