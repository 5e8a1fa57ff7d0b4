#include "editors/treeed/treeed_loop.h"
#include "editors/shared/hmi/hmi_editor.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/bitmap_dialog.h"
#include "editors/treeed/dialogs/box_dialog.h"
#include "editors/treeed/dialogs/button_dialog.h"
#include "editors/treeed/dialogs/gbox_dialog.h"
#include "editors/treeed/dialogs/icon_dialog.h"
#include "editors/treeed/dialogs/etext_dialog.h"
#include "editors/treeed/dialogs/line_dialog.h"
#include "editors/treeed/dialogs/slider_dialog.h"
#include "editors/treeed/dialogs/spin_dialog.h"
#include "editors/treeed/dialogs/list_dialog.h"
#include "editors/treeed/dialogs/menu_dialog.h"
#include "editors/treeed/dialogs/switch_box_dialog.h"
#include "editors/treeed/dialogs/text_dialog.h"
#include "editors/treeed/dialogs/window_dialog.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/formatted_texts.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/treeed_canvas.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_menu.h"
#include "editors/treeed/treeed_wait.h"
#include "editors/treeed/treeed_workarea.h"
#include "editors/treeed/treeed_edit.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_merge.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

constexpr int kEtext = 3, kMainMenu = 15, kRegister = 35;
constexpr int kRightButton = 0x8000FC, kMiddleButton = 0x8000FD;
constexpr int kCloseQuestion = 15;
constexpr int kAltF4 = 0x410004;
constexpr int kCtrlU = 21, kCtrlZ = 26;
constexpr int kShiftDelete = 0x4007F, kCtrlInsert = 0x2001C, kShiftInsert = 0x4001C, kDelete = 127;

int on_designer_event(Qe_event* ev, intptr_t value, void*, int32_t) {
  Editor& ed = editor();
  switch (ev->object) {
    case 30000: qe_raise_task(-1); break;
    case 30003: refresh_validity_classes(); break;
    case 30004: case 30005: case 30006: ed.grid = static_cast<int32_t>(value); break;
    case 30007: {
      int w = qe_event();
      int h = qe_event();
      if (w != -1 && h != -1) ed.panel_width = w, ed.panel_height = h;
      break;
    }
    default: return 1;
  }
  return 0;
}

}  // namespace

// 0: go on editing; else the end code.
int close_procedure(Editor& ed) {
  if (ed.opt.single_object()) return keep_window(ed);
  if (!ed.changed) return discard_window(ed);
  char name[256] = {};
  qe_get_name(ed.tree, -1, name);
  std::vector<qe_wchar> wide(sizeof name, 0);
  mb_to_unicode(name, wide.data());
  // Also a close no request asked for (a stray right click) asks this.
  FormattedTexts named;
  int answer = qe_dialogW(ed.editor_forms, kCloseQuestion, wide.data());
  if (answer == QE_NO_BOX) return discard_window(ed);
  if (answer == QE_YES_BOX) return keep_window(ed);
  return 0;
}

namespace {

using Dialog = int (*)(int tree, int object);

int window_dialog_of(int tree, int) { return window_properties_dialog(tree); }

// Indexed by dialog_case(); the last case opens nothing.
constexpr Dialog kDialogs[15] = {
    box_properties_dialog, treeed_text_dialog, button_properties_dialog, treeed_etext_dialog,
    treeed_list_dialog, treeed_menu_dialog, treeed_menu_dialog, treeed_icon_dialog,
    gbox_properties_dialog, treeed_switch_box_dialog, line_properties_dialog, treeed_slider_dialog,
    treeed_bitmap_dialog, treeed_spin_dialog, nullptr};

// The property dialog of an object; true when it changed the window.
bool object_dialog(Editor& ed, int object) {
  Object o{};
  if (qe_get_obj_desc(ed.tree, object, &o) < 0) return false;
  int c = dialog_case(o.typ, ed.opt.single_object());
  if (!kDialogs[c]) return false;
  int r = kDialogs[c](ed.tree, object);
  if ((c == 7 || c == 12) && r == 1 && !ed.opt.single_object()) qe_diff_draw(ed.tree);
  return r != 0;
}

// What every dialog leaves behind: the help page reset, a change reported.
void after_dialog(Editor& ed, bool changed) {
  dialog_controls().caption_type = dialog_controls().caption_tree = -1;
  add_api_page(0, 0, 0);
  if (!changed) return;
  ed.changed = true;
  treeed_report_change();
}

}  // namespace

