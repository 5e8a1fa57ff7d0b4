#include "editors/treeed/dialogs/menu_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {
namespace {

constexpr int kT = kMenuDialogTree;
enum : int {
  kName = 50, kText = 54, kTextPool = 657, kTextChoose = 655, kSelectable = 59, kSignal = 60, kItems = 47,
  kAdd = 166, kDelete = 64, kEdit = 658, kUp = 77, kDown = 78, kPages = 40, kManual = 570,
};
constexpr int kApiPageOfMenu = 2;
constexpr int kMainMenu = 15, kMenuItem = 16;
constexpr int kRefusedName = 29;
constexpr int kDeleteKey = 127;
constexpr size_t kMaxText = 1000;

struct MenuState {
  int tree = -1, menu = -1, menu_position = 0, copy = -1;
  std::u16string name_open, text_open;
  bool pool_open = false;
  int32_t entry_open = -1, entry = -1;
  uint32_t handle_open = 0;
  MenuTable items, opening;
  bool api_shown = false;
};

// The tree whose menu the item dialog edits (for its name test).
int g_menu_tree = -1;

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c < 0x100 ? c : '?');
  return out;
}

std::u16string widen(const std::string& s) {
  std::u16string out;
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::u16string text_of(int tree, int object) {
  std::vector<char16_t> text(1 << 17, 0);
  qe_get_textW(tree, object, text.data(), -1);
  text.back() = 0;
  std::u16string t = text.data();
  return t.substr(0, kMaxText);
}

std::string name_of(int tree, int object, const Object& o) { return narrow(name_or_default(tree, object, o)); }

int name_resource() {
  const Editor& ed = editor();
  return ed.opt.resource >= 0 ? ed.opt.resource : ed.work;
}

// ---- The item list ----

void fill_item_list(const MenuState& st, int select) {
  std::vector<std::u16string> lines;
  for (const auto& e : st.items)
    lines.push_back(e.present || !e.name.empty() ? menu_item_line(e, editor().work, editor().designer_forms) : u"");
  std::vector<const char16_t*> ptrs;
  for (const auto& l : lines) ptrs.push_back(l.c_str());
  qe_set_listW(kT, kItems, ptrs.empty() ? nullptr : ptrs.data(), static_cast<int>(ptrs.size()),
               std::clamp(select, 0, std::max(static_cast<int>(ptrs.size()) - 1, 0)), nullptr, 1);
}

int selected_item(const MenuState& st) {
  const int p = qe_get_pos(kT, kItems);
  const int n = static_cast<int>(st.items.size());
  return p >= 0 && p < n ? p : (n > 0 ? n - 1 : -1);
}

void renew_selectability(const MenuState& st) {
  const bool any = !st.items.empty();
  enable_control(kT, kDelete, any);
  enable_control(kT, kEdit, any);
  enable_control(kT, kSignal, !any);
}

// ---- The item dialog ----

constexpr int kIT = kMenuItemDialogTree;
enum : int {
  kItemName = 66, kItemNumber = 68, kItemText = 70, kItemPool = 662, kItemPoolChoose = 660, kItemIcon = 727,
  kItemIconChoose = 724, kItemKind = 659, kItemSelectable = 71, kItemSignal = 72, kItemChecked = 75,
  kItemHiddenSwitch = 74, kItemPages = 442, kItemLabel = 664,
};

void show_item_kind(bool separator) {
  enable_register_page(kIT, kItemPages, 1, !separator);
  grey_control(kIT, kItemLabel, separator);
  for (int c : {kItemSelectable, kItemSignal, kItemChecked, kItemIcon}) enable_control(kIT, c, !separator);
}

void fill_item_dialog(const menu_item_entry& e) {
  const bool separator = e.attr & kItemSeparator;
  set_field_text(kIT, kItemName, widen(e.name));
  set_field_text(kIT, kItemNumber, widen(std::to_string(e.object)));
  const bool pooled = (e.attr & kItemPoolText) && !separator && e.text_entry >= 0;
  if (pooled) show_pool_text(kIT, kItemText, -1, -1, e.text_entry);
  else set_field_text(kIT, kItemText, e.text);
  set_switch_on(kIT, kItemPool, pooled);
  enable_control(kIT, kItemPoolChoose, pooled);
  enable_control(kIT, kItemText, !pooled);
  set_switch_on(kIT, kItemIcon, e.icon_entry >= 0 && !separator);
  qe_set_pos(kIT, kItemKind, separator ? 1 : 0);
  set_switch_on(kIT, kItemSelectable, e.handle & 0x1);
  set_switch_on(kIT, kItemSignal, e.handle & 0x8);
  set_switch_on(kIT, kItemChecked, e.state & 0x2);
  set_switch_on(kIT, kItemHiddenSwitch, e.attr & kItemHidden);
  show_item_kind(separator);
}

// A pool choice of the item dialog; false when cancelled.
bool choose_item_text(menu_item_entry& e) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, e.text_entry, -1, &pool);
  if (entry < 0) return false;
  e.text_entry = entry;
  show_pool_text(kIT, kItemText, -1, -1, entry);
  return true;
}

