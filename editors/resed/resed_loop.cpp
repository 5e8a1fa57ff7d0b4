#include "editors/resed/resed_loop.h"

#include <cstring>
#include <string>
#include <vector>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/format_dialog.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/languages.h"
#include "editors/resed/resed_dialogs.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/resed_panel.h"
#include "editors/resed/resed_start.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/resed/variants/variants.h"
#include "editors/resed/window_list.h"
#include "editors/resed/window_ops.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/pools/pool_dialog.h"
#include "editors/shared/pools/pool_files.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/popups.h"
#include "library/transport/api_area.h"

namespace qe::resed {
namespace {

constexpr int kKeyEvent = -26, kRefresh = -24, kClose = -8, kQuit = 69, kTooltip = -88, kTaskMessage = -57;
constexpr int kSpace = 32, kDeleteKey = 127;
constexpr int kTaskName = 368, kVariableList = 397;
constexpr int kCopyRequestBelow = -1000;
constexpr int kLabelsFirstPool = 5, kLabelsLastPool = 9;
constexpr uint32_t kContextFlag = 0x1000;
constexpr int kDesignerIcon = 37;

// Popup entries by position; 1, 5 and 7 are separators.
enum PopupEntry { kNewWindow = 0, kEdit = 2, kDelete = 3, kRename = 4, kSkeleton = 6, kCloseEditor = 8 };

bool needs_window(int code) {
  for (int c : {25, 36, 37, 50, 85, 188, 189, 190})
    if (code == c) return true;
  return false;
}

// A recent-file entry of the file menu opens its path: its text behind the
// number and the two blanks.
bool open_recent_entry(int object) {
  for (const RecentEntry& e : designer().recent.entries) {
    if (e.menu_object != object) continue;
    char text[2048] = {};
    {
      CurrentRsc form(designer().form_rsc);
      qe_get_textA(kMainTree, object, text, 0);
    }
    rsc_open(std::strlen(text) > 3 ? text + 3 : e.path);
    return true;
  }
  return false;
}

void back_to_first_line() {
  loop_state().line = 0;
  resed_update_buttons(0);
}

std::vector<std::string> names_of(bool trees) {
  int32_t used = 0, spare = 0;
  char** names = nullptr;
  const int n = trees ? qe_get_tree_defs(&used, &spare, &names) : qe_get_obj_defs(&used, &spare, &names);
  std::vector<std::string> out;
  for (int i = 0; names && i < n; ++i) out.emplace_back(names[i] ? names[i] : "");
  if (names) qe_free_list(names, n);
  return out;
}

bool same_name(const std::u16string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != static_cast<unsigned char>(b[i])) return false;
  return true;
}

// The first tree of the edited resource with this name, -1 when none.
int tree_named(const std::u16string& name) {
  CurrentRsc edited(designer().edited_rsc);
  const std::vector<std::string> names = names_of(true);
  for (size_t i = 0; i < names.size(); ++i)
    if (same_name(name, names[i])) return static_cast<int>(i);
  return -1;
}

// The text a line shows behind its inline icon and tree codes, up to a TAB.
std::u16string line_name(int line) {
  const std::vector<std::u16string>& lines = tree_list_lines();
  if (line < 0 || static_cast<size_t>(line) >= lines.size()) return u"";
  const std::u16string& l = lines[static_cast<size_t>(line)];
  const size_t from = l.find(u'\x10');
  std::u16string name = from == std::u16string::npos ? l : l.substr(from + 1);
  return name.substr(0, name.find(u'\t'));
}

bool is_pool_line(int line) {
  const std::u16string name = line_name(line);
  for (int id = kLabelsFirstPool; id <= kLabelsLastPool && !name.empty(); ++id) {
    const std::u16string label = label_text(id);
    if (!label.empty() && label == name) return true;
  }
  return false;
}

// A dialog-button name or an object name of the edited resource.
bool is_object_line(int line) {
  const std::u16string name = line_name(line);
  if (name.empty()) return false;
  for (const char* b : {"QE_OK", "QE_CANCEL", "QE_CONTINUE", "QE_YES", "QE_NO"})
    if (same_name(name, b)) return true;
  if (designer().edited_rsc < 0) return false;
  CurrentRsc edited(designer().edited_rsc);
  for (const std::string& n : names_of(false))
    if (same_name(name, n)) return true;
  return false;
}

bool line_has_editor(int line) {
  std::u16string name;
  return tree_row_name(&name, line) == 0 && editor_is_open(name);
}

// "<icon><text of object>" of the form, in `slot`.
std::u16string entry_text(int icon, int object) {
  qe_wchar buffer[300] = {};
  int at = 0;
  if (icon >= 0) at = qe_make_text_iconW(buffer, 2, 255, icon);
  qe_wchar text[256] = {};
  qe_get_textW(kMainTree, object, text, 0);
  std::u16string out(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(at));
  return out + reinterpret_cast<const char16_t*>(text);
}

void window_list_popup(const Qe_event& ev) {
  const int line = ev.source_pos;
  const std::array<bool, 9> on = window_popup_states(line);
  struct Entry {
    int icon, object;
  } entries[9] = {{0, 26}, {-1, -1}, {0x801B, 36}, {0x801C, 50}, {-1, 85}, {-1, -1}, {84, 25}, {-1, -1}, {0x8003, 37}};
  std::u16string texts[9];
  const char16_t* pointers[9] = {};
  CurrentRsc form(designer().form_rsc);
  for (int i = 0; i < 9; ++i) {
    if (entries[i].object < 0) continue;
    texts[i] = entry_text(entries[i].icon, entries[i].object);
    if (!on[static_cast<size_t>(i)]) texts[i].insert(texts[i].begin(), char16_t(QE_POPUP_ENTRY_DISABLED));
    pointers[i] = texts[i].c_str();
  }
  const int chosen = qe_popupW(9, ev.mouse_x, ev.mouse_y, 0, pointers[0], pointers[1], pointers[2], pointers[3],
                               pointers[4], pointers[5], pointers[6], pointers[7], pointers[8]);
  if (chosen >= 0 && chosen < 9 && on[static_cast<size_t>(chosen)]) window_popup_command(chosen, line);
}

// A window line dropped on another designer's window: that designer copies
// the window from our resource.
void offer_window(int source, int task) {
  const task_entry* t = qe_get_task_table();
  if (!t || task >= qe_get_max_tasks() || task == qe_get_task_table_id()) return;
  if (std::u16string(reinterpret_cast<const char16_t*>(t[task].name)) != u"QeResEd") return;
  std::u16string name;
  const Designer& d = designer();
  const int tree = tree_row_name(&name, source) == 0 ? tree_named(name) : -1;
  if (tree < 0) {
    qe_dialogA(d.form_rsc, kNoSuchWindowDialog, "");
    return;
  }
  qe_send_task_event(t[task].pid, ((d.edited_rsc - 0x8000) * 0x10000) + tree);
}

void key_event(const Qe_event& ev) {
  Designer& d = designer();
  LoopState& ls = loop_state();
  if (ev.object == kWindowList && ev.button == kSpace) tree_list_toggle(ev.cursor_y1, -1);
  if (ev.button != kDeleteKey) return;
  if (ev.object == kTaskName) hmi_panel_command(kTaskName, ev);
  else if (ev.object == kWindowList && is_window_line(ls.line)) window_delete(ls.line, kDeleteWindow);
  else if (ev.object == kVariableList) variable_delete(d.hmi_model, qe_get_pos(kMainTree, kVariableList), 0);
}

void version_dialog() {
  char16_t version[64] = {};
  const std::string text = "Version " + std::to_string(qe_get_version());
  for (size_t i = 0; i < text.size() && i < 63; ++i) version[i] = static_cast<char16_t>(text[i]);
  qe_version_dialog("QeResEd", reinterpret_cast<const qe_wchar*>(version), __DATE__, designer().form_rsc, -3,
                    kDesignerIcon);
}

void pools_changed() { designer().tree_list_stale = true; }

}  // namespace

