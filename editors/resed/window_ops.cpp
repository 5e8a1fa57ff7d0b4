#include "editors/resed/window_ops.h"

#include <cstdint>
#include <cstring>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/languages.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_list.h"
#include "editors/shared/pools/pool_dialog.h"
#include "form_headers/QeResEd.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"

namespace qe::resed {

// The numbers are the contract with the designer's form.
static_assert(NEW_WINDOW_DIALOG == kNewWindowTree && NEW_NAME == kNewWindowName);
static_assert(NEW_KIND_WINDOW == kNewWindowSwitch && NEW_KIND_DIALOG == kNewDialogSwitch);
static_assert(NEW_KIND_4 == kNewKind4Switch && NEW_KIND_PANEL == kNewPanelSwitch);
static_assert(RENAME_DIALOG == kRenameTree && OLD_NAME == kRenameOld && RENAME_NAME == kRenameNew);
static_assert(NAME_REFUSED == kNameRefusedDialog && CONFIRM_DELETE == kConfirmDeleteDialog &&
              NAME_IN_USE == kNewNameTakenDialog);

namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8, kYes = -5;
constexpr int kFullReading = int(0x80000000u);
constexpr int kPoolsLabel = 4, kTextsLabel = 5, kVectorsLabel = 9, kWindowsLabel = 10, kDialogsLabel = 11;
constexpr size_t kMaxName = 255;

struct ButtonName {
  const char* name;
  int number;
};
constexpr ButtonName kButtons[] = {
    {"QE_OK", -3}, {"QE_CANCEL", -2}, {"QE_CONTINUE", -4}, {"QE_YES", -5}, {"QE_NO", -6},
};

std::vector<std::string> take_names(char** list, int n) {
  std::vector<std::string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : "");
  name_list_free(list, n);
  return out;
}

std::vector<std::string> tree_names() {
  CurrentRsc edited(designer().edited_rsc);
  char** list = nullptr;
  const int n = qe_get_tree_defs(nullptr, nullptr, &list);
  return take_names(list, n);
}

int tree_named(const std::vector<std::string>& names, const std::u16string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (wide_ansi_compare(name, names[i]) == 0) return int(i);
  return -1;
}

// The tree of a window or dialog line, -1 for other lines.
int window_line_tree(int line, std::u16string* name) {
  if (line < 0 || tree_row_name(name, line) != 0 || name->empty()) return -1;
  return tree_named(tree_names(), *name);
}

// Pools by the label of their line: the pool editor's page.
int pool_page_of(const std::u16string& name) {
  if (name == label_text(kPoolsLabel)) return pools::kTextPage;
  static constexpr int kPages[] = {pools::kTextPage, pools::kIconPage, pools::kBitmapPage, pools::kFontPage,
                                   pools::kVectorPage};
  for (int label = kTextsLabel; label <= kVectorsLabel; ++label)
    if (name == label_text(label)) return kPages[label - kTextsLabel];
  return -1;
}

// An object line: the editor of its window starts on the object.
void object_edit(int line, const std::u16string& name) {
  const std::vector<std::u16string>& lines = tree_list_lines();
  int parent = line - 1;
  while (parent >= 1 &&
         !(lines[size_t(parent)].size() > 1 && (lines[size_t(parent)][1] == kExpanded ||
                                                lines[size_t(parent)][1] == kLastExpanded)))
    --parent;
  if (parent < 1) return;
  const int object = button_number(narrow(name));
  std::u16string window;
  const int tree = object == -1 ? -1 : window_line_tree(parent, &window);
  if (tree >= 0) editor_start(tree, object, narrow(window));
}

std::string edit_text(int tree, int object) {
  std::vector<char> value(4096, 0);
  qe_get_etextA(tree, object, value.data(), nullptr, nullptr);
  value.back() = 0;
  return value.data();
}

// Index in the task table of the process `pid`, -1 when it has none.
int task_index(int32_t pid) {
  const task_entry* t = qe_get_task_table();
  for (int i = 1; t && pid > 0 && i < qe_get_max_tasks(); ++i)
    if (t[i].pid == pid) return i;
  return -1;
}

// Ends the editor of `tree`: the process it ran as, -1 when none ran.
int32_t editor_end(int tree) {
  for (EditorSlot& s : designer().editors) {
    if (s.key != tree) continue;
    const int32_t pid = s.task;
    s.task = s.key = -1;
    s.name.clear();
    if (pid > 0 && task_index(pid) >= 0) {
      qe_send_task_event(pid, kClose);
      return pid;
    }
  }
  return -1;
}