bool choose_item_icon(menu_item_entry& e) {
  int pool = -1;
  const int entry = pool_dialog(6, 1, e.icon_entry, -1, &pool);
  if (entry < 0) return false;
  e.icon_entry = entry;
  return true;
}

void item_event(menu_item_entry& e, int code) {
  switch (code) {
    case kItemKind: {
      const bool separator = qe_get_pos(kIT, kItemKind) == 1;
      if (!separator) {
        set_switch_on(kIT, kItemSelectable, true);
        set_switch_on(kIT, kItemSignal, true);
      }
      show_item_kind(separator);
      break;
    }
    case kItemPool:
      if (switch_on(kIT, kItemPool)) {
        if (e.text_entry < 0 && !choose_item_text(e)) {
          set_switch_on(kIT, kItemPool, false);
          break;
        }
        enable_control(kIT, kItemPoolChoose, true);
        enable_control(kIT, kItemText, false);
      } else {
        enable_control(kIT, kItemPoolChoose, false);
        enable_control(kIT, kItemText, true);
      }
      break;
    case kItemPoolChoose: choose_item_text(e); break;
    case kItemIcon:
      if (!switch_on(kIT, kItemIcon)) e.icon_entry = -1;
      else if (e.icon_entry < 0 && !choose_item_icon(e)) set_switch_on(kIT, kItemIcon, false);
      break;
    case kItemIconChoose:
      if (choose_item_icon(e)) set_switch_on(kIT, kItemIcon, true);
      break;
    default: break;
  }
}

// The name test of OK; false (and the message) when refused.
bool item_name_free(const MenuTable& items, int index, const MenuTable& opening, const std::string& name,
                    int32_t object) {
  if (name.empty()) return true;
  bool refused = name_in_menu(items, index, name);
  if (!refused && matching_entry(opening, name) < 0 && !is_default_name(name.c_str())) {
    CurrentResource work(editor().work);
    refused = check_object_name(0, g_menu_tree, object, widen(name).c_str(), name_resource()) != 0;
  }
  if (refused) qe_dialogW(editor().designer_forms, kRefusedName);
  return !refused;
}

void store_item(menu_item_entry& e, const menu_item_entry& edited) {
  e = edited;
  e.name = narrow(field_text(kIT, kItemName, 256));
  const bool separator = qe_get_pos(kIT, kItemKind) == 1;
  e.handle = (switch_on(kIT, kItemSelectable) ? 0x1 : 0) | (switch_on(kIT, kItemSignal) ? 0x8 : 0);
  e.attr = switch_on(kIT, kItemHiddenSwitch) ? kItemHidden : 0;
  e.state = switch_on(kIT, kItemChecked) ? 0x2 : 0;
  if (separator) {
    e.attr |= kItemSeparator;
    e.text.clear();
    e.text_entry = -1;
    e.icon_entry = -1;
    return;
  }
  e.text = field_text(kIT, kItemText, kMaxText);
  if (e.text.empty()) e.text = u" ";
  if (switch_on(kIT, kItemPool) && e.text_entry >= 0) e.attr |= kItemPoolText;
  if (!switch_on(kIT, kItemIcon)) e.icon_entry = -1;
  e.present = true;
}

