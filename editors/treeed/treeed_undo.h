// The window editor's undo stack: ten entries, each a copy of the window in a
// resource "gui_undo_<n>" or, for plain moves and sizes, the old geometry.
#pragma once
#include <cstdint>

namespace qe::treeed {

// Whole window.
inline constexpr int kUndoWindow = -1;
// The marked objects.
inline constexpr int kUndoMarked = -22;
// A menu change: always restored as the whole window.
inline constexpr int kUndoMenu = -123456;

// Pushes a snapshot taken before a change of object (or a whole-window code).
int take_undo_snapshot(int tree, int object, bool geometry_only);
// Restores the last snapshot; the new top index, -1 when there was none.
int undo_last_change();
// Forgets the last snapshot without restoring it; the new top index.
int drop_last_snapshot();
// Entries held.
int undo_depth();

}  // namespace qe::treeed
