// Objects dropped from the edited window: into another window editor's
// window (through the designer clipboard "gui_clipboard" and the event -24),
// into the own window, and main menus moved along the menu line.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

struct Container {
  int16_t obj = -1, nr = -1;
};

// What an object dropped onto `object` of tree (current resource) goes into:
// a register on its current page, else that object's own container.
Container container_at(int tree, int object);
void set_container(Object& o, const Container& c);

// Set while a drop another editor announced (-24) is taken in: the source is
// then the designer clipboard.
void set_receiving(bool on);

// Copies source object O of tree T (-22 or -1: the marked group) to object N
// of window D in resource R of process P, moved by (x2 - x1, y2 - y1).
void copy_to_editor_task(int T, int O, int P, int R, int D, int N, int x1, int y1, int x2, int y2);

// Moves main menu M (with its items) before the entry `target`; -1 when the
// tree cannot be read.
int move_menu_entry(int tree, int menu, int target);

// The standard button a type stands for (-2 cancel .. -6 no), else 0.
int standard_button_of(int typ);

}  // namespace qe::treeed