// ---- Applying the menu ----

void set_item_text(int tree, int object, const menu_item_entry& e) {
  const Editor& ed = editor();
  if (e.attr & kItemSeparator) return;
  if ((e.attr & kItemPoolText) && e.text_entry >= 0) {
    ensure_pool_entry(ed.work, QE_TEXT_POOL, e.text_entry);
    qe_set_text_unformatedW(QE_TEXT_POOL, e.text_entry, e.text.c_str(), -1);
    qe_set_text_from(tree, object, ed.work, QE_TEXT_POOL, e.text_entry);
  } else {
    qe_set_text_unformatedW(tree, object, e.text.empty() ? u" " : e.text.c_str(), -1);
  }
}

void create_item(const MenuState& st, const menu_item_entry& e, int index, int32_t number, bool keep_name) {
  const Editor& ed = editor();
  // Made-up names stay the server's: a kept number gives the same one again.
  (void)keep_name;
  const bool named = !e.name.empty() && e.name.rfind("NAME_", 0) != 0;
  const int made = qe_obj_insert(st.tree, kMenuItem, 0, number, named ? reinterpret_cast<intptr_t>(e.name.c_str()) : 0,
                                 st.menu_position, index);
  if (made < 0) return;
  // A number taken meanwhile gets the server's next one.
  const int object = made;
  Object o{};
  if (qe_get_obj_desc(st.tree, object, &o) != 1) return;
  o.handle = e.handle;
  o.attr = (o.attr & ~(kItemHidden | kItemSeparator | 0x300000u)) | (e.attr & ~0x300000u);
  o.stat = static_cast<uint8_t>((o.stat & ~0x2) | (e.state & 0x2));
  o.structur = -1;
  o.position = static_cast<int8_t>(index);
  qe_set_obj_desc(st.tree, object, &o);
  set_item_text(st.tree, object, e);
  if (e.icon_entry >= 0) qe_set_icon_fromW(st.tree, object, ed.work, QE_ICON_POOL, e.icon_entry, nullptr);
  if (e.attr & kItemHidden) qe_set_attr(st.tree, object, kItemHidden, 1);
  if (named) qe_set_name(st.tree, object, e.name.c_str());
}

int apply_menu(MenuState& st) {
  const Editor& ed = editor();
  std::u16string name, text;
  bool pooled = false, selectable = false, signal = false;
  {
    CurrentResource copy(st.copy);
    name = field_text(kT, kName, 256);
    text = field_text(kT, kText, kMaxText);
    pooled = switch_on(kT, kTextPool) && st.entry >= 0;
    selectable = switch_on(kT, kSelectable);
    signal = switch_on(kT, kSignal);
  }
  CurrentResource work(ed.work);
  {
    // A window the server cannot copy gives no snapshot, and no error box
    // waits in the middle of OK.
    QuietErrors quiet;
    take_undo_snapshot(st.tree, kUndoMenu, false);
  }
  int changes = 0;
  if (!is_default_name(name.c_str())) set_object_name(st.tree, st.menu, name.c_str());
  if (pooled) {
    ensure_pool_entry(ed.work, QE_TEXT_POOL, st.entry);
    qe_set_text_unformatedW(QE_TEXT_POOL, st.entry, text.c_str(), -1);
    qe_set_text_from(st.tree, st.menu, ed.work, QE_TEXT_POOL, st.entry);
  } else {
    qe_set_text_unformatedW(st.tree, st.menu, text.c_str(), -1);
  }
  Object m{};
  qe_get_obj_desc(st.tree, st.menu, &m);
  const int count = static_cast<int>(st.items.size());
  m.handle = (m.handle & ~0x9u) | (selectable ? 0x1 : 0) | (signal && count == 0 ? 0x8 : 0);
  if (!pooled) m.attr &= ~kItemPoolText;
  qe_set_obj_desc(st.tree, st.menu, &m);
  if (name != st.name_open || text != st.text_open || pooled != st.pool_open || m.handle != st.handle_open)
    changes |= 0x1;

  for (const auto& e : st.opening)
    if (e.present && e.object >= 0) qe_obj_delete(st.tree, e.object);
  // Items known by name keep their numbers; the others are new.
  for (int i = 0; i < count; ++i) {
    const auto& e = st.items[static_cast<size_t>(i)];
    if (!e.present) continue;
    const int match = matching_entry(st.opening, e.name);
    create_item(st, e, i, match >= 0 ? st.opening[static_cast<size_t>(match)].object : -1, match >= 0);
  }
  changes |= 0x1;
  editor().changed = true;
  return changes;
}

