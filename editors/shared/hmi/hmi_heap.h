// Heap helpers for the project records the editors change: every text and
// array is a block of the checked heap, as the project reader makes them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"

namespace qe::hmied {

inline char* heap_text(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  auto* p = static_cast<char*>(qe_alloc(static_cast<long>(n + 1)));
  if (p) std::memcpy(p, text, n + 1);
  return p;
}
inline char* heap_text(const std::string& text) { return heap_text(text.c_str()); }

// Replaces a heap text by a copy of `text` (null or "" leaves none when empty_is_none).
inline void set_heap_text(char** field, const char* text, bool empty_is_none = false) {
  char* copy = text && !(empty_is_none && !*text) ? heap_text(text) : nullptr;
  if (*field) qe_free(*field);
  *field = copy;
}

// One more cleared element at the end; null when memory ran out (the array is kept).
template <typename T>
T* append_record(T** array, int32_t* count) {
  const long old_size = static_cast<long>(*count) * static_cast<long>(sizeof(T));
  void* grown = *array ? qe_realloc(*array, old_size, old_size + static_cast<long>(sizeof(T)))
                       : qe_alloc(static_cast<long>(sizeof(T)));
  if (!grown) return nullptr;
  *array = static_cast<T*>(grown);
  T* added = &(*array)[(*count)++];
  std::memset(static_cast<void*>(added), 0, sizeof(T));
  return added;
}

// Removes element i, moving the later ones up; the array goes with the last one.
template <typename T>
void remove_record(T** array, int32_t* count, int32_t i) {
  if (!*array || i < 0 || i >= *count) return;
  std::memmove(static_cast<void*>(&(*array)[i]), &(*array)[i + 1], sizeof(T) * static_cast<size_t>(*count - i - 1));
  if (--*count == 0) {
    qe_free(*array);
    *array = nullptr;
  }
}

inline void free_node_texts(data_node* n) {
  for (char** p : {&n->name, &n->animate, &n->attributes, &n->text_value, &n->previous_text, &n->password,
                   &n->description, &n->from}) {
    if (*p) qe_free(*p);
    *p = nullptr;
  }
}
inline void copy_node_texts(data_node* n) {
  for (char** p : {&n->name, &n->animate, &n->attributes, &n->text_value, &n->previous_text, &n->password,
                   &n->description, &n->from})
    *p = heap_text(*p);
}
inline void copy_action_texts(program_action* a) {
  a->command = heap_text(a->command);
  a->password = heap_text(a->password);
  char** from = a->arguments;
  a->arguments = nullptr;
  if (from && a->argument_count > 0) {
    a->arguments = static_cast<char**>(qe_alloc(static_cast<long>(sizeof(char*)) * a->argument_count));
    if (!a->arguments) {
      a->argument_count = 0;
      return;
    }
    for (int32_t i = 0; i < a->argument_count; ++i) a->arguments[i] = heap_text(from[i]);
  }
}

}  // namespace qe::hmied
