// The test as the designer of a real window editor on an Xvfb of its own:
// the editor started with the designer's resource, events sent to it, and
// the pointer moved, clicked and read back through xdotool (XTEST) and the
// server's idea of what lies under it.
#pragma once
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/core/heap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace qe::treeed::test {

inline pid_t start_editor(const std::vector<std::string>& args) {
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

inline void send_event(pid_t to, int code) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = code, ev.flags = 0, ev.doubleclick = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(to, &ev);
}

inline void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  qe::test::run_output(argv);
}

// What lies under the pointer at (x, y): the window's task and the object.
struct Touched {
  int pid = -1, tree = -1, object = -1;
};
inline Touched touched_at(int x, int y) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, rsc = -1, tree = -1, object = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &object, nullptr) == 0) return {};
  return {pid, tree, object};
}

inline bool on_object(pid_t editor, int tree, int object, int x, int y) {
  Touched t = touched_at(x, y);
  return t.pid == editor && t.tree == tree && t.object == object;
}

struct Spot {
  int x = -1, y = -1;
};

// The upper left corner of the object around (x, y), walking its edges.
inline Spot corner_from(pid_t editor, int tree, int object, int x, int y) {
  Spot s{x, y};
  while (s.x > 0 && on_object(editor, tree, object, s.x - 1, y)) --s.x;
  while (s.y > 0 && on_object(editor, tree, object, s.x, s.y - 1)) --s.y;
  return s;
}

// The screen position of the object's upper left corner, found with the
// pointer: the editor's window by a coarse sweep, the object inside it by a
// finer one, then its edges.
inline Spot find_object(pid_t editor, int tree, int object) {
  Spot window;
  for (int y = 0; y < 768 && window.x < 0; y += 20)
    for (int x = 0; x < 1024 && window.x < 0; x += 20)
      if (touched_at(x, y).pid == editor) window = {x, y};
  if (window.x < 0) return {};
  for (int y = std::max(0, window.y - 20); y < window.y + 240; y += 5)
    for (int x = std::max(0, window.x - 20); x < window.x + 320; x += 5)
      if (on_object(editor, tree, object, x, y)) return corner_from(editor, tree, object, x, y);
  return {};
}

// A rectangle on the screen, y from the top.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A window of the server's stack: its tree, resource and handle.
struct ShownWindow {
  int tree = -1, rsc = -1, handle = -1;
};

// The window of `task` showing `tree`, asked of the server's window stack.
inline ShownWindow shown_window(pid_t task, int tree) {
  const int index = qe_is_task(task);
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  ShownWindow found;
  for (int i = 0; stack && i < count && found.tree < 0; ++i)
    if (stack[i].word[5] == tree && stack[i].word[8] == index) found = {tree, stack[i].word[9], stack[i].word[6]};
  qe_free(stack);
  return found;
}

// The windows of `task` on the server's stack, front last.
inline std::vector<ShownWindow> windows_of(pid_t task) {
  const int index = qe_is_task(task);
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  std::vector<ShownWindow> out;
  for (int i = 0; stack && i < count; ++i)
    if (stack[i].word[8] == index) out.push_back({stack[i].word[5], stack[i].word[9], stack[i].word[6]});
  qe_free(stack);
  return out;
}

// Another task's window resource current for a scope. The window may go
// (and its resource with it) between reading the stack and asking for it: a
// failed call then answers nothing instead of raising the API error box,
// which would wait for an answer the test never gives.
class WindowResource {
 public:
  explicit WindowResource(int rsc) : errors_(qe_error_action(QE_ERROR_NOTE, nullptr)), before_(qe_rs_name()) {
    qe__rs_change(rsc);
  }
  ~WindowResource() {
    if (before_ != -1) qe__rs_change(before_);
    // Calls are queued: their failures are answered at the next exchange.
    qe_flush();
    qe_error_action(errors_, nullptr);
  }
  WindowResource(const WindowResource&) = delete;
  WindowResource& operator=(const WindowResource&) = delete;

 private:
  int errors_, before_;
};

// The visible records of a shown tree (the window record first) with their
// screen rectangles, in one request instead of a sweep of the pointer.
struct ShownObject {
  int name = -1, type = -1, position = 0;
  ScreenRect at;
};
inline std::vector<ShownObject> shown_objects(const ShownWindow& w) {
  std::vector<ShownObject> out;
  if (w.tree < 0 || w.tree > 0xFFFF) return out;
  WindowResource in(w.rsc);
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  int count = 0;
  // Kind 13: the records as the screen shows them, y from the bottom.
  auto* records = static_cast<qe::Object*>(qe_get_obj_desc_in((13 << 24) | w.tree, &count));
  for (int i = 0; records && i < count; ++i) {
    const qe::Object& o = records[i];
    out.push_back({i == 0 ? -1 : o.name, o.typ, o.position, {o.x, sh - (o.y + o.height), o.width, o.height}});
  }
  qe_free(records);
  return out;
}
inline const ShownObject* shown(const std::vector<ShownObject>& all, int name) {
  for (const ShownObject& o : all)
    if (o.name == name) return &o;
  return nullptr;
}

