// The view of a tree list: a second list record holding only the lines that
// no collapsed node hides. It shares the line strings and the selection bits
// with the list (the model); two index maps lead from one to the other. The
// object's record holds the model between interactions; drawing and events
// exchange the two records' contents while they work on the view.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

struct list_column;

// (Re)builds the view of a model; an old view's flags stay. Without memory
// the model stays without a view.
void list_build_tree_view(list_rec* model);
// Exchanges the contents of the two records (each keeps its tree_view link
// and its caret flag), carrying the selection bits and the current line over
// through `record`'s index map.
void list_copy_selection(list_rec* record, list_rec* other);
// Frees the view record and its own buffers; the shared ones stay.
void free_list_copy(list_rec* list);
// Whether the record in the object holds the view.
bool tree_view_swapped_in(const list_rec* record);
// Puts a swapped-in view back and frees it: before the list's record goes.
void drop_tree_view(list_rec* list);

// The same for a list object, as the line setters call them: building; the
// selection of a swapped-in view handed back to the model; the view freed
// (swapped back first).
void list_build_tree_view(obj_rec* list);
void list_copy_selection(obj_rec* list);
void free_list_copy(obj_rec* list);

// Opens or closes the node of view line `view_line` when `prefix_pos` is -1
// or the position of its box, and redraws from there; 1 when toggled. The
// object's record holds the view afterwards.
int32_t list_toggle_node(obj_rec* object, const QeRect& area, const list_column* layout, int32_t view_line,
                         int32_t prefix_pos);

}  // namespace qe