LoopState& loop_state() {
  static LoopState s;
  return s;
}

int resed_next_event() {
  Designer& d = designer();
  for (;;) {
    int e = hmied::hmi_action_list_event(qe_event());
    if (e == kTaskMessage) {
      // A message the library pulled in during a request was shown to the
      // callback there, and its answer (a close, say) not kept: take it again.
      Qe_event ev{};
      qe_get_event_info(&ev);
      e = task_message_code(ev);
    }
    if (e == kObjectsChanged) {
      {
        CurrentRsc edited(d.edited_rsc);
        object_catalog_reload();
        tree_list_build(2, -1);
      }
      hmi_work_copy_update(8);
      continue;
    }
    if (e >= kEditorEnded) {
      editor_task_release(e);
      tree_list_build(2, e);
      const int position = qe_get_pos(kMainTree, kWindowList);
      if (position >= 0) resed_update_buttons(position);
      hmi_work_copy_update(8);
      if ((e & 0xFFFF) >= kEditorKept) d.rsc_modified = true;
      continue;
    }
    if (e == kTooltip) {
      Qe_event ev{};
      qe_get_event_info(&ev);
      if (ev.object == kVariableList && d.hmi_model)
        hmied::hmi_node_tooltip(d.hmi_model, ev.cursor_y1, kMainTree, kVariableList);
      return kTooltip;
    }
    // A code the action list took: nothing for the caller.
    if (e == -1) continue;
    return e;
  }
}

