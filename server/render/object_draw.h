// Drawing one object of a form into its window: suppression, colours and
// frame, the body by type and the edit-mode corner marks.
#pragma once
#include <cstdint>
#include <functional>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Error word of an object type that has no body.
inline constexpr int32_t kErrUndrawableType = 0x0d05a602;

// Draws `obj` of the tree whose window record is `window`; 0 drawn or nothing
// to draw, -1 for a type that cannot be drawn. A window record that is not a
// valid heap record is replaced by the tree of the object's window.
int32_t obj_draw(obj_rec* obj, obj_rec* window);

// The drawer of one object type: (object, window record, frame entry,
// background colour, text colour); 1 when it drew the frame itself.
using object_drawer = std::function<int32_t(obj_rec*, obj_rec*, const frame_style&, int32_t, int32_t)>;
// Installs the drawer of `type`; an empty one restores the built-in one.
void set_object_drawer(int32_t type, object_drawer drawer);

// Draws the objects on page `page` of register `owner` of the tree that are
// shown and not yet marked, registers after the others; each is marked.
void draw_obj_typs(obj_rec* tree, int32_t owner, int32_t page);

// A TEXT: its frame, background and text; 1 when the frame was drawn.
int32_t draw_text_obj(obj_rec* obj, obj_rec* window, int32_t background, int32_t text_colour);

// Edit-mode marks of `r`: an L of two 4-pixel lines in each corner, or a
// dotted outline when the rectangle is narrower or lower than 8 pixels.
void draw_corner_marks(const QeRect& r, int32_t colour);

// 1 when the object can be seen: its window is shown, it and what it lies on
// are visible, and a page object is on the current page of its register.
int32_t object_is_visible(const obj_rec* obj);

// The object obj_draw is drawing now, null none.
obj_rec*& drawn_object();

// The object with its frame, in window coordinates.
QeRect object_rect(const obj_rec* obj);

}  // namespace qe