void restore_menu_text(const MenuState& st) {
  const Editor& ed = editor();
  CurrentResource work(ed.work);
  Object m{};
  if (qe_get_obj_desc(st.tree, st.menu, &m) != 1) return;
  if (st.pool_open && st.entry_open >= 0) {
    qe_set_text_from(st.tree, st.menu, ed.work, QE_TEXT_POOL, st.entry_open);
  } else {
    qe_set_text_unformatedW(st.tree, st.menu, st.text_open.c_str(), -1);
    qe_get_obj_desc(st.tree, st.menu, &m);
    if (m.attr & kItemPoolText) qe_set_attr(st.tree, st.menu, static_cast<int>(kItemPoolText), 0);
  }
}

// ---- The menu dialog ----

bool open_menu(MenuState& st, int tree, int object, int* item_position) {
  const Editor& ed = editor();
  CurrentResource work(ed.work);
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) != 1) return false;
  const std::vector<Object> all = objects_of(tree);
  if (o.typ == kMenuItem) {
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const Object& r) { return r.typ == kMainMenu && r.position == o.group; });
    if (it == all.end()) return false;
    *item_position = o.position;
    o = *it;
  }
  if (o.typ != kMainMenu) return false;
  st.tree = tree, st.menu = o.name, st.menu_position = o.position;
  st.handle_open = o.handle;
  st.pool_open = (o.attr & kItemPoolText) != 0;
  st.entry_open = st.entry = st.pool_open ? o.text : -1;
  st.text_open = st.pool_open ? u"" : text_of(tree, st.menu);
  st.name_open = name_or_default(tree, st.menu, o);
  st.items = collect_menu_items(all, o.position);
  for (auto& e : st.items) {
    if (!e.present) continue;
    Object r{};
    qe_get_obj_desc(tree, e.object, &r);
    e.name = name_of(tree, e.object, r);
    if (e.attr & kItemSeparator) continue;
    e.text = (e.attr & kItemPoolText) && e.text_entry >= 0 ? text_of(QE_TEXT_POOL, e.text_entry) : text_of(tree, e.object);
  }
  st.opening = st.items;
  return true;
}

void fill_menu_dialog(MenuState& st) {
  Object record{};
  {
    CurrentResource work(editor().work);
    qe_get_obj_desc(st.tree, st.menu, &record);
  }
  set_dialog_caption(kT, &record);
  set_field_text(kT, kName, st.name_open);
  if (st.pool_open) show_pool_text(kT, kText, -1, -1, st.entry_open);
  else set_field_text(kT, kText, st.text_open);
  set_switch_on(kT, kTextPool, st.pool_open);
  enable_control(kT, kTextChoose, st.pool_open);
  enable_control(kT, kText, !st.pool_open);
  set_switch_on(kT, kSelectable, st.handle_open & 0x1);
  set_switch_on(kT, kSignal, st.handle_open & 0x8);
  const int32_t tabs[8] = {24, 180, 120, 50, 22, 22, 22, -1};
  const int32_t colours[8] = {32, 15, 15, 34, 34, 34, 34, 34};
  qe_set_tabs(kT, kItems, 0, 8, tabs);
  qe_set_tab_ext(kT, kItems, QE_TAB_COLOR, colours, 1, 8);
  qe_set_handling(kT, kItems, 0x80000, 1);
  fill_item_list(st, 0);
  renew_selectability(st);
}

void edit_item(MenuState& st, int i) {
  if (i < 0 || i >= static_cast<int>(st.items.size())) return;
  if (treeed_menu_item_dialog(st.items, static_cast<int>(st.items.size()), i, st.opening,
                              static_cast<int>(st.opening.size()), kEdit) == 1)
    fill_item_list(st, i);
}