int property_dialog(Editor& ed, int object) {
  treeed_sync_resed();
  after_dialog(ed, object_dialog(ed, object));
  return ed.opt.single_object() ? close_procedure(ed) : 0;
}

int window_dialog(Editor& ed) {
  int r = window_properties_dialog(ed.tree);
  after_dialog(ed, r != 0);
  return r;
}

namespace {

bool run_double_click(Editor& ed, const Qe_event& ev, int code) {
  Dialog dialog = nullptr;
  if (code >= 0 && ev.dest_name == -1) {
    property_dialog(ed, code);
    return true;
  }
  if (code <= -2 && code >= -6) dialog = button_properties_dialog;
  else if (code == -21 || code == -20 || code == -17) dialog = window_dialog_of;
  if (!dialog) return false;
  after_dialog(ed, dialog(ed.tree, code) != 0);
  return true;
}

// Ctrl+X, Ctrl+C and Ctrl+V act as Shift+Delete, Ctrl+Insert and Shift+Insert.
int edit_key(int key) {
  switch (key) {
    case 24: return kShiftDelete;
    case 3: return kCtrlInsert;
    case 22: return kShiftInsert;
    default: return key;
  }
}

}  // namespace

// Key commands work on the marked group, else on this object.
int touched_object(const Editor& ed) {
  // The server answers the window's resource in the third value and its
  // tree in the fourth.
  int pid = -1, rsc = -1, tree = -1, object = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &object, nullptr) == 0) return -1;
  return pid == qe_getpid() && tree == ed.tree && object > 0 ? object : -1;
}

