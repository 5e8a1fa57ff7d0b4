#include "editors/vecedit/vecedit_undo.h"

#include <cstring>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/core/heap.h"
#include "library/objects/objects.h"

namespace qe::vecedit {
namespace {

bool is_text(int kind) { return kind == kText || kind == kName || kind == kTextW; }

bool texts_equal(int32_t a, int32_t b, bool wide) {
  if (wide) {
    const char16_t *p = payload_text16(a), *q = payload_text16(b);
    if (!p || !q) return false;
    while (*p && *p == *q) ++p, ++q;
    return *p == *q;
  }
  const char *p = payload_text8(a), *q = payload_text8(b);
  return p && q && std::strcmp(p, q) == 0;
}

// Image-table indexes (or, in copies, handles) name the same bytes.
bool images_equal(const vector_element& a, const vector_element& b) {
  if (a.value1 == b.value1) return true;
  const ImageEntry *x = image_entry(a.value1), *y = image_entry(b.value1);
  if (!x || !y) return false;
  if (x->size != y->size) return false;
  const void *p = qe_vector_handle_ptr(x->handle), *q = qe_vector_handle_ptr(y->handle);
  return p && q && std::memcmp(p, q, static_cast<size_t>(x->size)) == 0;
}

bool element_differs(const vector_element& a, const vector_element& b) {
  if (a.code != b.code || a.p1 != b.p1 || a.p2 != b.p2 || a.p3 != b.p3) return true;
  switch (kind_of(a)) {
    case kTextW:
      return !texts_equal(a.value1, b.value1, true) || a.value2 != b.value2;
    case kName:
    case kText:
      return !texts_equal(a.value1, b.value1, false) || a.value2 != b.value2;
    case kBitmapMem:
      return !images_equal(a, b);
    case kAnimateMode:
      return a.value1 != b.value1;
    default:
      return a.value1 != b.value1 || a.value2 != b.value2;
  }
}

// The check of the sign bit: the 12 bytes, but payloads by their other fields.
bool same_bytes(const vector_element* a, const vector_element* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int kind = kind_of(a[i]);
    if (kind == kText || kind == kBitmapMem || kind == kTextW) {
      if (a[i].code != b[i].code || a[i].p1 != b[i].p1 || a[i].p2 != b[i].p2 || a[i].p3 != b[i].p3 ||
          a[i].value2 != b[i].value2)
        return false;
    } else if (std::memcmp(&a[i], &b[i], sizeof(vector_element)) != 0) {
      return false;
    }
  }
  return true;
}

void drop_oldest(UndoEntry* stack, int& count) {
  free_elements(stack[0].elements, stack[0].count);
  std::memmove(stack, stack + 1, static_cast<size_t>(count - 1) * sizeof(UndoEntry));
  --count;
}

void add_entry(UndoEntry* stack, int& count, vector_element* elements, int n) {
  if (count >= kUndoEntries) drop_oldest(stack, count);
  stack[count++] = {elements, n};
}

}  // namespace

UndoStack& undo_stack() {
  static UndoStack stack{};
  return stack;
}

UndoStack& redo_stack() {
  static UndoStack stack{};
  return stack;
}

void copy_element_payloads(vector_element* elements, int count) {
  for (int i = 0; elements && i < count; ++i) {
    vector_element& e = elements[i];
    const int kind = kind_of(e);
    if (is_text(kind)) {
      // An element that names no text keeps its word as it is.
      if (const int32_t copy = payload_copy_text(e.value1, kind == kTextW)) e.value1 = copy;
    } else if (kind == kBitmap) {
      payload_retain(e.value1);
    }
  }
}

void free_elements(vector_element* elements, int count) {
  if (!elements) return;
  for (int i = 0; i < count; ++i) {
    const int kind = kind_of(elements[i]);
    if (is_text(kind) || kind == kBitmap) payload_release(elements[i].value1);
  }
  qe_free(elements);
}

vector_element* copy_elements(const vector_element* elements, int count) {
  if (count < 0 || (!elements && count > 0)) return nullptr;
  vector_element* copy = vecedit_alloc_elements(count);
  if (!copy) return nullptr;
  if (count) std::memcpy(copy, elements, static_cast<size_t>(count) * sizeof(vector_element));
  copy_element_payloads(copy, count);
  return copy;
}

int elements_differ(const vector_element* a, int na, const vector_element* b, int nb) {
  if (na != nb) return 1;
  for (int i = 0; i < na; ++i)
    if (element_differs(a[i], b[i])) return 1;
  return 0;
}

int layers_differ(const element_list& a, const element_list& b) {
  if (a.values[0] != b.values[0] || a.count != b.count) return 1;
  if (!a.elements || !b.elements) return a.elements != b.elements && a.count > 0;
  return elements_differ(a.elements, a.count, b.elements, b.count);
}

int push_undo(UndoEntry* stack, int count, vector_element* elements, int n, int flags) {
  const bool deep = flags & kDeepCopy;
  auto refuse = [&] {
    if (!deep) free_elements(elements, n);
    return count;
  };
  if (!stack || n < 0 || (!elements && n > 0)) return count;
  if (panel_switching()) return refuse();
  if (count > 0) {
    const UndoEntry& top = stack[count - 1];
    if (!elements_differ(top.elements, top.count, elements, n)) return refuse();
    if ((flags & kCompareElements) && top.count == n && same_bytes(top.elements, elements, n)) return refuse();
  }
  int pending_count = 0;
  if (vector_element* pending = take_pending_panel_copy(&pending_count))
    add_entry(stack, count, pending, pending_count);
  vector_element* entry = deep ? copy_elements(elements, n) : elements;
  if (!entry) return count;
  add_entry(stack, count, entry, n);
  qe_set_handling(0, kUndoObject, QE_SELECTABLE, 1);
  qe_set_handling(0, kRedoObject, QE_SELECTABLE, 1);
  return count;
}

void clear_undo(UndoStack& stack) {
  for (int i = 0; i < stack.count; ++i) free_elements(stack.entries[i].elements, stack.entries[i].count);
  stack.count = 0;
}

void remove_polygon_point(vecedit_state& state) {
  if (!state.elements) return;
  push_undo(undo_stack(), state.elements, state.count, kDeepCopy);
  const int point = state.polygon_point;
  if (point < 0 || point >= state.count) return;
  int line = -1;
  if (point == state.current) {
    const int end = state.current + figure_length(state, state.current);
    for (int i = state.current + 1; i < end && line < 0; ++i)
      if (kind_of(state.elements[i]) == kLine) line = i;
    if (line < 0) return;
    state.elements[state.current].value1 = state.elements[line].value1;
    state.elements[state.current].value2 = state.elements[line].value2;
  } else if (kind_of(state.elements[point]) == kLine) {
    line = point;
  } else {
    return;
  }
  vecedit_remove_elements(state, line, 1);
  vecedit_send(state);
}

}  // namespace qe::vecedit