void new_item(MenuState& st) {
  if (static_cast<int>(st.items.size()) >= kMaxMenuItems) return;
  menu_item_entry e;
  e.position = static_cast<int32_t>(st.items.size());
  st.items.push_back(e);
  const int i = static_cast<int>(st.items.size()) - 1;
  if (treeed_menu_item_dialog(st.items, i, i, st.opening, static_cast<int>(st.opening.size()), kAdd) == 1) {
    fill_item_list(st, i);
    qe_change_listW(kT, kItems, QE_LIST_CHANGE_POS, nullptr, 0, 0, std::max(i - 5, 0), i);
  } else {
    st.items.pop_back();
  }
}

void choose_menu_text(MenuState& st) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, st.entry, -1, &pool);
  if (entry < 0) {
    if (st.entry < 0) {
      set_switch_on(kT, kTextPool, false);
      enable_control(kT, kText, true);
      enable_control(kT, kTextChoose, false);
    }
    return;
  }
  st.entry = entry;
  show_pool_text(kT, kText, st.tree, st.menu, entry);
  enable_control(kT, kTextChoose, true);
  enable_control(kT, kText, false);
}

bool menu_name_free(const MenuState& st) {
  const std::u16string name = field_text(kT, kName, 256);
  if (name.empty() || is_default_name(name.c_str())) return true;
  CurrentResource work(editor().work);
  if (check_object_name(0, st.tree, st.menu, name.c_str(), name_resource()) == 0) return true;
  qe_dialogW(editor().designer_forms, kRefusedName);
  return false;
}

// A drag inside the item list: the drop names this window (tree number)
// and the object under the pointer, the dragged line comes as the source.
bool dropped_in_list(const Qe_event& ev, int copy) {
  return ev.dest_rsc == copy && ev.dest_name == kT && ev.dest_pos == kItems && ev.source_pos >= 0 &&
         !ev.doubleclick;
}

// The line under the pointer where the drop ended, -1 outside the lines.
int drop_line(const MenuState& st, const Qe_event& ev) {
  int lx = 0, ly = 0, lw = 0, lh = 0;
  if (qe_get_work_area_absolut(kT, kItems, &lx, &ly, &lw, &lh) < 0) return -1;
  // The call's answer is the distance of the lines; its two values are only
  // the spacings added to the font's line height.
  int32_t first = 0, second = 0;
  const int distance = qe_get_line_distance(kT, kItems, &first, &second);
  Object list{};
  qe_get_obj_desc(kT, kItems, &list);
  if (distance <= 0 || ev.mouse_y > ly + lh || ev.mouse_y < ly) return -1;
  // Rows count down from the area's upper edge; y counts upwards.
  const int line = list.v_pos + (ly + lh - ev.mouse_y) / distance;
  const int last = static_cast<int>(st.items.size()) - 1;
  return line > last ? last : line;
}

void menu_event(MenuState& st, int code) {
  const Qe_event& ev = treeed_event_record();
  const int current = selected_item(st);
  switch (code) {
    case kManual: open_manual_section(kManual, kMainMenu); break;
    case kDelete:
      if (delete_menu_item(st.items, current)) fill_item_list(st, std::min(current, static_cast<int>(st.items.size()) - 1));
      break;
    case kUp:
    case kDown: {
      const int to = current + (code == kUp ? -1 : 1);
      if (move_menu_item(st.items, current, to)) fill_item_list(st, to);
      break;
    }
    case kItems:
      if (ev.button == kDeleteKey) {
        if (delete_menu_item(st.items, current))
          fill_item_list(st, std::min(current, static_cast<int>(st.items.size()) - 1));
      } else if (dropped_in_list(ev, st.copy)) {
        const int to = drop_line(st, ev);
        if (move_menu_item(st.items, ev.source_pos, to)) fill_item_list(st, to);
      } else if (ev.cursor_x2 >= 0 && ev.cursor_y2 >= 0) {
        edit_item(st, ev.cursor_y2);
      }
      break;
    case kEdit: edit_item(st, current); break;
    case kAdd: new_item(st); break;
    case kText:
      if (!switch_on(kT, kTextPool)) {
        const std::u16string t = field_text(kT, kText, kMaxText);
        set_object_text(st.tree, st.menu, t.c_str());
      }
      break;
    case kTextPool:
      if (switch_on(kT, kTextPool)) {
        choose_menu_text(st);
      } else {
        enable_control(kT, kText, true);
        enable_control(kT, kTextChoose, false);
        const std::u16string t = field_text(kT, kText, kMaxText);
        set_object_text(st.tree, st.menu, t.c_str());
      }
      break;
    case kTextChoose: choose_menu_text(st); break;
    case kPages:
      if (!st.api_shown && qe_get_pvalue(kT, kPages, -1) == kApiPageOfMenu) {
        fill_api_list(kT, kMainMenu);
        st.api_shown = true;
      }
      break;
    default: break;
  }
  renew_selectability(st);
}

}  // namespace

