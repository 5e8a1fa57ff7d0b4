#include "editors/treeed/treeed_drop.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13, kMainMenu = 15, kSubMenu = 16, kRegister = 35;
constexpr int kStructurDialogTexts = 2;
constexpr int kAskShift = 2, kNotSameKind = 25;
constexpr int kMenuLine = 0x1000;

bool receiving = false;

bool read(int tree, int object, Object& o) {
  QuietErrors quiet;
  return qe_get_obj_desc(tree, object, &o) >= 0;
}

int element_bit(int O) {
  switch (O) {
    case -21: return 0x10;
    case -19: return 0x2000;
    case -16: return 0x800;
    case -15: return 0x100;
    case -14: return 0x80;
    case -13: return 0x40;
    case -12: return 0x400;
    case -11: return 0x200;
    case -10: return 0x20;
    case -9: return 0x4;
    case -8: return 0x2;
    default: return 0;
  }
}

bool is_window_editor(int pid) {
  int old = qe_set_remote_mode(0);
  qe_wchar name[81] = {};
  int r = qe_get_task_nameW(pid, name, 80);
  qe_set_remote_mode(old);
  return r > 0 && std::u16string(name) == u"QeTreeEd";
}

// "NAME_" and digits only: a name the server makes up, not worth carrying.
bool default_name(const std::string& n) {
  if (n.rfind("NAME_", 0) != 0 || n.size() == 5) return false;
  return n.find_first_not_of("0123456789", 5) == std::string::npos;
}

std::string name_of(int tree, int object) {
  char name[256] = {};
  qe_get_name(tree, object, name);
  return name;
}

// A copy that went too far out stays partly visible.
void keep_visible(Object& o) {
  if (o.x + o.width < 5) o.x = 5 - o.width;
  if (o.y > -5) o.y = -5;
}

bool has_standard_button(int rsc, int tree, int typ) {
  int button = standard_button_of(typ);
  if (button == 0) return false;
  int before = qe__rs_change(rsc);
  Object o{};
  bool has = read(tree, button, o);
  qe__rs_change(before);
  return has;
}

// Removes from the list whatever sits in the register's pages, at any depth.
void drop_members(std::vector<Object>& list, int register_name, int depth = 0) {
  if (depth > 32) return;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].refer_to_obj != register_name) continue;
    int inner = list[i].name;
    bool nested = list[i].typ == kRegister;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i--));
    if (nested) drop_members(list, inner, depth + 1);
  }
}

struct Drop {
  int S, T, R, D;  // source resource and tree, destination resource and tree
  int32_t dx, dy;
  Container target;
  bool copied = false;
};

void place_copy(Editor& ed, Drop& d, int copy, uint32_t stat_on, uint32_t stat_off, bool snapped) {
  qe__rs_change(d.R);
  Object c{};
  if (!read(d.D, copy, c)) return;
  c.stat = static_cast<uint8_t>((c.stat | stat_on) & ~stat_off);
  c.x += d.dx, c.y += d.dy;
  keep_visible(c);
  set_container(c, d.target);
  if (snapped) c.x = snap(c.x, ed.grid), c.y = snap(c.y, ed.grid);
  qe_set_obj_desc(d.D, copy, &c);
}

std::vector<Object> group_list(const Drop& d) {
  qe__rs_change(d.S);
  std::vector<Object> list;
  for (const Object& o : objects_of(d.T))
    if (o.typ != kWindowRecord && (receiving || (o.stat & 0x10))) list.push_back(o);
  return list;
}

// The group must not stick out left of or above the window: asked first.
bool fit_group(Editor& ed, Drop& d, const std::vector<Object>& list) {
  int32_t left = 0, top = 0;
  for (const Object& o : list) {
    left = std::min(left, o.x + d.dx);
    top = std::max(top, o.y + o.height + d.dy);
  }
  if (left == 0 && top == 0) return true;
  int answer = qe_dialogW(ed.editor_forms, kAskShift);
  if (answer == QE_CANCEL_BOX) return false;
  if (answer == QE_YES_BOX) d.dx -= left, d.dy -= top;
  return true;
}

