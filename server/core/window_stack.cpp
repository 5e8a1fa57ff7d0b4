#include "server/core/window_stack.h"

#include "library/core/heap.h"
#include "server/core/tasks.h"

namespace qe {
namespace {

constexpr uint32_t kShown = 0x100000;  // attr: the tree's record is shown

bool valid(const obj_rec* rec) { return rec && _qe_addr_check(reinterpret_cast<intptr_t>(rec)); }

}  // namespace

std::vector<window_rec>& window_stack() {
  static std::vector<window_rec>* stack = [] {
    auto* s = new std::vector<window_rec>;
    s->reserve(10);
    return s;
  }();
  return *stack;
}

window_rec* find_window_of_obj(const obj_rec* rec) {
  if (!valid(rec)) return nullptr;
  while (rec->typ != QE_FIRSTOBJECT) --rec;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].tree == rec) return &stack[i];
  return nullptr;
}

window_rec* find_window_by_handle(int32_t window) {
  if (window == 0 || window == -1) return nullptr;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].window == window) return &stack[i];
  return nullptr;
}

window_rec* find_child_window(const window_rec* w) {
  if (!w) return nullptr;
  auto& stack = window_stack();
  for (size_t i = 1; i < stack.size(); ++i)
    if (valid(stack[i].tree) && stack[i].parent == w->window) return &stack[i];
  return nullptr;
}

window_rec* find_task_focus_window() {
  const int32_t task = current_task();
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].task == task && stack[i].focus_state == 1) return &stack[i];
  return nullptr;
}

void find_modal_window(int32_t* first, int32_t* second) {
  auto& stack = window_stack();
  const int32_t count = int32_t(stack.size());
  int32_t lowest = count;
  for (int32_t i = 1; i < count; ++i)
    if (valid(stack[size_t(i)].tree)) {
      lowest = i;
      break;
    }
  int32_t modal = count;
  for (int32_t i = lowest; i < count; ++i) {
    const window_rec& w = stack[size_t(i)];
    const bool shown_tree = valid(w.tree) && (w.tree->attr & kShown) && w.tree->event_mode == 0;
    if ((w.flags & kWindowModal) || shown_tree) {
      modal = i;
      break;
    }
  }
  if (first) *first = lowest - 1;
  if (second) *second = modal;
}

int32_t& exclusive_window() {
  static int32_t window = 0;
  return window;
}

int32_t any_modal_window() {
  if (exclusive_window()) return 1;
  for (const window_rec& w : window_stack())
    if (w.flags & kWindowModal) return 1;
  return 0;
}

int32_t obj_is_live(const obj_rec* rec) {
  return valid(rec) && (rec->attr & kShown) && rec->event_mode == 0 ? 1 : 0;
}

}  // namespace qe
