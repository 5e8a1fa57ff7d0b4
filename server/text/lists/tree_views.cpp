#include "server/text/lists/tree_views.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "server/core/memory.h"
#include "server/render/object_redraw.h"
#include "server/text/caret.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_lists.h"

namespace qe {
namespace {

bool bit(const uint8_t* bits, int32_t n) { return bits[n / 8] >> (n % 8) & 1; }

// Hidden lines follow a collapsed node and lie deeper than it.
int32_t fill_maps(const list_rec& model, list_rec& view) {
  int32_t shown = 0, hidden_below = -1;
  for (int32_t j = 0; j < model.line_count; ++j) {
    const char16_t* text = model.lines ? model.lines[j] : nullptr;
    const int32_t depth = tree_prefix_length(text);
    if (hidden_below >= 0 && depth > hidden_below) {
      model.index_map[j] = -1;
      continue;
    }
    hidden_below = tree_node_collapsed(text) >= 0 ? depth : -1;
    model.index_map[j] = shown;
    view.index_map[shown] = j;
    view.lines[shown++] = model.lines ? model.lines[j] : nullptr;
  }
  return shown;
}

}  // namespace

void free_list_copy(list_rec* list) {
  if (!list || !list->tree_view) return;
  list_rec* view = std::exchange(list->tree_view, nullptr);
  caret_forget_lists(view, 1);
  mem_free(view->lines);
  mem_free(view->index_map);
  mem_free(view);
}

void list_build_tree_view(list_rec* model) {
  if (!model) return;
  const int32_t flags = model->tree_view ? model->tree_view->list_flags : model->list_flags;
  free_list_copy(model);
  const long n = std::max(model->line_count, 1);
  auto* view = static_cast<list_rec*>(mem_alloc(long(sizeof(list_rec))));
  auto* lines = static_cast<char16_t**>(view ? mem_alloc(n * long(sizeof(char16_t*))) : nullptr);
  auto* model_map = static_cast<int32_t*>(lines ? mem_alloc(n * long(sizeof(int32_t))) : nullptr);
  auto* view_map = static_cast<int32_t*>(model_map ? mem_alloc(n * long(sizeof(int32_t))) : nullptr);
  if (!view_map) {
    mem_free(model_map), mem_free(lines), mem_free(view);
    return;
  }
  *view = *model;
  view->lines = lines;
  view->index_map = view_map;
  view->list_flags = flags | kListIsView;
  view->caret_shown = 0;
  mem_free(model->index_map);
  model->index_map = model_map;
  view->line_count = view->line_capacity = fill_maps(*model, *view);
  view->current = std::clamp(model->current >= 0 ? model_map[model->current] : -1, -1, view->line_count - 1);
  view->tree_view = nullptr;
  model->tree_view = view;
}

void list_copy_selection(list_rec* record, list_rec* other) {
  if (!record || !other || record == other) return;
  const int32_t* map = record->index_map;
  const int32_t count = record->line_count, most = std::max(count, other->line_count);
  if (record->marks && map) {
    const long bytes = most / 8 + 1;
    if (auto* moved = static_cast<uint8_t*>(mem_alloc(bytes))) {
      for (int32_t i = 0; i < count; ++i)
        if (bit(record->marks, i) && map[i] >= 0 && map[i] < most) moved[map[i] / 8] |= uint8_t(1 << map[i] % 8);
      std::memcpy(record->marks, moved, size_t(bytes));
      mem_free(moved);
    }
  }
  const int32_t cur = record->current;
  const int32_t current = map && cur >= 0 && cur < count ? map[cur] : 0;
  // The records stay where they are: a caret's flag stays valid.
  std::swap(*record, *other);
  std::swap(record->tree_view, other->tree_view);
  std::swap(record->caret_shown, other->caret_shown);
  record->current = current;
}

bool tree_view_swapped_in(const list_rec* record) {
  return record && record->tree_view && (record->list_flags & kListIsView);
}

void drop_tree_view(list_rec* list) {
  if (tree_view_swapped_in(list)) list_copy_selection(list, list->tree_view);
  free_list_copy(list);
}

void list_build_tree_view(obj_rec* list) {
  list_rec* l = text_list_of(list);
  const bool swapped = tree_view_swapped_in(l);
  if (swapped) list_copy_selection(l, l->tree_view);
  list_build_tree_view(l);
  if (swapped && l->tree_view) list_copy_selection(l, l->tree_view);
}

void list_copy_selection(obj_rec* list) {
  list_rec* l = text_list_of(list);
  if (tree_view_swapped_in(l)) list_copy_selection(l, l->tree_view);
}

void free_list_copy(obj_rec* list) { drop_tree_view(text_list_of(list)); }

int32_t list_toggle_node(obj_rec* object, const QeRect& area, const list_column* layout, int32_t view_line,
                         int32_t prefix_pos) {
  (void)area, (void)layout;  // the redraw lays the list out itself
  list_rec* l = text_list_of(object);
  if (!l || !l->tree_view) return 0;
  if (l->tree_view->line_count < l->line_count) list_copy_selection(l, l->tree_view);
  if (!l->lines || view_line < 0 || view_line >= l->line_count) return 0;
  char16_t* text = l->lines[view_line];
  int32_t depth = tree_node_collapsed(text);
  if (depth < 0) depth = tree_node_expanded(text);
  if (depth < 0 || (prefix_pos != -1 && prefix_pos != depth - 1)) return 0;
  char16_t& box = text[depth - 1];
  switch (box) {
    case kTreeBranchPlus: box = kTreeBranchMinus; break;
    case kTreeBranchMinus: box = kTreeBranchPlus; break;
    case kTreeLastPlus: box = kTreeLastMinus; break;
    case kTreeLastMinus: box = kTreeLastPlus; break;
    case kTreePlus: box = kTreeMinus; break;
    default: box = kTreePlus; break;
  }
  const int32_t model_line = std::max(list_map_index(l, view_line), 0);
  // The string is shared: the model's line changed with it.
  list_copy_selection(l, l->tree_view);
  list_build_tree_view(l);
  (void)redraw_obj(object, model_line, l->line_count - model_line);
  if (l->tree_view) list_copy_selection(l, l->tree_view);
  l->list_flags &= ~(kListViewStale | kListViewChanged);
  return 1;
}

}  // namespace qe
