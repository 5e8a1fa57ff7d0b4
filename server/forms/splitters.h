// Splitter lines: how far a line may move, which objects lie beside it, and
// the minimum sizes that limit both the lines and the window resize layout.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The smallest size of an object by its type: 0, or -1 for a missing object
// (error word -1, both sizes 0). The pointer is checked unless a trial layout
// runs (state flag 76).
int32_t min_obj_size(obj_rec* object, int32_t* width, int32_t* height);

// Whether the object lies beside a horizontal (vertical) line: the line has
// no owner or the object's owner and page, and the object's designed
// horizontal (vertical) centre lies strictly inside the line's designed
// extent. Objects inside registers are tested through their registers.
bool spans_hline(obj_rec* object, const obj_rec* line);
bool spans_vline(obj_rec* object, const obj_rec* line);

// Whether an owner along the object's owner chain is a register that scrolls
// vertically (tab height above 0) or horizontally (tab width above 0).
bool in_vscroll_register(obj_rec* tree, const obj_rec* object);
bool in_hscroll_register(obj_rec* tree, const obj_rec* object);

// The x (vertical line) or y (horizontal line) range the line may take.
void splitter_range(obj_rec* line, int32_t* minimum, int32_t* maximum);

// Moves the line to `position` (its x, or y for a horizontal line) with the
// objects beside it by their anchors and redraws what changed (nothing under
// state flag 76). 0.
int32_t move_splitter(obj_rec* line, int32_t position);
// The screen rectangle the last splitter move drew again (for tests).
extern QeRect last_splitter_redraw;
// Records the designed geometry of the object's tree: every object's current
// rectangle (and design font size) becomes its designed one, the client
// rectangle the tree's.
void save_reference_geometry(obj_rec* object);

// The object's owner (by refer_to_obj) in its tree; null without one.
obj_rec* owner_object(obj_rec* object);
// Designed rectangle: the recorded one, else the current one.
void designed_rect(const obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

}  // namespace qe
