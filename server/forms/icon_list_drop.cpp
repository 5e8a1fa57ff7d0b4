// Where an item dragged out of an icon list lands: the window under the
// drop point names the destination the caller posts the list's event with.
#include "server/forms/icon_list_drop.h"

#include "library/transport/api_area.h"
#include "server/core/api_area_server.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/activation.h"
#include "server/forms/object_event.h"
#include "server/objects/object.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/core/window_queries.h"
#include "server/objects/area_rec.h"

namespace qe {
namespace {

constexpr int32_t kRootWindow = -40;
constexpr int32_t kLinkMark = 0x80;
constexpr uint32_t kRemoteResource = 0x80000000u;

const task_entry* entry_of(int32_t task) {
  ServerArea& a = server_area();
  const task_entry* e = a.attached() ? a.entry(task) : nullptr;
  return e && e->pid != -1 ? e : nullptr;
}

bool behind_link(const task_entry* e) { return e && e->link_owner != -1; }

// The index of the task whose process is the link, with the mark; the mark
// alone when there is none.
int32_t link_index(const task_entry* source) {
  ServerArea& a = server_area();
  for (int32_t t = 0; a.attached() && t < a.tasks(); ++t) {
    const task_entry* e = entry_of(t);
    if (e && e->pid == source->link_owner) return t | kLinkMark;
  }
  return kLinkMark;
}

// The object of the window under the screen point, -1 none.
int32_t object_under(window_rec& w, int32_t x, int32_t y) {
  int32_t left = 0, top = 0;
  if (!window_client_corner(w, &left, &top)) return -1;
  PressPosition& press = last_press_position();
  const PressPosition kept = press;
  press = {x - left, y - top};
  int32_t object = -1, element = -1;
  (void)hit_object(&w, &object, &element, kHitAny);
  press = kept;
  return object;
}

}  // namespace

void icon_list_drop_destination(int32_t x, int32_t y, int32_t activation) {
  DropDestination& d = drop_destination();
  d = DropDestination{};
  auto& stack = window_stack();
  const int32_t index = window_index_at_point(x, y);
  if (index < 1 || index >= int32_t(stack.size())) {
    d.name = kRootWindow;
    return;
  }
  window_rec& w = stack[size_t(index)];
  if (!w.tree) {
    // A desktop icon.
    d.name = w.window;
    if (activation == 0 && stack.size() > 1) (void)SetActiveWindow(&stack.back(), 0);
    return;
  }
  int32_t rsc = w.resource, tree = w.task;
  const task_entry* source = entry_of(current_task());
  if (behind_link(source) && !behind_link(entry_of(w.task))) {
    rsc = int32_t(uint32_t(rsc) | kRemoteResource);
    tree = int32_t((uint32_t(tree) & 0xffffff) | uint32_t(link_index(source)) << 24);
  }
  d.rsc = rsc, d.tree = tree;
  d.name = w.tree_number >= 0 ? w.tree_number : w.tree->name;
  d.h = object_under(w, x, y);
}

}  // namespace qe
