// The editor's modules run in a driver process on a display in memory: the
// driver's start, the editor's state over a work resource (and the editor's
// own forms for the dialogs), events queued to the driver's own task, and
// the run of one driver from the test.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/support/child.h"

// A driver returns the code of the step that went wrong.
#define CHECK_OR(cond, code) \
  do {                        \
    if (!(cond)) return code; \
  } while (0)

namespace qe::treeed::test {

// Registers the driver as a client named `name`.
inline bool start_driver(const char* name) {
  static std::string held;
  held = name;
  char* own[] = {held.data(), nullptr};
  return qe_init_appl(1, own) >= 1;
}

// A new work resource with one window, as the editor holds it.
inline bool open_work(const char* work_name) {
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.work = qe_rs_creatA(work_name);
  ed.tree = ed.work >= 0 ? qe_obj_insert(-1, 13, 0, -1, 0, -1, -1) : -1;
  return ed.tree >= 0;
}

// The work window with the editor's and the designer's forms loaded, as the
// dialogs need them.
inline bool open_editor(const char* work_name) {
  Editor& ed = editor();
  ed.editor_forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeTreeEd");
  ed.designer_forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
  if (ed.editor_forms < 0 || ed.designer_forms < 0) return false;
  qe__rs_change(ed.editor_forms);
  qe_get_textW(QE_TEXT_POOL, 97, ed.default_word, 0);
  if (!open_work(work_name)) return false;
  load_control_templates();
  return true;
}

inline Object desc(int tree, int object) {
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

// An object of the work window.
inline Object get(int object) {
  qe__rs_change(editor().work);
  return desc(editor().tree, object);
}

inline void put(int object, const Object& o) {
  qe__rs_change(editor().work);
  qe_set_obj_desc(editor().tree, object, &o);
}

inline int insert(int type, int number) {
  qe__rs_change(editor().work);
  return qe_obj_insert(editor().tree, type, 0, number, 0, -1, -1);
}

// Events for the driver itself, read in this order by the next modal loop.
inline void queue(std::initializer_list<int> codes) {
  for (int c : codes) qe_send_task_event(qe_getpid(), c);
}

// Runs the driver child on a display in memory of its own; its exit code.
inline int run_on_memory_display(const std::string& driver, const std::vector<std::string>& args = {}) {
  static int serial = 0;
  const std::string display = "treeed" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  const pid_t child = qe::test::spawn_child(driver, args);
  const int code = child > 0 ? qe::test::exit_code(qe::test::wait_child(child, 120000)) : -1;
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
  return code;
}

}  // namespace qe::treeed::test
