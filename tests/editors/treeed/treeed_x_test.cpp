// The window editor on a real screen: an Xvfb of the test's own, the server
// on it, this test's child as the designer QeResEd and QeTreeEd started by
// it; the pointer comes from xdotool (XTEST).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"

using namespace qe::test;
using namespace qe::treeed::test;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kButton = 2;
constexpr int kSafetyMs = 180000;  // a net only: every step waits for the one before

void empty_clipboard(int clipboard) {
  qe__rs_change(clipboard);
  int mode = qe_error_action(QE_ERROR_NOTE, nullptr);
  qe_obj_delete(0, -1);
  qe_error_action(mode, nullptr);
}

int count_objects(int rsc, int tree) {
  qe__rs_change(rsc);
  int mode = qe_error_action(QE_ERROR_NOTE, nullptr);
  int n = 0;
  qe::Object o{};
  for (int at = -1; qe_get_next_obj(tree, at, &o) == 1; at = o.name) ++n;
  qe_error_action(mode, nullptr);
  return n;
}

// The key steps: each key, pressed with the pointer on the object, and what
// the designer then sees in its resource and the clipboard. `before` is a
// key that must change nothing.
struct KeyStep {
  const char* before;
  const char* key;
  int window_objects, clipboard_objects;  // -1: not looked at
  bool clear_clipboard;
};
constexpr KeyStep kKeySteps[] = {
    {nullptr, "ctrl+c", 2, 1, true},       // the object under the pointer is copied
    {nullptr, "ctrl+Insert", 2, 1, true},  // alike
    {nullptr, "ctrl+v", 3, -1, false},     // pasted, and marked
    {nullptr, "ctrl+x", 2, 1, false},      // the marked copy is cut ...
    {nullptr, "ctrl+z", 3, -1, false},     // ... and comes back unmarked
    {"Delete", "ctrl+c", 3, 1, true},      // Delete with nothing marked deletes nothing
};

// Where the keys are pressed: on the object (a paste's drop moves the pointer).
int g_key_x = -1, g_key_y = -1;

void press(const KeyStep& k) {
  xdotool({"mousemove", std::to_string(g_key_x), std::to_string(g_key_y)});
  if (k.before) xdotool({"key", k.before});
  xdotool({"key", k.key});
}

