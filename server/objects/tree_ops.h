// Changing trees: inserting, deleting and copying objects, windows and pool
// entries with every renumbering that keeps the tables consistent, and the
// drawing order in which a tree's records are stored.
#pragma once
#include <cstdint>
#include <cstring>

#include "lookup.h"
#include "object.h"

namespace qe {

// A new object of `type` in `tree` (-1: a new window whose kind is `type`
// unless 13; a pool kind: a pool entry). Its number, or -1.
int32_t obj_insert(int32_t tree, int32_t type, int32_t spare, int32_t number, const char* name,
                   int32_t menu, int32_t item, uint32_t attr = 0);
// The record obj_insert made last.
obj_rec* last_inserted();
// Deletes an object, a window with its tree, or pool entry; 0 or -1.
int32_t obj_delete(int32_t tree, int32_t number, int32_t redraw);
int32_t obj_delete_rec(obj_rec* rec, int32_t redraw);
// Copies an object or (number -1) a whole tree; the new number, or -1.
int32_t obj_copy(int32_t src_rsc, int32_t src_tree, int32_t src_obj, int32_t dst_rsc,
                 int32_t dst_tree, int32_t flags, int32_t language);

// Side records of the current resource: each frees entry i of its table and
// closes the gap, lowering the later indices that objects (and, for edit
// texts, combo boxes' descriptors) hold.
void remove_etext(int32_t i);
void remove_text(int32_t i);
void remove_list_record(int32_t i);
void remove_gbox_record(int32_t i);
void remove_image_record(int32_t i);
// Lowers `structur` of the objects of `type` (icons with bitmap icons) above
// side record i, which went; objects that show a pool image keep theirs.
void renumber_type_index(int16_t type, int32_t i);

// Removes n entries from `index` of an array of `count`, closing the gap and
// clearing the freed end.
template <typename T>
void array_remove_range(T* array, int32_t index, int32_t n, int32_t count) {
  if (!array || index < 0 || n <= 0 || index + n > count) return;
  std::memmove(static_cast<void*>(array + index), array + index + n, static_cast<size_t>(count - index - n) * sizeof(T));
  std::memset(static_cast<void*>(array + count - n), 0, static_cast<size_t>(n) * sizeof(T));
}

// Frees entry i of a pointer table of `count` and closes the gap.
template <typename T>
void remove_ptr_at(T** array, int32_t i, int32_t count) {
  if (!array || i < 0 || i >= count) return;
  checked_free(array[i]);
  array_remove_range(array, i, 1, count);
}

// Switches of the tree operations that no server state flag carries; all off
// is the normal behaviour. Editors of the tree order and the tests turn them on.
struct TreeSwitches {
  bool number_order = false;         // objects drawn in the order of their numbers alone
  bool keep_menu_positions = false;  // an inserted menu or item moves no other one
  bool no_insert_mark = false;       // new records stay without the inserted mark (flag_b 0x04)
  bool copy_menu_positions = false;  // copied menus take the source's position
  bool no_copy_origin = false;       // same-name copies into another tree keep no source mark
};
TreeSwitches& tree_switches();

// Drawing order.
int compare_draw_order(const obj_rec* a, const obj_rec* b);
// True when it moved a record.
bool sort_records(obj_rec* head, int32_t n);

}  // namespace qe