namespace {

// True when the key was an edit command.
bool run_edit_key(Editor& ed, const Qe_event& ev, int code) {
  int key = edit_key(ev.button);
  if (key != kShiftInsert && key != kCtrlInsert && key != kShiftDelete && key != kDelete) return false;
  int object = code == -22 ? -22 : touched_object(ed);
  switch (key) {
    case kShiftInsert:
      if (code == -22) unmark_objects(ed.tree);
      paste_objects(ed, ev.mouse_x, ev.mouse_y, object);
      break;
    case kCtrlInsert: copy_objects(ed, object); break;
    case kShiftDelete: cut_objects(ed, object); break;
    // Delete takes what is marked only: the pointer may rest anywhere.
    default: delete_objects(ed, code == -22 ? -22 : -1); break;
  }
  return true;
}

bool is_close_request(const Qe_event& ev, int code) {
  bool close = code == -8 || code == -7 || (code == QE_KEY && ev.button == kAltF4);
  // Without a delete icon (-1) no drop can name it.
  int icon = editor().opt.delete_icon;
  bool on_icon = icon != -1 && ev.dest_name == icon;
  return close && !on_icon && ev.dest_id == -1 && ev.dest_tree == -1;
}

void close_form(Editor& ed) {
  if (ed.form > 0) qe_form_redraw(ed.form);
  ed.form = 0;
}

bool object_event(int code) { return code >= -99 && code != -1; }

bool on_delete_icon(const Editor& ed, const Qe_event& ev) {
  return ed.opt.delete_icon != -1 && ev.dest_name == ed.opt.delete_icon;
}

// A drop: another editor's content to take in (-24), a menu moved along the
// menu line, or objects for another editor's window.
bool run_drop(Editor& ed, const Qe_event& ev, int code) {
  if (code == -24) {
    take_undo_snapshot(ed.tree, kUndoWindow, false);
    int target = ev.dest_name == -1 ? touched_object(ed) : ev.dest_name;
    set_receiving(true);
    copy_to_editor_task(0, -1, qe_getpid(), ed.work, ed.tree, target, 0, 0, 0, 0);
    set_receiving(false);
    qe__rs_change(ed.work);
    return true;
  }
  if (!object_event(code) || ev.dest_tree == -1 || on_delete_icon(ed, ev)) return false;
  if (ev.dest_id == qe_getpid()) {
    Object o{};
    if (code >= 0 && qe_get_obj_desc(ed.tree, code, &o) >= 0 && o.typ == kMainMenu && ev.dest_name >= 0) {
      take_undo_snapshot(ed.tree, kUndoMenu, false);
      move_menu_entry(ed.tree, code, ev.dest_name);
      ed.changed = true;
    }
    return true;
  }
  if (ev.dest_id == -1) return false;
  copy_to_editor_task(ed.tree, code, ev.dest_id, ev.dest_rsc, ev.dest_tree, ev.dest_name, ev.cursor_x1,
                      ev.cursor_y1, ev.cursor_x2, ev.cursor_y2);
  qe__rs_change(ed.work);
  return true;
}

// Dropped on the designer's delete icon (or Delete on an element): the
// object, the marked group or a window element goes.
bool run_delete_drop(Editor& ed, const Qe_event& ev, int code) {
  if (!object_event(code) || ev.doubleclick != 0) return false;
  if (!on_delete_icon(ed, ev) && ev.button != kDelete) return false;
  ed.changed = true;
  if (code == -21) {
    take_undo_snapshot(ed.tree, kUndoWindow, false);
    qe_set_captionW(ed.tree, -1, nullptr);
    qe_diff_draw(ed.tree);
  } else if (code >= 0 || (code >= -7 && code <= -2)) {
    delete_objects(ed, code);
  } else if (code == -22) {
    take_undo_snapshot(ed.tree, kUndoMarked, false);
    delete_marked_objects(ed.tree);
    treeed_report_change();
    unmark_objects(ed.tree);
  } else if (code >= -19 && code <= -8) {
    take_undo_snapshot(ed.tree, kUndoWindow, false);
    qe_set_elements(ed.tree, -1, element_of_event(code), 0);
    qe_diff_draw(ed.tree);
  }
  return true;
}

bool no_destination(const Qe_event& ev) {
  return ev.dest_id == -1 && ev.dest_rsc == -1 && ev.dest_tree == -1 && ev.dest_name == -1;
}

// One event of the main loop; 0 goes on editing, else the end code.
int run_rules(Editor& ed, const Qe_event& ev, int code);

int run_event(Editor& ed, const Qe_event& ev, int code) {
  if (ev.button == kMiddleButton && code == -22) unmark_objects(ed.tree);
  qe__rs_change(ed.work);
  if ((code == QE_KEY || code == -22) && run_edit_key(ed, ev, code)) return 0;
  int end_code = run_rules(ed, ev, code);
  // A marked group's event leaves nothing marked behind.
  if (code == -22 && ed.form != 0) unmark_objects(ed.tree);
  return end_code;
}

// Rules after the edit keys: closing, the menu, undo, clicks, drops.
int run_rules(Editor& ed, const Qe_event& ev, int code) {
  bool right = ev.button == kRightButton || (ev.flags & 0x1000);
  if (is_close_request(ev, code) || code == 30002) {
    qe_raise_task(-1);
    return close_procedure(ed);
  }
  if (code == 30001) {
    ed.close_reported = true;
    return QE_NO_BOX;
  }
  if (code == -37) return context_menu(ed, ev);
  if (code == QE_KEY && (ev.button == kCtrlU || ev.button == kCtrlZ)) {
    undo_last_change();
    return 0;
  }
  if (ev.doubleclick == 0 && object_event(code) && code != -22 && no_destination(ev)) {
    Object o{};
    // A register's page was switched: that is kept with the window.
    if (code >= 0 && qe_get_obj_desc(ed.tree, code, &o) >= 0 && o.typ == kRegister) {
      ed.changed = true;
      treeed_report_change();
    }
    return 0;
  }
  if (ev.doubleclick == 1 && run_double_click(ed, ev, code)) return 0;
  if (ev.doubleclick == 0 && !no_destination(ev) && run_drop(ed, ev, code)) return 0;
  if (run_delete_drop(ed, ev, code)) return 0;
  return right ? close_procedure(ed) : 0;
}

}  // namespace

void register_callbacks(Editor& ed) {
  const struct { int code; intptr_t value; } link[] = {
      {30007, 0}, {30000, 0}, {30003, 0}, {30004, 1}, {30005, 4}, {30006, 8}};
  // The designer's task events name no resource of ours: any resource and
  // tree (-1 would mean the current resource).
  constexpr int kAny = 255;
  for (auto [code, value] : link) qe_define_callback(1, kAny, kAny, code, on_designer_event, value, nullptr, 0);
  for (int code : {-47, -10, -48})
    qe_define_callback(1, -1, ed.tree, code, treeed_canvas_callback, code, nullptr, 0);
  qe_define_callback(1, -1, -1, -79, treeed_language_refresh, 0, nullptr, 0);
}

