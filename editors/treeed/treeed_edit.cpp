#include "editors/treeed/treeed_edit.h"

#include <algorithm>
#include <map>
#include <vector>

#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_picture.h"
#include "editors/treeed/line_junctions.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kLastObject = 12, kWindowRecord = 13, kMainMenu = 15, kHLine = 23, kVLine = 25, kRegister = 35;
constexpr int kMarked = 0x10;
constexpr int kMenuLine = 0x1000;

std::vector<Object> marked(int tree) {
  std::vector<Object> out;
  for (const Object& o : objects_of(tree))
    if ((o.stat & kMarked) && o.typ != kWindowRecord) out.push_back(o);
  return out;
}

// A register's copy brings the objects of its pages along.
bool inside_copied_register(const Object& o, const std::vector<Object>& list, int depth = 0) {
  if (o.refer_to_obj < 0 || depth > 32) return false;
  for (const Object& r : list)
    if (r.name == o.refer_to_obj)
      return r.typ == kRegister || inside_copied_register(r, list, depth + 1);
  return false;
}

std::vector<Object> to_copy(Editor& ed, int object) {
  std::vector<Object> list = marked(ed.tree);
  if (list.empty() && object >= 0) {
    Object o{};
    if (qe_get_obj_desc(ed.tree, object, &o) >= 0 && o.typ != kWindowRecord) list.push_back(o);
  }
  std::erase_if(list, [&](const Object& o) { return inside_copied_register(o, list); });
  return list;
}

// Pasted lines get group numbers of their own, one new number per old one,
// so that they do not join the figures they were copied from.
void renumber_line_groups(int tree, std::vector<Object>& list) {
  std::vector<Object> window = objects_of(tree);
  std::map<int, int> fresh;
  for (Object& o : list) {
    if ((o.typ != kHLine && o.typ != kVLine) || o.group == 0) continue;
    auto it = fresh.find(o.group);
    if (it == fresh.end()) {
      const int g = free_line_group(window.data(), static_cast<int>(window.size()));
      Object taken{};
      taken.typ = kHLine, taken.group = static_cast<int8_t>(g);
      window.push_back(taken);
      it = fresh.emplace(o.group, g).first;
    }
    o.group = static_cast<int8_t>(it->second);
  }
}

int main_menus(int tree) {
  auto all = objects_of(tree);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Object& o) { return o.typ == kMainMenu; }));
}

}  // namespace

bool copy_objects(Editor& ed, int object) {
  if (ed.object_clipboard < 0) return false;
  qe__rs_change(ed.work);
  std::vector<Object> list = to_copy(ed, object);
  if (list.empty()) return false;
  qe__rs_change(ed.object_clipboard);
  {
    // The first copy finds no tree 0 to clear.
    QuietErrors quiet;
    qe_obj_delete(0, -1);
  }
  qe_obj_insert(-1, 0, 0, 0, 0, 0, 0);
  for (const Object& o : list) {
    int copy = qe_obj_copy(ed.work, ed.tree, o.name, ed.object_clipboard, 0, 1);
    Object c{};
    if (copy < 0 || qe_get_obj_desc(0, copy, &c) < 0) continue;
    c.refer_to_obj = -1, c.refer_to_nr = -1;
    qe_set_obj_desc(0, copy, &c);
  }
  qe__rs_change(ed.work);
  treeed_report_change();
  return true;
}

void cut_objects(Editor& ed, int object) {
  if (!copy_objects(ed, object)) return;
  std::vector<Object> list = to_copy(ed, object);
  take_undo_snapshot(ed.tree, kUndoMarked, false);
  for (const Object& o : list) qe_obj_delete(ed.tree, o.name);
  ed.changed = true;
  treeed_report_change();
}

bool paste_objects(Editor& ed, int x, int y, int touched) {
  if (ed.object_clipboard < 0) return false;
  int count = 0;
  place_clipboard(ed.object_clipboard, ed.tree, &count, x, y);
  qe__rs_change(ed.object_clipboard);
  std::vector<Object> list;
  {
    // A clipboard nothing was copied into has no tree 0: that is no fault.
    QuietErrors quiet;
    list = objects_of(0);
  }
  std::erase_if(list, [](const Object& o) { return o.typ == kWindowRecord || o.typ == kLastObject; });
  qe__rs_change(ed.work);
  if (list.empty()) return false;
  for (const Object& o : marked(ed.tree)) qe_set_state(ed.tree, o.name, kMarked, 0);
  take_undo_snapshot(ed.tree, kUndoWindow, false);
  const Container target = touched >= 0 ? container_at(ed.tree, touched) : Container{};
  renumber_line_groups(ed.tree, list);
  for (Object o : list) {
    if (o.refer_to_obj != -1) continue;
    qe__rs_change(ed.object_clipboard);
    o.x = snap(o.x, ed.grid), o.y = snap(o.y, ed.grid);
    o.stat |= 0x50;
    qe_set_obj_desc(0, o.name, &o);
    int copy = qe_obj_copy(ed.object_clipboard, 0, o.name, ed.work, ed.tree, 1);
    qe__rs_change(ed.work);
    Object c{};
    if (copy < 0 || qe_get_obj_desc(ed.tree, copy, &c) < 0) continue;
    if (target.obj != -1) {
      // Into the register page under the pointer, marked there.
      set_container(c, target);
      c.stat |= 0x50;
      qe_set_obj_desc(ed.tree, copy, &c);
    } else if (c.typ == kHLine || c.typ == kVLine) {
      // A pasted line joins the lines it meets.
      c.stat |= kMarked;
      qe_set_obj_desc(ed.tree, copy, &c);
      update_line_junctions(ed.tree, copy, &c);
    } else {
      qe_set_state(ed.tree, copy, kMarked, 1);
    }
  }
  qe__rs_change(ed.work);
  ed.changed = true;
  treeed_report_change();
  return true;
}

void delete_objects(Editor& ed, int object) {
  qe__rs_change(ed.work);
  std::vector<Object> list = marked(ed.tree);
  if (list.size() >= 2) {
    ed.changed = true;
    take_undo_snapshot(ed.tree, kUndoMarked, false);
    for (const Object& o : list) qe_obj_delete(ed.tree, o.name);
    treeed_report_change();
    return;
  }
  // The one marked object, when the command named none or the group.
  if ((object == -1 || object == -22) && list.size() == 1) object = list.front().name;
  Object o{};
  if (object < 0 || qe_get_obj_desc(ed.tree, object, &o) < 0 || o.typ == kWindowRecord) return;
  ed.changed = true;
  if (o.typ == kMainMenu) take_undo_snapshot(ed.tree, kUndoMenu, false);
  else take_undo_snapshot(ed.tree, o.typ == kRegister ? kUndoWindow : object, false);
  qe_obj_delete(ed.tree, object);
  // The server keeps the menu line while a main menu is left.
  if (o.typ == kMainMenu && main_menus(ed.tree) == 0) qe_set_elements(ed.tree, -1, kMenuLine, 0);
  // The menu line goes only when the form is opened again.
  if (o.typ == kMainMenu && main_menus(ed.tree) == 0 && ed.form > 0) {
    qe_form_redraw(ed.form);
    ed.form = qe_form_draw(ed.tree);
  }
  treeed_report_change();
}

}  // namespace qe::treeed
