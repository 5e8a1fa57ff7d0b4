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
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"

extern char** environ;

using namespace qe::test;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kButton = 2;
constexpr int kSafetyMs = 60000;  // a net only: every step waits for the one before

pid_t start_editor(const std::vector<std::string>& args) {
  std::vector<std::string> words{"QeTreeEd"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string exe = std::string(QE_BINARY_DIR) + "/bin/QeTreeEd";
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void send_event(pid_t to, int code) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = code, ev.flags = 0, ev.doubleclick = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(to, &ev);
}

void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  run_output(argv);
}

// What lies under the pointer at (x, y): the window's task and the object.
struct Touched {
  int pid = -1, tree = -1, object = -1;
};
Touched touched_at(int x, int y) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, rsc = -1, tree = -1, object = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &object, nullptr) == 0) return {};
  return {pid, tree, object};
}

bool on_object(pid_t editor, int tree, int object, int x, int y) {
  Touched t = touched_at(x, y);
  return t.pid == editor && t.tree == tree && t.object == object;
}

struct Spot {
  int x = -1, y = -1;
};

// The screen position of the object's upper left corner, found with the
// pointer: the editor's window by a coarse sweep, the object inside it by a
// finer one, then its edges.
Spot find_object(pid_t editor, int tree, int object) {
  Spot window;
  for (int y = 0; y < 768 && window.x < 0; y += 20)
    for (int x = 0; x < 1024 && window.x < 0; x += 20)
      if (touched_at(x, y).pid == editor) window = {x, y};
  if (window.x < 0) return {};
  for (int y = std::max(0, window.y - 20); y < window.y + 240; y += 5)
    for (int x = std::max(0, window.x - 20); x < window.x + 320; x += 5) {
      if (!on_object(editor, tree, object, x, y)) continue;
      Spot s{x, y};
      while (s.x > 0 && on_object(editor, tree, object, s.x - 1, y)) --s.x;
      while (s.y > 0 && on_object(editor, tree, object, s.x, s.y - 1)) --s.y;
      return s;
    }
  return {};
}

// A left-button drag in small steps.
void drag(int x0, int y0, int x1, int y1) {
  std::vector<std::string> steps{"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1", "sleep", "0.2"};
  for (int k = 1; k <= 4; ++k)
    steps.insert(steps.end(), {"mousemove", std::to_string(x0 + (x1 - x0) * k / 4),
                               std::to_string(y0 + (y1 - y0) * k / 4), "sleep", "0.1"});
  steps.insert(steps.end(), {"sleep", "0.2", "mouseup", "1"});
  xdotool(steps);
}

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

void press(const KeyStep& k) {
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
      // A paste waits for its drop: Return drops it where it shows, asked
      // again until the paste is in.
      if (!ended && pasting && ++idle % 20 == 0) xdotool({"key", "Return"});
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
        xdotool({"mousemove", std::to_string(s.x + 20), std::to_string(s.y + 10)});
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
  Xvfb xvfb;
  if (!xvfb.ok()) return {-1, -1, -1};
  const std::string display = "treeedx" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SARVINT9", QE_BINARY_DIR, 1);
  TempDir dir;
  pid_t child = spawn_child("x_designer", {dir.path(), script});
  EXPECT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 120000)), 0);
  auto bytes = read_file(dir.file("result"));
  Outcome o;
  std::sscanf(std::string(bytes.begin(), bytes.end()).c_str(), "%d %d %d", &o.value, &o.changes, &o.report);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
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