void copy_group(Editor& ed, Drop& d) {
  qe__rs_change(d.R);
  for (const Object& o : objects_of(d.D))
    if ((o.stat & 0x10) && o.typ != kWindowRecord) qe_set_state(d.D, o.name, 0x10, 0);
  std::vector<Object> list = group_list(d);
  if (!fit_group(ed, d, list)) return;
  while (!list.empty()) {
    Object o = list.front();
    list.erase(list.begin());
    qe__rs_change(d.S);
    if (o.refer_to_obj == -1 && d.target.obj != -1) {
      set_container(o, d.target);
      qe_set_obj_desc(d.T, o.name, &o);
    }
    if (o.typ == kSubMenu || has_standard_button(d.R, d.D, o.typ)) continue;
    int copy = qe_obj_copy(d.S, d.T, o.name, d.R, d.D, 1);
    if (copy < 0) continue;
    d.copied = true;
    if (o.typ == kRegister) drop_members(list, o.name);
    if (!receiving) place_copy(ed, d, copy, 0x10, 0, false);
  }
}

// Menus are made anew: the server numbers their items by the menu's place.
void copy_menu(Drop& d, const Object& menu) {
  qe__rs_change(d.S);
  std::string name = name_of(d.T, menu.name);
  std::vector<qe_wchar> text(1024, 0);
  qe_get_textW(d.T, menu.name, text.data(), 0);
  std::vector<Object> items;
  for (const Object& o : objects_of(d.T))
    if (o.typ == kSubMenu && o.group == menu.position) items.push_back(o);
  qe__rs_change(d.R);
  qe_set_elements(d.D, -1, kMenuLine, 1);
  auto carried = [](const std::string& n) { return default_name(n) ? intptr_t{0} : reinterpret_cast<intptr_t>(n.c_str()); };
  int copy = qe_obj_insert(d.D, kMainMenu, 0, -1, carried(name), -1, -1);
  Object c{};
  if (copy < 0 || !read(d.D, copy, c)) return;
  d.copied = true;
  c.attr = menu.attr, c.stat = menu.stat, c.handle = menu.handle;
  qe_set_obj_desc(d.D, copy, &c);
  qe_set_textW(d.D, copy, text.data(), 0);
  for (const Object& item : items) {
    qe__rs_change(d.S);
    std::string item_name = name_of(d.T, item.name);
    std::fill(text.begin(), text.end(), 0);
    qe_get_textW(d.T, item.name, text.data(), 0);
    qe__rs_change(d.R);
    int i = qe_obj_insert(d.D, kSubMenu, 0, -1, carried(item_name), c.position, -1);
    Object ic{};
    if (i < 0 || !read(d.D, i, ic)) continue;
    ic.attr = item.attr, ic.stat = item.stat, ic.handle = item.handle;
    qe_set_obj_desc(d.D, i, &ic);
    qe_set_textW(d.D, i, text.data(), 0);
  }
}

void copy_single(Editor& ed, Drop& d, const Object& o) {
  if (has_standard_button(d.R, d.D, o.typ)) return;
  int copy = qe_obj_copy(d.S, d.T, o.name, d.R, d.D, 1);
  if (copy < 0) return;
  d.copied = true;
  place_copy(ed, d, copy, 0, 0x10, true);
}

int16_t structur_of(int rsc, int tree) {
  int before = qe__rs_change(rsc);
  Object w{};
  bool ok = read(tree, -1, w);
  qe__rs_change(before);
  return ok ? w.structur : -1;
}

// The designer clipboard's tree 0 made anew, of the source window's kind so
// that the receiver can compare.
int fresh_clipboard_tree(Editor& ed, int16_t structur) {
  qe__rs_change(ed.designer_clipboard);
  {
    QuietErrors quiet;
    qe_obj_delete(0, -1);
  }
  int tree = qe_obj_insert(-1, 0, 0, -1, 0, -1, -1);
  Object w{};
  if (tree >= 0 && read(tree, -1, w)) {
    w.structur = structur;
    qe_set_obj_desc(tree, -1, &w);
  }
  return tree;
}

}  // namespace

int standard_button_of(int typ) {
  switch (typ) {
    case 9: return QE_CANCEL_BOX;
    case 14: return QE_OK_BOX;
    case 17: return QE_CONTINUE_BOX;
    case 18: return QE_YES_BOX;
    case 19: return QE_NO_BOX;
    default: return 0;
  }
}

Container container_at(int tree, int object) {
  Container c;
  Object o{};
  if (object == -1 || !read(tree, object, o)) return c;
  if (o.typ == kRegister) {
    c.obj = static_cast<int16_t>(object);
    c.nr = static_cast<int16_t>(qe_get_pvalue(tree, object, -1) & 0xFFFF);
  } else if (o.refer_to_obj != -1) {
    c.obj = o.refer_to_obj, c.nr = o.refer_to_nr;
  }
  return c;
}