bool is_window_line(int line) {
  std::u16string name;
  return line >= 0 && static_cast<size_t>(line) < tree_list_lines().size() && tree_row_name(&name, line) == 0;
}

int resed_update_buttons(int line) {
  std::u16string name;
  const bool window = is_window_line(line) && tree_row_name(&name, line) == 0;
  const bool running = window && editor_is_open(name);
  const bool plain = window && row_icon_number(line) == 0;
  CurrentRsc form(designer().form_rsc);
  for (int object : {36, 188, 50, 189}) qe_set_handling(kMainTree, object, 1, window);
  qe_set_handling(kMainTree, 37, 1, running);
  qe_set_handling(kMainTree, 85, 1, window && !running);
  for (int object : {25, 190}) qe_set_handling(kMainTree, object, 1, plain);
  return 0;
}

std::array<bool, 9> window_popup_states(int line) {
  std::array<bool, 9> on{};
  on[kNewWindow] = true;
  if (line < 0) return on;
  const bool window = is_window_line(line);
  const bool running = window && line_has_editor(line);
  on[kEdit] = window || is_pool_line(line) || is_object_line(line);
  on[kDelete] = window;
  on[kRename] = window && !running;
  on[kSkeleton] = window && row_icon_number(line) == 0;
  on[kCloseEditor] = running;
  return on;
}

void window_popup_command(int entry, int line) {
  switch (entry) {
    case kNewWindow: window_new(-1); break;
    case kEdit: window_edit(line); break;
    case kDelete: window_delete(line, kDeleteWindow); break;
    case kRename: window_rename(line); break;
    case kSkeleton: skeleton_generate(); break;
    case kCloseEditor: window_delete(line, kEditorHandBack); break;
    default: break;
  }
}

void window_list_event(const ListEvent& le) {
  const Designer& d = designer();
  if (le.double_click) {
    window_edit(le.source);
    return;
  }
  // Without a waste bin no drop is meant for it.
  if (d.delete_icon >= 0 && le.dest_tree == d.delete_icon) {
    if (is_window_line(le.source)) window_delete(le.source, kDeleteWindow);
    return;
  }
  if (le.dest_task >= 0 && le.dest_rsc >= 0 && le.dest_tree >= 0) {
    offer_window(le.source, le.dest_task);
    return;
  }
  if ((le.button == QE_MOUSE_L || le.button == QE_MOUSE_TOUCH) && le.source >= 0) tree_list_toggle(le.source, -1);
}

void window_copy_request(int code) {
  Designer& d = designer();
  if (d.edited_rsc == -1) return;
  const int source_rsc = (code >> 16) & 0xFF;
  const int source_tree = code & 0xFFFF;
  // Another task's code may name what is not there: no error box for it.
  struct Quiet {
    int before = qe_error_action(QE_ERROR_NOTE, nullptr);
    ~Quiet() { qe_error_action(before, nullptr); }
  } quiet;
  Object o{};
  bool dialog = false;
  {
    CurrentRsc source(source_rsc);
    if (qe_rs_name() != source_rsc || qe_get_obj_desc(source_tree, -1, &o) < 0) return;
    dialog = o.structur == 2;
  }
  CurrentRsc edited(d.edited_rsc);
  const int copy = qe_obj_copy(source_rsc, source_tree, -1, d.edited_rsc, -1, 1);
  if (copy < 0) return;
  if (dialog) {
    int symbol = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
    if (qe_wchar* text = qe_get_dialog_info(source_rsc, source_tree, &symbol, &b1, &b2, &b3, &extra)) {
      qe_set_dialog_text(-1, copy, text);
      qe_free(text);
    }
  }
  tree_list_build(1, -1);
  d.tree_list_stale = true;
  d.rsc_modified = true;
}

