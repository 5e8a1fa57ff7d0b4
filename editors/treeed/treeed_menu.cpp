#include "editors/treeed/treeed_menu.h"

#include <algorithm>
#include <vector>

#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_palette.h"
#include "editors/treeed/treeed_picture.h"
#include "editors/treeed/treeed_edit.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_loop.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13, kLastObject = 12, kMainMenu = 15;
constexpr int kSlot = 50;  // units per entry in the menu's text buffer
constexpr qe_wchar kDisabled = 0x0001;

enum Entry {
  kVector = 0, kWindowProps = 2, kObjectProps = 3, kCut = 5, kCopy = 6, kPaste = 7,
  kDelete = 9, kPicture = 11, kUndo = 13, kClose = 15
};

// Text number (group form, single form) and icon of each entry; 0 text: a
// separator. Icons below 0x8000 are the designer's, the others symbols.
struct Line {
  int group_text, text, icon;
};
constexpr Line kLines[kMenuEntries] = {
    {44, 44, 0}, {0, 0, 0}, {40, 40, 0x8021}, {39, 39, -1}, {0, 0, 0}, {62, 61, 0x8015},
    {59, 46, 0x8016}, {47, 47, 0x8017}, {0, 0, 0}, {58, 45, 0x801C}, {0, 0, 0},
    {63, 41, 82}, {0, 0, 0}, {42, 42, 0x8019}, {0, 0, 0}, {43, 43, 0x8003}};

int clipboard_objects(const Editor& ed) {
  if (ed.object_clipboard < 0) return 0;
  int before = qe__rs_change(ed.object_clipboard);
  std::vector<Object> list;
  {
    QuietErrors quiet;
    list = objects_of(0);
  }
  qe__rs_change(before);
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Object& o) {
    return o.typ != kWindowRecord && o.typ != kLastObject;
  }));
}

int marked_count(int tree) {
  auto all = objects_of(tree);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Object& o) {
    return (o.stat & 0x10) && o.typ != kWindowRecord;
  }));
}

// Each entry starts with U+0001; an enabled one is shown from the next unit.
void build_entries(const Editor& ed, const MenuState& st, std::vector<qe_wchar>& buf,
                   std::array<const qe_wchar*, kMenuEntries>& texts) {
  int before = qe__rs_change(ed.designer_forms);
  for (int i = 0; i < kMenuEntries; ++i) {
    const Line& l = kLines[i];
    texts[i] = nullptr;
    if (l.text == 0) continue;
    qe_wchar* slot = buf.data() + i * kSlot;
    slot[0] = kDisabled;
    int at = 1;
    if (l.icon >= 0) at += qe_make_text_iconW(slot + at, 2, 255, l.icon);
    qe_wchar text[256] = {};
    qe__rs_change(ed.editor_forms);
    qe_get_textW(-2, st.group ? l.group_text : l.text, text, 0);
    qe__rs_change(ed.designer_forms);
    for (int k = 0; text[k] && at < kSlot - 1; ++k) slot[at++] = text[k];
    slot[at] = 0;
    texts[i] = st.enabled[i] ? slot + 1 : slot;
  }
  qe__rs_change(before);
}

}  // namespace

MenuState menu_state(int marked, int object, int object_type, int clip, int undo_entries) {
  MenuState st;
  st.group = marked > 1;
  bool on_object = object >= 0 && object_type != kWindowRecord;
  bool some = st.group || on_object;
  for (int i : {kVector, kWindowProps, kPicture, kClose}) st.enabled[i] = true;
  st.enabled[kObjectProps] = on_object || (st.group && marked >= 2);
  st.enabled[kCut] = st.enabled[kCopy] = st.enabled[kDelete] = some;
  st.enabled[kPaste] = clip > 0 && object_type != kMainMenu;
  st.enabled[kUndo] = undo_entries > 0;
  return st;
}

int context_menu(Editor& ed, const Qe_event& ev) {
  qe__rs_change(ed.work);
  int marked = marked_count(ed.tree);
  int object = marked > 1 ? -22 : touched_object(ed);
  Object o{};
  int type = object >= 0 && qe_get_obj_desc(ed.tree, object, &o) >= 0 ? o.typ : -1;
  MenuState st = menu_state(marked, object, type, clipboard_objects(ed), undo_depth());
  std::vector<qe_wchar> buf(1024, 0);
  std::array<const qe_wchar*, kMenuEntries> t{};
  build_entries(ed, st, buf, t);
  // What the user did before the menu opened is not for the menu's choice.
  treeed_drop_events();
  kept_events().clear();
  treeed_sync_resed();
  int choice = qe_popupW(kMenuEntries, ev.mouse_x, ev.mouse_y, 0, t[0], t[1], t[2], t[3], t[4], t[5], t[6],
                         t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
  qe__rs_change(ed.work);
  if (choice < 0 || choice >= kMenuEntries || !st.enabled[choice]) return 0;
  int target = st.group ? -22 : object;
  switch (choice) {
    case kVector:
      take_undo_snapshot(ed.tree, kUndoWindow, false);
      if (insert_vector_object(ed.tree, ev.mouse_x, ev.mouse_y) == 1) {
        ed.changed = true;
        treeed_report_change();
      } else {
        drop_last_snapshot();
      }
      return 0;
    case kWindowProps:
      if (st.group) unmark_objects(ed.tree);
      if (window_dialog(ed)) ed.changed = true;
      return 0;
    case kObjectProps: return object >= 0 ? property_dialog(ed, object) : 0;
    case kCut: cut_objects(ed, target); return 0;
    case kCopy: copy_objects(ed, target); return 0;
    case kPaste: paste_objects(ed, ev.mouse_x, ev.mouse_y, object); return 0;
    case kDelete: delete_objects(ed, target); return 0;
    case kPicture:
      if (edit_object_picture(ed.tree, target) == 0 && st.group) unmark_objects(ed.tree);
      return 0;
    case kUndo:
      if (st.group) unmark_objects(ed.tree);
      undo_last_change();
      return 0;
    case kClose:
      if (st.group) unmark_objects(ed.tree);
      return close_procedure(ed);
    default: return 0;
  }
}

}  // namespace qe::treeed