void set_container(Object& o, const Container& c) {
  if (c.obj == -1) return;
  o.refer_to_obj = c.obj, o.refer_to_nr = c.nr;
}

void set_receiving(bool on) { receiving = on; }

void copy_to_editor_task(int T, int O, int P, int R, int D, int N, int x1, int y1, int x2, int y2) {
  Editor& ed = editor();
  int before = qe__rs_change(ed.work);
  ed.changed = true;
  Drop d{receiving ? ed.designer_clipboard : ed.work, T, R, D, x2 - x1, y2 - y1, {}};
  const int own = qe_getpid();
  // Another process's resource numbers mean nothing here: its editor
  // compares and places when it takes the drop in.
  const bool elsewhere = !receiving && P != own;
  if (N != -1 && !elsewhere) {
    qe__rs_change(R);
    d.target = container_at(D, N);
  }
  if (!is_window_editor(P)) {
    qe__rs_change(before);
    treeed_report_change();
    return;
  }
  if (int bit = element_bit(O); bit != 0) {
    // The other editor's window lives in the designer's shared resource; a
    // number that is no resource of ours fails quietly.
    {
      QuietErrors quiet;
      qe__rs_change(R);
      qe_set_elements(D, -1, bit, 1);
    }
    if (P == own) qe_diff_draw(D);
    else qe_send_task_event(P, -24);
    qe__rs_change(before);
    treeed_report_change();
    return;
  }
  bool group = O == -22 || O == -1;
  Object source{};
  qe__rs_change(d.S);
  if (!group && !read(T, O, source)) {
    qe__rs_change(before);
    return;
  }
  int16_t from_kind = structur_of(d.S, T), to_kind = elsewhere ? -1 : structur_of(R, D);
  if (elsewhere) {
    d.R = ed.designer_clipboard;
    d.D = fresh_clipboard_tree(ed, from_kind);
  }
  // Dialog texts and windows of another kind do not mix (a menu goes anywhere).
  bool differ = to_kind != -1 && from_kind != to_kind && (group || source.typ != kMainMenu);
  if (from_kind == kStructurDialogTexts || to_kind == kStructurDialogTexts || differ) {
    qe_dialogW(ed.editor_forms, kNotSameKind);
  } else if (group) {
    copy_group(ed, d);
  } else if (source.typ == kMainMenu) {
    copy_menu(d, source);
  } else {
    copy_single(ed, d, source);
  }
  if (P != -1 && d.copied) {
    if (P == own) {
      qe__rs_change(d.R);
      qe_diff_draw(d.D);
    } else {
      qe_send_task_event(P, -24);
    }
  }
  qe__rs_change(before);
  treeed_report_change();
}

int move_menu_entry(int tree, int menu, int target) {
  Object m{}, t{};
  if (!read(tree, menu, m) || !read(tree, target, t)) return -1;
  struct Saved {
    Object rec;
    std::string name;
    std::vector<qe_wchar> text;
  };
  auto save = [&](const Object& o) {
    Saved s{o, name_of(tree, o.name), std::vector<qe_wchar>(1024, 0)};
    qe_get_textW(tree, o.name, s.text.data(), 0);
    return s;
  };
  std::vector<Saved> items;
  Saved main = save(m);
  for (const Object& o : objects_of(tree))
    if (o.typ == kSubMenu && o.group == m.position) items.push_back(save(o));
  // The server takes the items along with their menu.
  qe_obj_delete(tree, menu);
  auto restore = [&](int object, const Saved& s) {
    Object o{};
    if (object < 0 || !read(tree, object, o)) return;
    o.attr = s.rec.attr, o.handle = s.rec.handle, o.stat = s.rec.stat;
    qe_set_obj_desc(tree, object, &o);
  };
  int p = t.position;
  int moved = qe_obj_insert(tree, kMainMenu, 0, m.name, reinterpret_cast<intptr_t>(main.name.c_str()), p, -1);
  restore(moved, main);
  if (moved >= 0) qe_change_textW(tree, moved, main.text.data());
  for (const Saved& s : items) {
    int i = qe_obj_insert(tree, kSubMenu, 0, s.rec.name, reinterpret_cast<intptr_t>(s.name.c_str()), p, s.rec.position);
    restore(i, s);
    if (i >= 0) qe_set_textW(tree, i, s.text.data(), 0);
  }
  treeed_report_change();
  return 0;
}

}  // namespace qe::treeed
