// Line access, selection bits and clusters of text lists.
#include "server/text/lists/list_model.h"

#include "server/core/event_queue.h"
#include "server/objects/resources.h"
#include "server/text/scripts.h"
#include "server/text/text_output.h"
#include "server/text/lists/tree_views.h"

namespace qe {

list_rec* text_list_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  if (!o || o->typ != QE_L_BOX || !g.lists || o->structur < 0 || o->structur >= g.list_count) return nullptr;
  return &g.lists[o->structur];
}

const char16_t* list_get_line(const obj_rec* object, int32_t n) {
  const list_rec* l = text_list_of(object);
  if (!l || !l->lines || n < 0 || n >= l->line_count) return nullptr;
  return l->lines[n];
}

int32_t list_line_length(const obj_rec* object, int32_t n) {
  const char16_t* s = list_get_line(object, n);
  int32_t len = 0;
  if (s)
    while (s[len]) ++len;
  return len;
}

int32_t list_map_index(const list_rec* list, int32_t n) {
  if (!list || !list->index_map) return n;
  return n >= 0 && n < list->line_count ? list->index_map[n] : -1;
}

bool list_line_selected(const obj_rec* object, int32_t n) {
  const list_rec* l = text_list_of(object);
  if (!l || n < 0) return false;
  if ((object->event_mode == 2 || object->event_mode == 3) && l->marks)
    return n < l->line_count && (l->marks[n >> 3] >> (n & 7) & 1);
  return object->event_mode == 1 && n == l->current;
}

void set_list_event_pos(const obj_rec* list) {
  list_rec* l = text_list_of(list);
  if (!l) return;
  const int32_t line = l->current;
  EventPosition& p = event_position();
  p.x1 = bidi_list_memory_pos(l, line, l->cur_col);
  p.y1 = line < 0 ? line : list_reported_line(l, line);
}

int32_t list_reported_line(const list_rec* list, int32_t n) {
  // A model's own map leads to its view, not to another line of its own.
  if (list && list->tree_view && !tree_view_swapped_in(list)) return n;
  return list_map_index(list, n);
}

int32_t list_row_line(const list_rec* list, int32_t row) {
  if (list && list->tree_view && list->tree_view->line_count < list->line_count)
    return list_map_index(list->tree_view, row);
  return list_reported_line(list, row);
}

int32_t& list_drop_row(const obj_rec* list) {
  static int32_t none;
  list_rec* l = text_list_of(list);
  if (!l) return none = -1;
  return l->drop_row;
}

void bitset_put(uint8_t* marks, int32_t n, int32_t on) {
  if (!marks || n < 0) return;
  const auto bit = uint8_t(1u << (n & 7));
  if (on) marks[n >> 3] |= bit;
  else marks[n >> 3] &= uint8_t(~bit);
}

void bitset_put(obj_rec* list, int32_t line, int32_t value) {
  list_rec* l = text_list_of(list);
  if (!l || !l->marks || line < 0 || line >= l->line_count) return;
  const bool was = l->marks[line >> 3] >> (line & 7) & 1;
  bitset_put(l->marks, line, value < 0 ? !was : value != 0);
}

// Cluster by cluster from at most five units back; a cluster that reaches
// past the position holds it.
int32_t cluster_start(const qe_wchar* text, int32_t position) {
  if (!text || position <= 0) return 0;
  int32_t at = position < 6 ? 0 : position - 5;
  while (at < position) {
    const int n = cluster_length(text + at, nullptr);
    if (n <= 0 || at + n > position) break;
    at += n;
  }
  return at;
}

int32_t text_column_to_index(const qe_wchar* text, int32_t count, int32_t field, int32_t tab_width) {
  if (!text || count < 0) return 0;
  if (tab_width < 1) tab_width = 8;
  int32_t i = 0;
  if (field < 0) {
    for (int32_t column = 0; text[i] && column < count;) {
      if (text[i] == 0xFFFF) {
        for (int k = 0; k < 4 && text[i]; ++k) ++i;
        continue;
      }
      column = text[i] == u'\t' ? (column / tab_width + 1) * tab_width : column + 1;
      ++i;
    }
    return i;
  }
  for (int32_t skipped = 0; text[i] && skipped < field; ++i)
    if (text[i] == u'\t') ++skipped;
  for (int32_t seen = 0; text[i] && text[i] != u'\t'; ++i) {
    if (text[i] >= 9 && text[i] <= 31) continue;
    if (seen++ == count) break;
  }
  return i;
}

}  // namespace qe
