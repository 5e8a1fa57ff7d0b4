#include "editors/treeed/treeed_canvas.h"

#include <vector>

#include "editors/treeed/line_junctions.h"
#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_place.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13, kHLine = 23, kVLine = 25, kRegister = 35;
constexpr uint32_t kSelected = 0x10, kMoving = 0x100;
constexpr int kMoveRequest = -47, kSizeRequest = -48;

bool is_line(int typ) { return typ == kHLine || typ == kVLine; }

// Where a move puts the moved object: into a register dropped on (unless it
// already sits there), else into the container of the object dropped on.
Container move_target(const Qe_event& ev, int code, int moved) {
  if (code != kMoveRequest || ev.dest_name == -1) return {};
  Object at{}, self{};
  bool ok = false;
  {
    QuietErrors quiet;
    ok = qe_get_obj_desc(ev.tree, ev.dest_name, &at) >= 0;
    if (moved >= 0) qe_get_obj_desc(ev.tree, moved, &self);
  }
  if (!ok) return {};
  if (at.typ == kRegister && (moved < 0 || self.refer_to_obj != at.name)) return container_at(ev.tree, ev.dest_name);
  if (at.refer_to_obj != -1) return {at.refer_to_obj, at.refer_to_nr};
  return {};
}

// The marked objects move by the pointer's way; the server marks them moving
// meanwhile so that it does not draw each step.
void move_marked(Editor& ed, const Qe_event& ev, int code) {
  take_undo_snapshot(ed.tree, kUndoMarked, false);
  std::vector<Object> list;
  for (const Object& o : objects_of(ed.tree))
    if ((o.stat & kSelected) && o.typ != kWindowRecord) list.push_back(o);
  // A container only counts for a move within the own window.
  Container target = ev.dest_id == -1 ? move_target(ev, code, -22) : Container{};
  for (const Object& o : list)
    if (o.name == target.obj) target = {};
  int32_t dx = ev.cursor_x2 - ev.cursor_x1, dy = ev.cursor_y2 - ev.cursor_y1;
  for (const Object& o : list) qe_set_attr(ed.tree, o.name, kMoving, 1);
  for (Object o : list) {
    o.attr |= kMoving;
    o.x += dx, o.y += dy;
    if (code == kMoveRequest) set_container(o, target);
    // A line moved alone is joined to the lines it meets.
    if (list.size() == 1 && is_line(o.typ) && update_line_junctions(ed.tree, o.name, &o)) continue;
    snap_object(o);
    qe_set_obj_desc(ed.tree, o.name, &o);
  }
  for (const Object& o : list) qe_set_attr(ed.tree, o.name, kMoving, 0);
}

// Sizes snap; the lower edge stays where it was.
void size_window(Editor& ed, const Qe_event& ev) {
  take_undo_snapshot(ed.tree, -1, true);
  int32_t width = snap(ev.cursor_x2, ed.grid), height = snap(ev.cursor_y2, ed.grid);
  int32_t y = ev.cursor_y1 + ev.cursor_y2 - height;
  qe_change_obj_size(ed.tree, -1, ev.cursor_x1, y, width, height, 0x20);
  // Only a shown window has a size on the screen to ask for.
  if (ed.form != 0) qe_get_size_of(ed.tree, &ed.win_x, &ed.win_y, &ed.win_w, &ed.win_h);
  else ed.win_x = ev.cursor_x1, ed.win_y = y, ed.win_w = width, ed.win_h = height;
}

bool move_object(Editor& ed, const Qe_event& ev, int code, int object) {
  take_undo_snapshot(ed.tree, object, true);
  Object o{};
  if (qe_get_obj_desc(ed.tree, object, &o) < 0) {
    drop_last_snapshot();
    return false;
  }
  Box b{ev.cursor_x1, ev.cursor_y1, ev.cursor_x2, ev.cursor_y2};
  apply_minimum_size(o.typ, b, ed.grid);
  o.x = b.x, o.y = b.y, o.width = b.width, o.height = b.height;
  if (code == kMoveRequest) set_container(o, move_target(ev, code, object));
  // A line moved or sized alone is joined to the lines it meets.
  if (is_line(o.typ) && update_line_junctions(ed.tree, object, &o)) return true;
  o.stat |= 0x40;
  snap_object(o);
  qe_set_obj_desc(ed.tree, object, &o);
  return true;
}

bool drop_elsewhere(const Qe_event& ev, int code) {
  return ev.dest_id != -1 && ev.dest_id != qe_getpid() && ev.dest_tree != -1 && ev.dest_rsc != -1 &&
         (ev.object == -22 || code == kMoveRequest);
}

int32_t old_half(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
int32_t new_half(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

}  // namespace

Qe_event canvas_request(const Qe_event& record) {
  Qe_event ev = record;
  // The library hands single objects their new geometry; the marked group
  // keeps the old and new corner of its bounds as 16-bit pairs.
  if (ev.object == -22) {
    ev.cursor_x1 = old_half(record.cursor_x1), ev.cursor_y1 = old_half(record.cursor_y1);
    ev.cursor_x2 = new_half(record.cursor_x1), ev.cursor_y2 = new_half(record.cursor_y1);
  }
  return ev;
}

int treeed_canvas_callback(Qe_event* event, intptr_t user, void*, int32_t) {
  Editor& ed = editor();
  const int code = static_cast<int>(user);
  Qe_event ev = canvas_request(*event);
  // A size dragged leftwards arrives with a negative width.
  if (ev.cursor_x2 < -1) ev.cursor_x1 += ev.cursor_x2, ev.cursor_x2 = -ev.cursor_x2;
  if (ed.placing != -1) {
    if (ev.object == -20) place_new_object(ev);
    return 0;
  }
  if (drop_elsewhere(ev, code)) {
    ed.changed = true;
    copy_to_editor_task(ev.tree, ev.object, ev.dest_id, ev.dest_rsc, ev.dest_tree, ev.dest_name, ev.cursor_x1,
                        ev.cursor_y1, ev.cursor_x2, ev.cursor_y2);
    return 0;
  }
  int before = qe__rs_change(ed.work);
  int attr = qe_get_attr(ed.tree, -1);
  int object = ev.object == -10 ? -1 : ev.object;
  bool done = true;
  if (object == -22) move_marked(ed, ev, code);
  else if (object == -1) size_window(ed, ev);
  else if (object >= 0) done = move_object(ed, ev, code, object);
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
