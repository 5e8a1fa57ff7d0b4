// The undo stack: copies of the element list with their own texts, newest
// last; and the change check that keeps equal lists from being pushed twice.
#pragma once
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

struct UndoEntry {
  vector_element* elements;
  int32_t count;
};
constexpr int kUndoEntries = 99;  // in a block of 100
// The main window's undo and redo controls, made selectable by a push.
constexpr int kUndoObject = 48, kRedoObject = 57;

struct UndoStack {
  UndoEntry entries[kUndoEntries + 1];
  int count;
};
// The program's undo and redo stacks.
UndoStack& undo_stack();
UndoStack& redo_stack();

// Flags of push_undo.
constexpr int kDeepCopy = 1;                           // else the array is taken over
constexpr int kCompareElements = static_cast<int>(0x80000000u);  // the element-wise check

// Pushes the list unless it equals the newest entry; the new entry count.
// An array handed over that is not pushed is freed.
int push_undo(UndoEntry* stack, int count, vector_element* elements, int n, int flags);
inline int push_undo(UndoStack& stack, vector_element* elements, int n, int flags) {
  return stack.count = push_undo(stack.entries, stack.count, elements, n, flags);
}
// Own copies of the texts; images shared, each with one referrer more.
void copy_element_payloads(vector_element* elements, int count);
// Gives up the payloads of TEXT, BITMAP, TEXTW and NAME and frees the array.
void free_elements(vector_element* elements, int count);
// A copy of the list with its own texts; null on failure.
vector_element* copy_elements(const vector_element* elements, int count);
// Whether two layers differ, element kind by element kind.
int layers_differ(const element_list& a, const element_list& b);
int elements_differ(const vector_element* a, int na, const vector_element* b, int nb);
// Frees every entry of the stack.
void clear_undo(UndoStack& stack);

// Removes the polygon point the panels show (its first LINE moves into the
// start when the point is the start itself), after an undo entry.
void remove_polygon_point(vecedit_state& state);

}  // namespace qe::vecedit
