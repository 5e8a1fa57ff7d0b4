#include "editors/treeed/treeed_undo.h"

#include <array>
#include <cstdio>
#include <vector>

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/debug_channel.h"

namespace qe::treeed {
namespace {

constexpr int kDepth = 10;
constexpr int kLastObject = 12, kWindowRecord = 13, kSubMenu = 16, kHLine = 23, kVLine = 25, kSlider = 26,
              kRegister = 35;
constexpr uint32_t kKnobFromPool = 0x100000;
constexpr int kEmptyMessage = 10;

struct Entry {
  int resource = -1, snapshot = -1, number = -1, tree = -1, object = -1;
  int32_t x = -1, y = -1, width = -1, height = -1;
  int16_t refer_to_obj = -1, refer_to_nr = -1;
  bool geometry = false;
  // The server's copy keeps the hotkeys of icons and bitmaps only, and a
  // slider's structur only for a knob from the pool: the edited object's
  // own go back from here.
  int hotkey = 0;
  int16_t structur = -1;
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

std::vector<Object> objects_in(int rsc, int tree) {
  int before = qe__rs_change(rsc);
  std::vector<Object> list;
  for (const Object& o : objects_of(tree))
    if (o.typ != kWindowRecord && o.typ != kLastObject) list.push_back(o);
  qe__rs_change(before);
  return list;
}

const Object* counterpart(const std::vector<Object>& list, const Object& o) {
  for (const Object& c : list)
    if (c.name == o.name && c.typ == o.typ) return &c;
  return nullptr;
}

void draw(int tree, int object) {
  QuietErrors quiet;
  qe_obj_draw(tree, object);
}

// An object deleted and copied back from the snapshot, with its number.
void copy_back(const Entry& e, const Object& o) {
  {
    QuietErrors quiet;
    qe_obj_delete(e.tree, o.name);
  }
  qe_obj_copy(e.snapshot, e.tree, o.name, e.resource, e.tree, 11);
  if (o.refer_to_obj != -1) qe_set_obj_desc(e.tree, o.name, &o);
}

// Only what changed goes back; a window with many changes is drawn once.
void restore_objects(Editor& ed, const Entry& e) {
  std::vector<Object> before = objects_in(e.snapshot, e.tree);
  for (bool again = true; again;) {
    again = false;
    for (const Object& o : objects_in(e.resource, e.tree)) {
      if (o.typ == kSubMenu || counterpart(before, o)) continue;
      qe_obj_delete(e.tree, o.name);
      // A register takes its pages' objects along: the list is stale.
      if (o.typ == kRegister) {
        again = true;
        break;
      }
    }
  }
  Object w{};
  qe__rs_change(e.snapshot);
  if (qe_get_obj_desc(e.tree, -1, &w) >= 0) ed.grid = w.ext_data[0] ? w.ext_data[0] : 1;
  qe__rs_change(e.resource);
  std::vector<int> changed;
  std::vector<Object> now = objects_in(e.resource, e.tree);
  for (const Object& o : before) {
    if (o.typ == kSubMenu) continue;
    const Object* c = counterpart(now, o);
    if (c && !object_differs(o, *c)) continue;
    if (c && o.typ == kRegister) qe_set_obj_desc(e.tree, o.name, &o);
    else copy_back(e, o);
    changed.push_back(o.name);
  }
  if (changed.size() > 4) {
    QuietErrors quiet;
    qe_diff_draw(e.tree);
  } else {
    for (int n : changed) draw(e.tree, n);
  }
}

bool is_switch_like(int typ) {
  return typ == 2 || typ == 5 || typ == 10 || typ == 22 || (typ >= 27 && typ <= 30);
}

// The switch that was on in the object's group is switched on again.
void restore_group_switch(const Entry& e, const Object& o) {
  for (const Object& s : objects_in(e.snapshot, e.tree)) {
    if (s.group != o.group || !is_switch_like(s.typ)) continue;
    qe__rs_change(e.snapshot);
    bool on = qe_get_switch(e.tree, s.name) == 1;
    qe__rs_change(e.resource);
    if (on) {
      qe_set_switch(e.tree, s.name, 1);
      return;
    }
  }
}

void restore_register(const Entry& e, const Object& o) {
  Object r{};
  qe_get_obj_desc(e.tree, o.name, &r);
  r.position = o.position, r.x = o.x, r.y = o.y, r.width = o.width, r.height = o.height;
  r.attr = o.attr | 0x2000000, r.handle = o.handle;
  r.color = o.color, r.font_fcolor = o.font_fcolor, r.active_color = o.active_color;
  r.font_height = o.font_height, r.font_type = o.font_type, r.hotkey = o.hotkey, r.event_mode = o.event_mode;
  qe_set_obj_desc(e.tree, o.name, &r);
  qe_wchar** pages = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = 0;
  qe__rs_change(e.snapshot);
  int got = qe_get_para_objW(e.tree, o.name, &pages, &values, &count, &pos);
  qe__rs_change(e.resource);
  if (got >= 0 && pages) qe_set_para_objW(e.tree, o.name, pages, values, count, pos);
  if (pages) qe_free_list(pages, count);
  if (values) qe_free(values);
  qe_set_attr(e.tree, o.name, 0x2000000, 0);
  draw(e.tree, o.name);
}

// The object as it was before it was deleted or changed alone.
void restore_one(const Entry& e) {
  Object o{};
  qe__rs_change(e.snapshot);
  bool had = qe_get_obj_desc(e.tree, e.object, &o) >= 0;
  qe__rs_change(e.resource);
  if (!had) return;
  Object now{};
  bool exists = false;
  {
    QuietErrors quiet;
    exists = qe_get_obj_desc(e.tree, e.object, &now) >= 0;
  }
  if (o.typ == kRegister && exists) return restore_register(e, o);
  copy_back(e, o);
  Object back{};
  if (qe_get_obj_desc(e.tree, o.name, &back) >= 0) {
    const bool hotkey = e.hotkey && back.hotkey != e.hotkey;
    const bool structur = back.typ == kSlider && !(back.attr & kKnobFromPool) && back.structur != e.structur;
    if (hotkey) back.hotkey = static_cast<uint8_t>(e.hotkey);
    if (structur) back.structur = e.structur;
    if (hotkey || structur) qe_set_obj_desc(e.tree, o.name, &back);
  }
  if ((o.typ == kHLine || o.typ == kVLine) && o.group && (o.position & 0xF0) > 0x20) {
    for (const Object& l : objects_in(e.resource, e.tree))
      if ((l.typ == kHLine || l.typ == kVLine) && l.group == o.group && l.refer_to_obj == o.refer_to_obj)
        draw(e.tree, l.name);
  } else {
    draw(e.tree, o.name);
  }
  if (is_switch_like(o.typ) && (o.attr & 0x800)) restore_group_switch(e, o);
}

void restore_snapshot(Editor& ed, const Entry& e) {
  if (e.object >= 0) return restore_one(e);
  Object mine{}, theirs{};
  qe_get_obj_desc(e.tree, -1, &mine);
  qe__rs_change(e.snapshot);
  qe_get_obj_desc(e.tree, -1, &theirs);
  qe__rs_change(e.resource);
  if (e.object == kUndoMenu || object_differs(mine, theirs)) restore_window(ed, e);
  else restore_objects(ed, e);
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
    Object edited{};
    if (object >= 0 && qe_get_obj_desc(tree, object, &edited) >= 0) n.hotkey = edited.hotkey, n.structur = edited.structur;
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
  else restore_snapshot(ed, e);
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