int keep_window(Editor& ed) {
  qe__rs_change(ed.work);
  unmark_objects(ed.tree);
  qe_set_attr(ed.tree, -1, 0x2002000, 1);
  if (ed.saved.attr_200) qe_set_attr(ed.tree, -1, 0x200, 1);
  if (ed.saved.attr_2) qe_set_attr(ed.tree, -1, 0x2, 1);
  qe_set_handling(ed.tree, -1, 0x40000, ed.saved.handle_40000);
  qe_set_handling(ed.tree, -1, 0x200, ed.saved.handle_200);
  qe_set_elements(ed.tree, -1, 0x10, ed.saved.elements_10);
  qe_set_attr(ed.tree, -1, 0x2000000, 0);
  close_form(ed);
  // The window is stored relative to the monitor it was shown on.
  Object w{};
  int32_t ox = 0, oy = 0;
  if (qe_get_obj_desc(ed.tree, -1, &w) >= 0 && work_area_origin(w, &ox, &oy) > 0 && (ox || oy)) {
    w.x -= ox, w.y -= oy;
    qe_set_obj_desc(ed.tree, -1, &w);
  }
  for (Object o : objects_of(ed.tree)) {
    if (o.typ == kEtext && o.design != 12) o.design = 12, qe_set_obj_desc(ed.tree, o.name, &o);
  }
  qe_set_event_mode(ed.tree, 0);
  qe_set_attr(ed.tree, -1, 0x2000, 0);
  ed.edit_mode = 0;
  return QE_YES_BOX;
}

int discard_window(Editor& ed) {
  qe__rs_change(ed.work);
  qe_set_event_mode(ed.tree, 0);
  ed.edit_mode = 0;
  close_form(ed);
  qe_set_attr(ed.tree, -1, 0x2000, 0);
  if (ed.tree >= 0 && ed.backup >= 0) {
    qe_obj_delete(ed.tree, -1);
    qe_obj_copy(ed.backup, ed.tree, -1, ed.work, -1, 9);
  }
  qe_set_event_mode(ed.tree, 0);
  return QE_NO_BOX;
}

void main_loop(Editor& ed) {
  int end_code = 0;
  if (ed.opt.single_object()) {
    treeed_sync_resed();
    after_dialog(ed, object_dialog(ed, ed.opt.object));
    end_of_run(ed, keep_window(ed));
  }
  while (ed.form != 0 && end_code == 0) {
    int code = treeed_wait_event();
    if (code == -1 || code == -32 || code == -33 || code == -34 || code == -70) continue;
    const Qe_event ev = treeed_event_record();
    end_code = run_event(ed, ev, code);
  }
  end_of_run(ed, end_code ? end_code : QE_YES_BOX);
}

void end_of_run(Editor& ed, int end_code) {
  if (ed.form != 0 && !ed.opt.single_object()) {
    qe_set_attr(ed.tree, -1, 0x2000, 1);
    close_form(ed);
    qe_set_attr(ed.tree, -1, 0x2000, 0);
  }
  treeed_sync_resed();
  int report = ed.tree + (end_code == QE_NO_BOX ? 10000 : 20000);
  if (end_code != QE_NO_BOX && (ed.changed || ed.hmi_changed) && ed.project)
    merge_into_project_file(ed.project, ed.tree);
  if (!ed.opt.single_object() && !ed.close_reported && qe_is_task(ed.opt.designer) != -1)
    qe_send_task_event(ed.opt.designer, report);
  qe_rs_free(ed.work);
  qe_rs_free(ed.designer_forms);
  qe_rs_free(ed.editor_forms);
  qe_rs_free(ed.designer_clipboard);
  if (ed.backup >= 0) qe_rs_free(ed.backup);
  if (ed.object_clipboard >= 0) qe_rs_free(ed.object_clipboard);
  hmied::hmi_editor().project = nullptr;
  if (ed.project) XML_FreeStruct(ed.project);
  qe_deinit_appl();
  std::exit(1);
}

void end_unkept(Editor& ed, const char* message) {
  qe_dialogboxA(message, 0x800B, 9, -1, -1);
  ed.close_reported = false;
  end_of_run(ed, QE_NO_BOX);
}

}  // namespace qe::treeed
