#include "editors/resed/editor_tasks.h"

#include <cstdio>
#include <fstream>

#include "editors/resed/resed_files.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"
#include "library/objects/object_desc.h"
#include "library/transport/api_area.h"

namespace qe::resed {
namespace {

EditorSlot* slot_of(int tree) {
  for (EditorSlot& s : designer().editors)
    if (s.key == tree) return &s;
  return nullptr;
}

void free_slot(EditorSlot& s) {
  s.task = s.key = -1;
  s.name.clear();
}

// The kind the editor is told: 0 and 4 as the window's structure says, 2 for
// every other structure.
int window_kind(int tree, bool* found) {
  Object o{};
  CurrentRsc edited(designer().edited_rsc);
  *found = qe_get_obj_desc(tree, -1, &o) >= 0;
  return o.structur == 0 || o.structur == 4 ? o.structur : 2;
}

// A started program that neither registered nor still runs (not even as a
// zombie of its starter) never will.
bool process_gone(int32_t pid) {
  if (pid <= 0) return true;
  if (qe_is_task(pid) != -1) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x100 ? static_cast<char>(c) : '?';
  return out;
}

// The synchronisation answer to every window editor on the display, ours or
// another designer's.
void sync_all_editors() {
  const task_entry* t = qe_get_task_table();
  for (int i = 1; t && i < qe_get_max_tasks(); ++i) {
    if (t[i].pid == -1 || t[i].pid == 0) continue;
    if (std::u16string(reinterpret_cast<const char16_t*>(t[i].name)) == u"QeTreeEd")
      qe_send_event(t[i].pid, kEditorSync);
  }
}

}  // namespace

std::string editor_command(int tree, int object, int kind) {
  const Designer& d = designer();
  char head[400];
  if (object == -1)
    std::snprintf(head, sizeof head, "QeTreeEd -pfad=%ld -b=%ld -d=%ld -typ=%ld -p=%ld -l=%ld -x=%ld -y=%ld",
                  long(d.edited_rsc), long(tree), long(d.delete_icon), long(kind), long(qe_getpid()),
                  long(d.rsc_language), d.screen_width, d.screen_height);
  else
    std::snprintf(head, sizeof head, "QeTreeEd -pfad=%ld -b=%ld -o=%ld -d=%ld -typ=%ld -p=%ld -l=%ld -x=%ld -y=%ld",
                  long(d.edited_rsc), long(tree), long(object), long(d.delete_icon), long(kind), long(qe_getpid()),
                  long(d.rsc_language), d.screen_width, d.screen_height);
  // Built whole: long project paths must not be cut off.
  std::string line = head;
  if (d.hmi_mode && (object != -1 || d.hmi_model)) {
    line += d.hmi_xml_path.empty() ? " -hmi" : " -hmi=\"" + d.hmi_xml_path + "\"";
    line += " -xml=\"" + narrow(d.hmi_work_xml) + "\"";
  }
  return line;
}

int editor_start(int tree, int object, const std::string& name) {
  Designer& d = designer();
  if (d.edited_rsc < 0) return 0;
  bool found = false;
  const int kind = window_kind(tree, &found);
  if (!found) return 0;
  if (resed_close_editor(tree)) return 0;
  d.tree_list_stale = false;
  EditorSlot* slot = slot_of(-1);
  if (!slot) {
    qe_dialogA(d.form_rsc, kNoFreeSlotDialog, "");
    return 0;
  }
  slot->key = tree;
  {
    CurrentRsc keep(qe_rs_name());
    qe_flush();
    tree_list_build(2, -1);
    qe_flush();
  }
  const std::string command = editor_command(tree, object, kind);
  if (object == -1) {
    const int pid = qe_systemA(command.c_str(), 1);
    if (process_gone(pid)) {
      // The window stays editable: the slot is not kept for a program that
      // never ran.
      free_slot(*slot);
      tree_list_build(2, -1);
      return 0;
    }
    slot->task = pid;
    slot->name = name;
    return 1;
  }
  slot->task = qe_systemA(command.c_str(), 0);
  slot->name = name;
  editor_task_release(tree);
  tree_list_build(2, kFullRebuild);
  free_slot(*slot);
  d.rsc_modified = true;
  return 1;
}

int resed_close_editor(int tree) {
  EditorSlot* slot = slot_of(tree);
  if (!slot) return 0;
  if (slot->task > 0 && qe_send_task_event(slot->task, kEditorToFront) == -1) {
    free_slot(*slot);
    tree_list_build(2, -1);
  }
  return 1;
}

int editor_is_open(const std::u16string& name) {
  for (const EditorSlot& s : designer().editors) {
    if (s.key == -1 || s.task == -1 || s.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i) same = name[i] == static_cast<unsigned char>(s.name[i]);
    if (same) return 1;
  }
  return 0;
}

void editor_broadcast(int code, int value1, int value2) {
  for (const EditorSlot& s : designer().editors) {
    if (s.key == -1 || s.task == -1) continue;
    qe_send_task_event(s.task, code);
    if (value1 != -1) qe_send_task_event(s.task, value1);
    if (value2 != -1) qe_send_task_event(s.task, value2);
  }
}

int task_message_code(const Qe_event& event) {
  const int v = event.object;
  if (v == kEditorSync || (v >= kEditorToFront && v <= kEditorToFront + 999)) return -1;
  if (v == -8) return -8;
  if (event.from == -1) return v;
  return -57;
}

int resed_task_event_proc(Qe_event* event, intptr_t, void*, int32_t) {
  if (!event) return -1;
  const int v = event->object;
  CurrentRsc form(designer().form_rsc);
  if (v == kEditorSync) {
    const int active = qe_get_active_switch(kMainTree, 0);
    if (active >= 0) qe_set_switch(kMainTree, active, 0);
    sync_all_editors();
  } else if (v >= kEditorToFront && v <= kEditorToFront + 999 && v != kEditorToFront && v != kEditorHandBack) {
    sync_all_editors();
  }
  return task_message_code(*event);
}

}  // namespace qe::resed
