// Stand-ins for what later parts of the server (and the library) provide to
// the object model; each keeps the name and contract of the function it stands for.
#include "standin_objects.h"

#include <cstring>

#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "library/text/text.h"

namespace qe {

std::vector<StackWindow>& window_stack() {
  static std::vector<StackWindow> stack;
  return stack;
}

StackWindow* find_window_of_obj(const obj_rec* rec) {
  if (!rec) return nullptr;
  while (rec->typ != QE_FIRSTOBJECT) --rec;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].tree == rec) return &stack[i];
  return nullptr;
}

bool is_ime_task(int32_t) { return false; }

void _obj_draw(obj_rec*) {}

void free_rsc_fonts() {}

}  // namespace qe