// argv: result folder, "drag", "keys" or "menu". Writes "<x after the move,
// the key steps that held, or the synchronisations> <changes> <report>".
QE_CHILD(x_designer) {
  const bool keys = std::string(argv[1]) == "keys", menu = std::string(argv[1]) == "menu";
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int rsc = qe_rs_creat_sharedA("designer_panel");
  const int tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  // Object 0 first: the server names 0 also when the pointer hits no object.
  const int corner = qe_obj_insert(tree, kText, 0, -1, 0, -1, -1);
  const int text = qe_obj_insert(tree, kButton, 0, -1, 0, -1, -1);
  qe::Object w{}, t{}, c{};
  if (qe_get_obj_desc(tree, corner, &c) < 0) return 41;
  c.x = 280, c.y = -190, c.width = 10, c.height = 10;
  qe_set_obj_desc(tree, corner, &c);
  if (qe_get_obj_desc(tree, -1, &w) < 0 || qe_get_obj_desc(tree, text, &t) < 0) return 41;
  w.x = 100, w.y = 100, w.width = 300, w.height = 200, w.structur = 0;
  qe_set_obj_desc(tree, -1, &w);
  t.x = 40, t.y = -60, t.width = 60, t.height = 30, t.handle |= 0x9;
  qe_set_obj_desc(tree, text, &t);
  qe_rs_creat_sharedA("gui_clipboard");
  const int clipboard = qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  const pid_t editor = start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                     "-typ=0", "-p=" + std::to_string(qe_getpid()), "-l=0"});
  if (editor <= 0) return 42;

  int changes = 0, report = -1, moved_x = -9999, status = 0, step = 0;
  bool ended = false, dragged = false, menu_open = false, pasting = false;
  int syncs = 0, idle = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      // The menu's last entry closes; asked again until the menu is up.
      if (!ended && menu_open && ++idle % 20 == 0) xdotool({"key", "Up", "Return"});
      // A paste waits for its drop: the editor puts the pointer on the
      // placement window just before it lets the user carry it; one Return
      // then drops it where it shows (a second would reach the canvas).
      if (!ended && pasting && pointer_moved_from(g_key_x, g_key_y)) {
        xdotool({"key", "Return"});
        pasting = false;
      }
      if (!ended) usleep(5000);
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      ++syncs;
      // The synchronisation after the right click comes before the menu.
      if (menu && dragged) menu_open = true;
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object == 30000 && !dragged) {
      dragged = true;
      qe_send_task_event(editor, 30006);  // grid 8
      Spot s = find_object(editor, tree, text);
      if (s.x < 0) break;
      if (menu) {
        xdotool({"mousemove", std::to_string(s.x + 150), std::to_string(s.y + 100), "click", "3"});
      } else if (keys) {
        g_key_x = s.x + 20, g_key_y = s.y + 10;
        empty_clipboard(clipboard);
        press(kKeySteps[0]);
      } else {
        // From x 40 to x 13: the grid of 8 puts it at 16.
        drag(s.x + 5, s.y + 5, s.x + 5 - 27, s.y + 5);
      }
    } else if (code == 9999 && keys) {
      ++changes;
      const KeyStep& k = kKeySteps[step];
      // A cut reports its copy first: the step holds once all is seen.
      if (count_objects(rsc, tree) != k.window_objects) continue;
      if (k.clipboard_objects != -1 && count_objects(clipboard, 0) != k.clipboard_objects) continue;
      pasting = false;
      if (++step < int(std::size(kKeySteps))) {
        if (kKeySteps[step].clear_clipboard) empty_clipboard(clipboard);
        press(kKeySteps[step]);
        pasting = std::string(kKeySteps[step].key) == "ctrl+v";
      } else {
        send_event(editor, -8);
        send_event(editor, QE_NO_BOX);  // the close question: discard
      }
    } else if (code == 9999 && ++changes == 1) {
      qe::Object now{};
      qe__rs_change(rsc);
      qe_get_obj_desc(tree, text, &now);
      moved_x = now.x;
      send_event(editor, -8);
      send_event(editor, QE_YES_BOX);  // the close question: keep
    } else if (code >= 10000 && code < 30000) {
      report = code - tree;
    }
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
  for (int code; (code = qe_check_event()) != -1;)
    if (code >= 10000 && code < 30000) report = code - tree;
  const int value = keys ? step : menu ? syncs : moved_x;
  write_file(std::string(argv[0]) + "/result",
             std::to_string(value) + " " + std::to_string(changes) + " " + std::to_string(report));
  qe_deinit_appl();
  return 0;
}

struct Outcome {
  int value = 0, changes = 0, report = 0;
};

Outcome run_designer(const char* script) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = run_on_xvfb("treeedx", "x_designer", {dir.path(), script}, 240000, &no_xvfb);
  if (no_xvfb) return {-1, -1, -1};
  EXPECT_EQ(code, 0);
  auto bytes = read_file(dir.file("result"));
  Outcome o;
  std::sscanf(std::string(bytes.begin(), bytes.end()).c_str(), "%d %d %d", &o.value, &o.changes, &o.report);
  return o;
}

TEST(TreeEdX, AnObjectDraggedOnTheCanvasSnapsToTheGridAndIsKept) {
  Outcome o = run_designer("drag");
  if (o.report == -1 && o.value == -1) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(o.value, 16);
  EXPECT_GE(o.changes, 1);
  EXPECT_EQ(o.report, 20000);
}

TEST(TreeEdX, TheContextMenuFollowsASynchronisationAndItsLastEntryCloses) {
  Outcome o = run_designer("menu");
  if (o.report == -1 && o.value == -1) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(o.value, 3);  // at the start, before the menu, at the end
  EXPECT_EQ(o.report, 10000);
}

TEST(TreeEdX, EditKeysWorkOnTheObjectUnderThePointerOrTheMarkedOnes) {
  Outcome o = run_designer("keys");
  if (o.report == -1 && o.value == -1) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(o.value, int(std::size(kKeySteps)));
  EXPECT_EQ(o.report, 10000);
}

}  // namespace