// The texts of a shown window's text objects, one after the other.
inline std::u16string texts_of(const ShownWindow& w) {
  std::u16string all;
  const std::vector<ShownObject> objects = shown_objects(w);
  WindowResource in(w.rsc);
  for (const ShownObject& o : objects) {
    qe_wchar text[512] = {};
    if (o.type == 1 && qe_get_textW(w.tree, o.name, text, 0) >= 0) all += text;
  }
  return all;
}

// The front window of the server's stack and its task's index; tree -1 when none.
inline ShownWindow front_window(int* task_index) {
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  ShownWindow front;
  *task_index = -1;
  if (stack && count > 0) {
    const qe_window_stack_ext_rec& r = stack[count - 1];
    front = {r.word[5], r.word[9], r.word[6]};
    *task_index = r.word[8];
  }
  qe_free(stack);
  return front;
}

// A click of `button` on the middle of a shown object.
inline void click_middle(const ShownObject& o, int button = 1) {
  xdotool({"mousemove", std::to_string(o.at.x + o.at.w / 2), std::to_string(o.at.y + o.at.h / 2), "click",
           std::to_string(button)});
}

// The X window under (x, y) after the pointer went there: a popup mapped on
// top shows as another window than the one below it.
inline std::string x_window_at(int x, int y) {
  const std::string out =
      qe::test::run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "getmouselocation"});
  const size_t at = out.find("window:");
  return at == std::string::npos ? std::string() : out.substr(at + 7, out.find_first_of(" \n", at + 7) - at - 7);
}

// The windows X has below its root now, as xdotool names them (decimal).
inline std::set<std::string> x_top_windows() {
  const std::string out = qe::test::run_output({"xwininfo", "-root", "-children"});
  std::set<std::string> ids;
  for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
    if (at > 0 && out[at - 1] == ' ') ids.insert(std::to_string(std::strtoul(out.c_str() + at, nullptr, 16)));
  return ids;
}

// The server lists a window before X has mapped it, and forgets one before
// X has taken it off: input sent in between goes to the window below. True
// once X shows at (x, y) a window that was not among `before`; its id in *id.
inline bool x_new_window_at(const std::set<std::string>& before, int x, int y, std::string* id = nullptr) {
  std::string at;
  const bool shown = qe::test::poll_for(
      [&] {
        at = x_window_at(x, y);
        return !at.empty() && !before.count(at);
      },
      std::chrono::seconds(30));
  if (shown && id) *id = at;
  return shown;
}

// The upper left corner of X's window `id` on the screen; false when X has none.
inline bool x_window_corner(const std::string& id, int* x, int* y) {
  const std::string info = qe::test::run_output({"xwininfo", "-id", id});
  const size_t ax = info.find("Absolute upper-left X:"), ay = info.find("Absolute upper-left Y:");
  if (ax == std::string::npos || ay == std::string::npos) return false;
  *x = std::atoi(info.c_str() + ax + 22), *y = std::atoi(info.c_str() + ay + 22);
  return true;
}

// True once X shows window `id` no more (unmapped or destroyed).
inline bool x_window_gone(const std::string& id) {
  return qe::test::poll_for(
      [&] { return qe::test::run_output({"xwininfo", "-id", id}).find("IsViewable") == std::string::npos; },
      std::chrono::seconds(30));
}

// Whether the pointer stands somewhere else than (x, y).
inline bool pointer_moved_from(int x, int y) {
  int px = -1, py = -1;
  const std::string out = qe::test::run_output({"xdotool", "getmouselocation"});
  return std::sscanf(out.c_str(), "x:%d y:%d", &px, &py) == 2 && (px != x || py != y);
}

// A left-button drag in small steps.
inline void drag(int x0, int y0, int x1, int y1) {
  std::vector<std::string> steps{"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1", "sleep", "0.2"};
  for (int k = 1; k <= 4; ++k)
    steps.insert(steps.end(), {"mousemove", std::to_string(x0 + (x1 - x0) * k / 4),
                               std::to_string(y0 + (y1 - y0) * k / 4), "sleep", "0.1"});
  steps.insert(steps.end(), {"sleep", "0.2", "mouseup", "1"});
  xdotool(steps);
}

// Runs the designer child on an Xvfb of its own with a display named after
// `prefix`; the child's exit code, or -1 without an Xvfb (*no_xvfb set).
inline int run_on_xvfb(const std::string& prefix, const std::string& child, const std::vector<std::string>& args,
                       int timeout_ms, bool* no_xvfb) {
  qe::test::Xvfb xvfb;
  *no_xvfb = !xvfb.ok();
  if (*no_xvfb) return -1;
  const std::string display = prefix + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SARVINT9", QE_BINARY_DIR, 1);
  const pid_t pid = qe::test::spawn_child(child, args);
  const int code = pid > 0 ? qe::test::exit_code(qe::test::wait_child(pid, timeout_ms)) : -1;
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
  return code;
}

}  // namespace qe::treeed::test
