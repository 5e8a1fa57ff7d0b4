#include "server/core/pending_press.h"

#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"

namespace qe {
namespace {

constexpr uint8_t kPressedLook = 0x02;  // stat bit 1
constexpr uint32_t kHandleRadio = 0x800, kHandleTwoStates = 0x1000;

PendingPress*& record() {
  static PendingPress* r = nullptr;
  return r;
}

void release() {
  std::free(record());
  record() = nullptr;
}

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// On switches and two-state buttons the bit is the checked state, no look:
// taking it would turn a switch off that another press follows quickly.
bool bit_is_state(const obj_rec* o) {
  return o->typ == QE_SWITCH || o->typ == QE_SWITCH_BOX || (o->handle & (kHandleRadio | kHandleTwoStates));
}

const obj_rec* tree_of(const obj_rec* o) {
  while (o->typ != QE_FIRSTOBJECT) --o;
  return o;
}

}  // namespace

const PendingPress* pending_press() { return record(); }

void set_pending_press(obj_rec* object) {
  if (!object) {
    release();
    return;
  }
  if (!valid(object) || object->typ == QE_MAIN_MENU) return;
  obj_rec* tree = const_cast<obj_rec*>(tree_of(object));
  if (PendingPress* old = record(); old && old->object != object && old->tree == tree && valid(old->object) &&
                                    (old->object->stat & kPressedLook) && !bit_is_state(old->object))
    old->object->stat &= uint8_t(~kPressedLook);
  if (!record()) {
    auto* r = static_cast<PendingPress*>(std::calloc(1, sizeof(PendingPress)));
    if (!r) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(sizeof(PendingPress)));
      return;
    }
    record() = r;
  }
  *record() = {tree, object, qe_get_ticks()};
}

void check_pending_press() {
  const PendingPress* p = record();
  if (!p || qe_get_ticks() - p->tick <= kPressRestMs) return;
  if (pointer_button_word() && valid(p->object)) {
    auto& stack = window_stack();
    for (size_t i = stack.size(); i-- > 0;) {
      const window_rec& w = stack[i];
      if (w.tree != p->tree || !valid(w.tree)) continue;
      RscScope keep;
      if (w.resource >= 0) rs_change(w.resource);
      post_task_event(w.task, w.tree->name, kPressRestEvent, p->object->name, -1, -1, -1, -1, -1, -1, -1);
      break;
    }
  }
  release();
}

}  // namespace qe