void language_variants() {
  Designer& d = designer();
  qe_wchar text[1024] = {};
  int32_t info[25] = {};
  {
    CurrentRsc form(d.form_rsc);
    qe_get_textW(-2, kVariantsText, text, 0);
    qe_get_rsc_info(d.form_rsc, info);
  }
  auto save_and_reopen = [&] {
    rsc_save();
    const std::string name = d.edited_rsc_name;
    rsc_open(name);
  };
  if (d.rsc_modified || d.tree_list_stale) {
    if (qe_dialogW(d.form_rsc, kSaveFirstDialog, text) != QE_OK_BOX) return;
    save_and_reopen();
    if (d.rsc_modified) return;
  }
  if (d.rsc_format != info[13]) {
    if (qe_dialogW(d.form_rsc, kFormatDiffersDialog, text) != QE_OK_BOX) return;
    save_and_reopen();
  }
  language_variants_dialog();
  d.tree_list_stale = false;
  d.rsc_modified = false;
}

void pools_all() { pool_editor(0); }

void pool_editor(int page) {
  Designer& d = designer();
  if (d.edited_rsc < 0) return;
  pools::PoolContext& pc = pools::pool_context();
  pc.resource = d.edited_rsc;
  pc.forms = d.form_rsc;
  pc.designer = true;
  pc.wait = resed_next_event;
  // The dialog's own answer covers only the character classes: every other
  // change comes through this callback.
  static bool changed;
  changed = false;
  pc.changed = [] { changed = true; };
  const int answer = pools::pool_dialog(-1, 0, -1, page, nullptr);
  pc.changed = nullptr;
  if (!changed && answer != 1) return;
  editor_broadcast(kPoolsChanged, -1, -1);
  d.rsc_modified = true;
  d.tree_list_stale = true;
}

bool resed_dispatch(int code, const Qe_event& ev) {
  Designer& d = designer();
  LoopState& ls = loop_state();
  if (code == kKeyEvent) {
    key_event(ev);
    return true;
  }
  if (needs_window(code) && !is_window_line(ls.line)) {
    qe_dialogA(d.form_rsc, kNoWindowDialog, "");
    return true;
  }
  switch (code) {
    case kClose: case kQuit: return !resed_shutdown();
    case kRefresh: tree_list_build(2, -1); break;
    case 4: screen_dialog(); break;
    case 6: language_choose(); break;
    case 8: case 179: pools_all(); break;
    case 14: grid_dialog(); break;
    case 18: case 157: rsc_new(); back_to_first_line(); break;
    case 19: case 158: rsc_open(); back_to_first_line(); break;
    case 20: case 172: rsc_save(); break;
    case 21: rsc_save_as(); break;
    case 24: language_variants(); break;
    case 25: case 190: skeleton_generate(); break;
    case 26: case 181: window_new(-1); break;
    case 29: qe_systemA("VoRovudiz", 1); break;
    case 36: case 188: window_edit(ls.line); break;
    case 37: window_delete(ls.line, kEditorHandBack); break;
    case 50: case 189: window_delete(ls.line, kDeleteWindow); break;
    case kWindowList: {
      if (ev.button == QE_MOUSE_R || (ev.flags & kContextFlag)) {
        window_list_popup(ev);
        break;
      }
      ListEvent le;
      int32_t selected = -1, name = -1, position = -1;
      qe_get_list_event(0, 0, &le.source, &selected, &le.dest_task, &le.dest_rsc, &le.dest_tree, &name, &position);
      le.double_click = ev.doubleclick != 0 && ev.doubleclick != -1;
      le.button = ev.button;
      window_list_event(le);
      break;
    }
    case 75: qe_systemA("QeManual Sarvint9", 1); break;
    case 77: qe_systemA("QeManual QeResEd", 1); break;
    case 85: window_rename(ls.line); break;
    case 193: version_dialog(); break;
    case 238: qe_systemA("QeManual QeResEd -s=7. -i", 1); break;
    case 318:
      // A dialog that changed nothing does not clear an earlier change.
      if (format_replace_dialog()) d.tree_list_stale = d.rsc_modified = true;
      break;
    default:
      if (open_recent_entry(code)) back_to_first_line();
      else if (code >= kPanelFirst && code <= kPanelLast) hmi_panel_command(code, ev);
      else if (code < kCopyRequestBelow) window_copy_request(code);
      break;
  }
  return true;
}

void resed_main_loop() {
  LoopState& ls = loop_state();
  for (;;) {
    Designer& d = designer();
    qe__rs_change(d.form_rsc);
    if (d.tree_list_stale) tree_list_build(2, -1);
    if (!ls.selection_changed) resed_update_buttons(ls.line);
    ls.selection_changed = false;
    const int e = resed_next_event();
    const int position = qe_get_pos(kMainTree, kWindowList);
    if (position != ls.line) {
      resed_update_buttons(position);
      ls.line = position;
      ls.selection_changed = true;
    }
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (e == kTaskMessage) continue;
    if (!resed_dispatch(e, ev)) return;
  }
}

}  // namespace qe::resed