// Waits until the task table no longer holds `pid`: false after the time.
bool editor_left(int32_t pid) {
  const int index = task_index(pid);
  if (index < 0) return true;
  const task_entry* t = qe_get_task_table();
  for (int waited = 0;; waited += kEditorExitStepMs) {
    if (!t || t[index].pid != pid) return true;
    if (waited >= kEditorExitWaitMs) return false;
    qe_tsleep(kEditorExitStepMs);
  }
}

}  // namespace

int wide_ansi_compare(const std::u16string& text16, const std::string& text8) {
  const size_t n = std::min(text16.size(), text8.size());
  for (size_t i = 0; i < n; ++i) {
    const int a = text16[i], b = static_cast<unsigned char>(text8[i]);
    if (a != b) return a - b;
  }
  if (text16.size() > n) return text16[n];
  if (text8.size() > n) return -static_cast<unsigned char>(text8[n]);
  return 0;
}

int name_list_free(char** list, int count) {
  if (!list) return -1;
  qe_free_list(list, count);
  return 0;
}

const char* button_name(int object) {
  for (const ButtonName& b : kButtons)
    if (b.number == object) return b.name;
  return nullptr;
}

int button_number(const std::string& name) {
  for (const ButtonName& b : kButtons)
    if (name == b.name) return b.number;
  if (designer().edited_rsc < 0 || name.empty()) return -1;
  CurrentRsc edited(designer().edited_rsc);
  char** list = nullptr;
  const int n = qe_get_obj_defs(nullptr, nullptr, &list);
  const std::vector<std::string> names = take_names(list, n);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

bool is_valid_name(const std::string& name) {
  // Names end up one per line in the .def file and as #define names in the C header.
  if (name.empty() || name.size() > kMaxName || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

int window_edit(int line) {
  qe_write_protoA("Edit tree(pos=%d)", line);
  if (line == -1) return 0;
  std::u16string name;
  const int tree = window_line_tree(line, &name);
  if (tree >= 0) {
    editor_start(tree, -1, narrow(name));
  } else if (tree_row_name(&name, line) != 0 && !name.empty()) {
    const int page = pool_page_of(name);
    if (page >= 0) pool_editor(page);
    else if (name == label_text(kWindowsLabel)) window_new(kNewWindowSwitch);
    else if (name == label_text(kDialogsLabel)) window_new(kNewDialogSwitch);
    else object_edit(line, name);
  }
  tree_list_build(2, -1);
  return 0;
}

int new_window_kind(int type_switch) {
  switch (type_switch) {
    case kNewDialogSwitch: return 2;
    case kNewKind4Switch: return 4;
    default: return 0;
  }
}

void new_window_record(Object& o, int kind, bool panel, long grid) {
  // The settings reader refuses a grid below 1; a record from elsewhere must not divide by 0.
  if (grid < 1) grid = 1;
  o.structur = int16_t(kind);
  o.attr |= 0x22;
  if (kind == 0) {
    o.handle |= 0x200;
    o.elements = 16;
  }
  o.ext_data[0] = uint8_t(grid);
  o.width = int32_t(400 - 400 % grid);
  o.height = int32_t(200 - 200 % grid);
  if (!panel) return;
  o.ext_data[2] = 0xFF;
  const uint16_t size = 1380;
  o.ext_data[4] = uint8_t(size & 0xFF);
  o.ext_data[5] = uint8_t(size >> 8);
  o.ext_data[7] = 0xFF;
  o.attr = (o.attr & ~0x800u) | 0x1022u;
  o.elements = 0;
}

int window_create(int type_switch, const std::string& name) {
  Designer& d = designer();
  if (d.edited_rsc < 0) return -1;
  if (!is_valid_name(name)) {
    qe_dialogA(d.form_rsc, kNameRefusedDialog, name.c_str());
    return -1;
  }
  if (qe_check_unique_name(-1, -1, name.c_str(), d.edited_rsc) != 0) {
    qe_dialogA(d.form_rsc, kNewNameTakenDialog, name.c_str());
    return -1;
  }
  const int kind = new_window_kind(type_switch);
  int tree = -1;
  {
    CurrentRsc edited(d.edited_rsc);
    tree = qe_obj_insert(-1, kind, 0, -1, reinterpret_cast<intptr_t>(name.c_str()), -1, -1);
    if (tree < 0) return -1;
    d.rsc_modified = true;
    Object o{};
    if (qe_get_obj_desc(tree, -1, &o) >= 0) {
      new_window_record(o, kind, type_switch == kNewPanelSwitch, d.grid);
      qe_set_obj_desc(tree, -1, &o);
    }
    if (kind != 0) qe_set_captionA(tree, -1, "");
  }
  tree_list_build(2 | kFullReading, -1);
  const std::vector<std::u16string>& lines = tree_list_lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string n;
    if (tree_row_name(&n, int(i)) == 0 && wide_ansi_compare(n, name) == 0) {
      window_edit(int(i));
      break;
    }
  }
  return tree;
}

void NewWindowForm::open(int preselect) {
  qe_set_text_unformatedA(kNewWindowTree, kNewWindowName, "", 0);
  qe_set_switch(kNewWindowTree, preselect == -1 ? kNewWindowSwitch : preselect, 1);
  qe_set_handling(kNewWindowTree, kNewKind4Switch, 1, 0);
  window = qe_form_draw(kNewWindowTree);
}

bool NewWindowForm::event(int code) {
  if (code != kOk && code != kCancel && code != kClose) return false;
  end = code;
  if (code == kOk) {
    type_switch = kNewWindowSwitch;
    for (int s : {kNewWindowSwitch, kNewDialogSwitch, kNewKind4Switch, kNewPanelSwitch})
      if (qe_get_switch(kNewWindowTree, s) > 0) type_switch = s;
    name = edit_text(kNewWindowTree, kNewWindowName);
  }
  return true;
}

int NewWindowForm::close() {
  if (window > 0) qe_form_redraw(window);
  window = -1;
  return end;
}

int window_new(int preselect) {
  Designer& d = designer();
  // The new entry is to be seen.
  if (!d.show_windows || !d.show_dialogs) d.tree_list_stale = true;
  d.show_windows = d.show_dialogs = true;
  if (d.edited_rsc < 0) return 0;
  NewWindowForm form;
  {
    CurrentRsc forms(d.form_rsc);
    form.open(preselect);
    while (!form.event(resed_next_event())) {
    }
    form.close();
  }
  if (form.end != kOk || form.name.empty()) return 0;
  CurrentRsc forms(d.form_rsc);
  return window_create(form.type_switch, form.name) >= 0 ? 1 : 0;
}

bool RenameForm::open(int line) {
  std::u16string name;
  tree = window_line_tree(line, &name);
  if (tree < 0) return false;
  qe_set_text_unformatedW(kRenameTree, kRenameOld, reinterpret_cast<const qe_wchar*>(name.c_str()), 0);
  qe_set_text_unformatedA(kRenameTree, kRenameNew, "", 0);
  window = qe_form_draw(kRenameTree);
  return true;
}

bool RenameForm::event(int code) {
  if (code == kCancel || code == kClose) return true;
  if (code != kOk) return false;
  Designer& d = designer();
  const std::string name = edit_text(kRenameTree, kRenameNew);
  if (name.empty()) return false;
  if (!is_valid_name(name) || qe_check_unique_name(-1, -1, name.c_str(), d.edited_rsc) != 0) {
    qe_dialogA(d.form_rsc, kNameRefusedDialog, name.c_str());
    return false;
  }
  {
    CurrentRsc edited(d.edited_rsc);
    if (qe_set_name(tree, -1, name.c_str()) < 0) return false;
  }
  renamed = true;
  tree_list_build(2, -1);
  d.rsc_modified = true;
  return true;
}

void RenameForm::close() {
  if (window > 0) qe_form_redraw(window);
  window = -1;
}

int window_rename(int line) {
  CurrentRsc forms(designer().form_rsc);
  RenameForm form;
  if (!form.open(line)) return 0;
  while (!form.event(resed_next_event())) {
  }
  form.close();
  return form.renamed ? 1 : 0;
}

int window_delete(int line, int mode) {
  Designer& d = designer();
  std::u16string name;
  const int tree = window_line_tree(line, &name);
  if (tree < 0) return 0;
  CurrentRsc forms(d.form_rsc);
  if (mode == kDeleteWindow && qe_dialogW(d.form_rsc, kConfirmDeleteDialog,
                                          reinterpret_cast<const qe_wchar*>(name.c_str())) != kYes)
    return 0;
  d.tree_list_stale = true;
  const int32_t editor = editor_end(tree);
  bool deleted = false;
  if (mode == kDeleteWindow) {
    d.rsc_modified = true;
    // An editor still at work would write the window back: it goes first.
    if (editor_left(editor)) {
      CurrentRsc edited(d.edited_rsc);
      deleted = qe_obj_delete(tree, -1) >= 0;
    }
  }
  std::vector<std::u16string>& lines = tree_list_lines();
  if (size_t(line) < lines.size()) {
    qe_change_listA(kMainTree, kWindowList, QE_LIST_DEL_LINES, nullptr, 1, line, -1, -1);
    lines.erase(lines.begin() + line);
  }
  tree_list_build(2, -1);
  return deleted ? 1 : 0;
}

}  // namespace qe::resed
