#include "editors/treeed/treeed_canvas.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13;
constexpr uint32_t kSelected = 0x10, kMoving = 0x100;

void snap_record(Object& o, int32_t grid) {
  o.x = snap(o.x, grid);
  o.y = snap(o.y, grid);
  o.width = snap(o.width, grid);
  o.height = snap(o.height, grid);
}

// The marked objects move by the pointer's way; the server marks them moving
// meanwhile so that it does not draw each step.
void move_marked(Editor& ed, const Qe_event& ev) {
  take_undo_snapshot(ed.tree, kUndoMarked, false);
  int32_t dx = ev.cursor_x2 - ev.cursor_x1, dy = ev.cursor_y2 - ev.cursor_y1;
  for (int pass = 0; pass < 2; ++pass)
    for (Object o : objects_of(ed.tree)) {
      int i = o.name;
      if (!(o.stat & kSelected) || o.typ == kWindowRecord) continue;
      if (pass == 0) {
        qe_set_attr(ed.tree, i, kMoving, 1);
        o.attr |= kMoving;
        o.x += dx, o.y += dy;
        snap_record(o, ed.grid);
        qe_set_obj_desc(ed.tree, i, &o);
      } else {
        qe_set_attr(ed.tree, i, kMoving, 0);
      }
    }
}

// Sizes snap; the lower edge stays where it was.
void size_window(Editor& ed, const Qe_event& ev) {
  take_undo_snapshot(ed.tree, -1, true);
  int32_t width = snap(ev.cursor_x2, ed.grid), height = snap(ev.cursor_y2, ed.grid);
  int32_t y = ev.cursor_y1 + ev.cursor_y2 - height;
  qe_change_obj_size(ed.tree, -1, ev.cursor_x1, y, width, height, 0x20);
  qe_get_size_of(ed.tree, &ed.win_x, &ed.win_y, &ed.win_w, &ed.win_h);
}

bool place_object(Editor& ed, const Qe_event& ev, int object) {
  take_undo_snapshot(ed.tree, object, true);
  Object o{};
  if (qe_get_obj_desc(ed.tree, object, &o) < 0) {
    drop_last_snapshot();
    return false;
  }
  o.x = ev.cursor_x1, o.y = ev.cursor_y1, o.width = ev.cursor_x2, o.height = ev.cursor_y2;
  o.stat |= 0x40;
  snap_record(o, ed.grid);
  qe_set_obj_desc(ed.tree, object, &o);
  return true;
}

}  // namespace

int treeed_canvas_callback(Qe_event* event, intptr_t, void*, int32_t) {
  Editor& ed = editor();
  Qe_event ev = *event;
  // A size dragged leftwards arrives with a negative width.
  if (ev.cursor_x2 < -1) ev.cursor_x1 += ev.cursor_x2, ev.cursor_x2 = -ev.cursor_x2;
  // Placing and drops onto other windows are not handled here yet.
  if (ed.placing != -1 || (ev.dest_id != -1 && ev.dest_id != qe_getpid())) return 0;
  int before = qe__rs_change(ed.work);
  int attr = qe_get_attr(ed.tree, -1);
  int object = ev.object == -10 ? -1 : ev.object;
  bool done = true;
  if (object == -22) move_marked(ed, ev);
  else if (object == -1) size_window(ed, ev);
  else if (object >= 0) done = place_object(ed, ev, object);
  else done = false;
  if (done) {
    if (attr != -1 && (attr & 0xC000)) qe_set_attr(ed.tree, -1, attr & 0xC000, 1);
    ed.changed = true;
    treeed_report_change();
  }
  qe__rs_change(before);
  return 0;
}

}  // namespace qe::treeed
