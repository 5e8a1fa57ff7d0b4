#include "editors/treeed/treeed_undo.h"

#include <array>
#include <cstdio>

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/debug_channel.h"

namespace qe::treeed {
namespace {

constexpr int kDepth = 10;
constexpr int kWindowRecord = 13;
constexpr int kEmptyMessage = 10;

struct Entry {
  int resource = -1, snapshot = -1, number = -1, tree = -1, object = -1;
  int32_t x = -1, y = -1, width = -1, height = -1;
  int16_t refer_to_obj = -1, refer_to_nr = -1;
  bool geometry = false;
};

struct Stack {
  std::array<Entry, kDepth> e;
  int top = -1;
};

Stack& stack() {
  static Stack s;
  return s;
}

int free_number(const Stack& s) {
  for (int n = 0; n < kDepth; ++n) {
    bool used = false;
    for (int i = 0; i <= s.top; ++i) used = used || s.e[i].number == n;
    if (!used) return n;
  }
  return -1;
}

void release(Entry& e) {
  if (e.snapshot >= 0) qe_rs_free(e.snapshot);
  e = Entry{};
}

void restore_geometry(Editor& ed, const Entry& e) {
  Object o{};
  if (qe_get_obj_desc(e.tree, e.object, &o) < 0) return;
  if (o.typ == kWindowRecord) {
    qe_change_obj_size(e.tree, e.object, e.x, e.y, e.width, e.height, 0);
    ed.win_x = e.x, ed.win_y = e.y, ed.win_w = e.width, ed.win_h = e.height;
    return;
  }
  o.x = e.x, o.y = e.y, o.width = e.width, o.height = e.height;
  o.refer_to_obj = e.refer_to_obj, o.refer_to_nr = e.refer_to_nr;
  qe_set_obj_desc(e.tree, e.object, &o);
}

// The window as the snapshot holds it, drawn again when it was shown.
void restore_window(Editor& ed, const Entry& e) {
  bool shown = ed.form != 0;
  if (shown) qe_form_redraw(ed.form);
  qe_obj_delete(e.tree, -1);
  qe_obj_copy(e.snapshot, e.tree, -1, e.resource, -1, 11);
  Object w{};
  if (qe_get_obj_desc(e.tree, -1, &w) >= 0) ed.grid = w.ext_data[0] ? w.ext_data[0] : 1;
  if (shown) {
    ed.form = qe_form_draw(e.tree);
    qe_get_size_of(e.tree, &ed.win_x, &ed.win_y, &ed.win_w, &ed.win_h);
  }
}

}  // namespace

int undo_depth() { return stack().top + 1; }

int take_undo_snapshot(int tree, int object, bool geometry_only) {
  Editor& ed = editor();
  Stack& s = stack();
  if (s.top + 1 >= kDepth) {
    release(s.e[0]);
    for (int i = 1; i < kDepth; ++i) s.e[i - 1] = s.e[i];
    s.e[kDepth - 1] = Entry{};
    --s.top;
  }
  Entry n;
  n.resource = ed.work, n.tree = tree, n.object = object, n.number = free_number(s);
  int before = qe__rs_change(ed.work);
  if (geometry_only) {
    n.geometry = true;
    if (object == -1) {
      n.x = ed.win_x, n.y = ed.win_y, n.width = ed.win_w, n.height = ed.win_h;
    } else {
      qe_get_obj_size(tree, object, &n.x, &n.y, &n.width, &n.height);
      Object o{};
      if (qe_get_obj_desc(tree, object, &o) >= 0) n.refer_to_obj = o.refer_to_obj, n.refer_to_nr = o.refer_to_nr;
    }
  } else {
    qe_set_event_mode(tree, 1);
    char name[32];
    std::snprintf(name, sizeof name, "gui_undo_%d", n.number);
    n.snapshot = qe_rs_creatA(name);
    if (n.snapshot < 0 || qe_obj_copy(ed.work, tree, -1, n.snapshot, -1, 1) < 0) {
      // Without a copy an undo could only write nonsense: nothing is pushed.
      qe_dll_printf("QeTreeEd: no undo snapshot %s of tree %d\n", name, tree);
      if (n.snapshot >= 0) qe_rs_free(n.snapshot);
      qe__rs_change(before);
      return 0;
    }
    if (object == kUndoMarked) {
      qe__rs_change(n.snapshot);
      for (const Object& o : objects_of(tree)) {
        if (o.stat & 0x10) qe_set_state(tree, o.name, 0x10, 0);
      }
    }
  }
  s.e[++s.top] = n;
  qe__rs_change(before);
  return 0;
}

int undo_last_change() {
  Editor& ed = editor();
  Stack& s = stack();
  if (s.top < 0) {
    qe_dialogW(ed.editor_forms, kEmptyMessage);
    return -1;
  }
  Entry& e = s.e[s.top];
  int before = qe__rs_change(e.resource);
  if (e.geometry) restore_geometry(ed, e);
  else restore_window(ed, e);
  release(e);
  --s.top;
  qe__rs_change(before);
  treeed_report_change();
  return s.top;
}

int drop_last_snapshot() {
  Stack& s = stack();
  if (s.top >= 0) release(s.e[s.top--]);
  return s.top;
}

}  // namespace qe::treeed