int treeed_menu_item_dialog(MenuTable& items, int count, int index, const MenuTable& opening, int opening_count,
                            int calling_event) {
  if (index < 0 || index >= static_cast<int>(items.size()) || count < 0) return 0;
  (void)opening_count;
  menu_item_entry edited = items[static_cast<size_t>(index)];
  if (calling_event == kAdd) edited.handle |= 0x1 | 0x8, edited.object = -1, edited.icon_entry = -1;
  const DialogControls saved = dialog_controls();
  const int before = qe_rs_name();
  const int copy = copy_dialog_form(kIT);
  if (copy < 0) return 0;
  qe__rs_change(copy);
  fill_item_dialog(edited);
  const int form = qe_form_draw(kIT);
  int end = 0;
  for (;;) {
    const int code = treeed_wait_event();
    CurrentResource in_copy(copy);
    if (code == -3) {
      const std::string name = narrow(field_text(kIT, kItemName, 256));
      if (!item_name_free(items, index, opening, name, edited.object)) continue;
      store_item(items[static_cast<size_t>(index)], edited);
      end = code;
      break;
    }
    if (code == -2 || code == 30001 || code == 30002) {
      end = code;
      break;
    }
    item_event(edited, code);
  }
  qe__rs_change(copy);
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  dialog_controls() = saved;
  qe__rs_change(before);
  if (end == 30001 || end == 30002) qe_send_task_event(qe_getpid(), end);
  return end == -3 ? 1 : 0;
}

int treeed_menu_dialog(int tree, int object) {
  const int before = qe_rs_name();
  MenuState st;
  int item_position = -1;
  if (!open_menu(st, tree, object, &item_position)) return 0;
  g_menu_tree = tree;
  st.copy = copy_dialog_form(kT);
  if (st.copy < 0) return 0;
  qe__rs_change(st.copy);
  fill_menu_dialog(st);
  int changes = 0, end = 0, form = -1;
  if (item_position >= 0) {
    // Opened on an item: its dialog at once, and its OK applies the menu.
    const bool ok = item_position < static_cast<int>(st.items.size()) &&
                    treeed_menu_item_dialog(st.items, static_cast<int>(st.items.size()), item_position, st.opening,
                                            static_cast<int>(st.opening.size()), kEdit) == 1;
    end = ok ? -3 : -2;
    if (ok) changes = apply_menu(st);
  } else {
    form = qe_form_draw(kT);
    for (;;) {
      const int code = treeed_wait_event();
      CurrentResource copy(st.copy);
      if (code == -3) {
        if (!menu_name_free(st)) continue;
        changes = apply_menu(st);
        end = code;
        break;
      }
      if (code == -2 || code == 30001 || code == 30002) {
        end = code;
        break;
      }
      menu_event(st, code);
    }
  }
  if (end != -3) restore_menu_text(st);
  qe__rs_change(st.copy);
  if (form > 0) qe_form_redraw(form);
  reset_dialog_controls();
  qe_rs_free(st.copy);
  if (end == -3) {
    CurrentResource work(editor().work);
    qe_diff_draw(tree);
  }
  qe__rs_change(before);
  if (end == 30001 || end == 30002) {
    if (end == 30002) qe_raise_task(-1);
    qe_send_task_event(qe_getpid(), end);
  }
  g_menu_tree = -1;
  return changes;
}

}  // namespace qe::treeed
