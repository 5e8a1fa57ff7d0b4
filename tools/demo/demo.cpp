// The demonstration panel: starts a server of its own (a window on X11 when
// an X server answers at DISPLAY, else the display in memory), loads the
// panel the build wrote, opens it and reacts to its button, switch and edit
// field until the window is closed or the program is interrupted.
//
// On the display in memory, and always with "-once", a PNG screen copy is
// written after drawing and after each change, and its path printed.
// "-once" draws, writes the picture and ends; on the display in memory the
// program ends after the first picture unless "-hold" keeps it running.
// "-picture=<file>" writes the copies there instead of <build>/qe_demo.png.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sarvint9.h"
#include "demo_events.h"
#include "demo_panel.h"
#include "form_headers/demo_panel.h"
#include "library/connection/connect.h"
#include "library/core/entry/entry.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/transport/transport.h"
#include "platform/x11_probe.h"
#include "private_session.h"

namespace {

using namespace qe::demo;

// The numbers the program uses are the form's: a form without them fails the build.
static_assert(kPanelTree == PANEL && kTitle == TITLE && kHint == HINT && kButton == PUMP_BUTTON);
static_assert(kSwitch == VALVE_SWITCH && kFieldLabel == FIELD_LABEL && kFieldWell == FIELD_WELL);
static_assert(kField == SET_POINT && kStatus == STATUS && kFooter == FOOTER);

constexpr int32_t kGetScreenSize = 62;  // answers through two reply slots
constexpr const char* kMemoryScreen = "-vga=640x480";
constexpr size_t kTextRoom = 4096;  // the field's template allows far less

void say(const char* format, auto... args) {
  std::printf("qe_demo: ");
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);  // the server writes to the same terminal
}

struct ScreenSize {
  int32_t width = 0, height = 0, depth = 0;
};

// Slots 0 and 1 carry their own server addresses: the server writes the
// width and the height there, and the depth is the answer.
ScreenSize get_screen_size() {
  ScreenSize s;
  s.depth = _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  s.width = _qe_get_return_data(0);
  s.height = _qe_get_return_data(1);
  return s;
}

constexpr char kUsage[] =
    "usage: qe_demo [-once] [-hold] [-picture=<file>]\n"
    "  -once            draws the panel, writes its picture and ends\n"
    "  -hold            on the display in memory, runs on after the first picture\n"
    "  -picture=<file>  writes the screen copies there (default: <build>/qe_demo.png)\n"
    "  -?               shows this text and starts nothing\n";

struct Options {
  bool once = false;
  bool hold = false;
  std::string picture;
};

Options read_options(int argc, char** argv) {
  Options o;
  constexpr const char* kPicture = "-picture=";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-once") == 0) o.once = true;
    else if (std::strcmp(argv[i], "-hold") == 0) o.hold = true;
    else if (std::strncmp(argv[i], kPicture, std::strlen(kPicture)) == 0) o.picture = argv[i] + std::strlen(kPicture);
  }
  return o;
}

// The build folder: the programs live in its bin/.
std::string build_dir() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string dir(exe, size_t(n));
  dir.resize(dir.rfind('/'));
  const size_t up = dir.rfind('/');
  return up == std::string::npos ? dir : dir.substr(0, up);
}

class Panel final : public PanelAccess {
 public:
  bool switch_on() override { return qe_get_switch(kPanelTree, kSwitch) > 0; }
  std::string field_text() override {
    std::vector<char> buffer(kTextRoom, 0);
    if (qe_get_etextA(kPanelTree, kField, buffer.data(), nullptr, nullptr) < 0) return {};
    return buffer.data();
  }
  void show_status(const std::string& text) override {
    qe_set_text_unformatedA(kPanelTree, kStatus, text.c_str(), -1);
    qe_obj_draw(kPanelTree, kStatus);
    say("status \"%s\"", text.c_str());
  }
};

// The whole screen through the server's screen copy, as PNG.
bool write_picture(const std::string& path) {
  const ScreenSize s = get_screen_size();
  if (qe_hardcopyA(0, 0, s.width, s.height, 24, path.c_str()) != 0) {
    say("can't write the picture %s", path.c_str());
    return false;
  }
  say("picture %s", path.c_str());
  return true;
}

// The window in the middle of the screen (the resource gives only its size).
void centre_panel() {
  const ScreenSize s = get_screen_size();
  qe::Object w{};
  if (qe_get_obj_desc(kPanelTree, -1, &w) < 0) return;
  w.x = std::max(0, (s.width - w.width) / 2);
  w.y = std::max(0, (s.height - w.height) / 2);
  qe_set_obj_desc(kPanelTree, -1, &w);
}

int run_panel(const Options& o, bool pictures) {
  const std::string rsc = build_dir() + "/" + kPanelDir + "/" + kPanelName + ".rsc";
  if (qe_rs_loadA(rsc.c_str()) < 0) {
    say("can't load the panel %s", rsc.c_str());
    return 1;
  }
  centre_panel();
  const int window = qe_form_draw(kPanelTree);
  if (window <= 0) {
    say("can't open the panel's window");
    return 1;
  }
  say("panel open in window %d", window);
  const std::string picture = o.picture.empty() ? build_dir() + "/qe_demo.png" : o.picture;
  if (pictures && !write_picture(picture)) return 1;
  if (o.once || (pictures && !o.hold)) return 0;  // nobody can use a panel in memory

  say("waiting for the panel's events; close the window or press Ctrl-C to end");
  Panel panel;
  PanelEvents events(panel);
  for (;;) {
    const int code = qe_event();
    Qe_event e;
    qe_get_event_info(&e);
    const Reaction r = events.react(code, e);
    if (r == Reaction::kEnd) {
      if (code == KILL_TASK) say("the server ends");
      else say("window closed (event %d)", code);
      if (code != -80) qe_form_redraw(window);
      return 0;
    }
    if (r == Reaction::kChanged && pictures) write_picture(picture);
  }
}

int demo_main(PrivateSession& session, int argc, char** argv, bool x11) {
  const Options o = read_options(argc, argv);
  if (!session.start_server(x11 ? std::vector<std::string>{} : std::vector<std::string>{kMemoryScreen})) {
    say("can't start the server of display \"%s\"", session.display().c_str());
    return 1;
  }
  const int index = qe_init_appl(argc, argv);
  if (index < 1) {
    say("can't connect to the server of display \"%s\"", std::getenv("QEDISPLAY"));
    return 1;
  }
  task_entry* table = qe_get_task_table();
  say("connected to display \"%s\" as task %d, server pid %d, %s", session.display().c_str(), index,
      static_cast<int>(table[0].pid), x11 ? "a window on X11" : "the display in memory");
  const int rc = run_panel(o, !x11 || o.once);
  qe_deinit_appl();
  return rc;
}

}  // namespace

namespace {

// Before the entry stub maps the registry: every shared object of a private
// run, the registry included, lives in the run's own namespace.
PrivateSession& g_session = PrivateSession::begin("demo");

// The run's server stopped and its objects removed, when the run is private.
void end_session(bool report) {
  DeinitAppl();
  if (!g_session.is_private()) return;
  pid_t server = 0;
  const int removed = g_session.end(&server);
  if (report) say("server %d stopped, %d shared objects removed", static_cast<int>(server), removed);
}

}  // namespace

int program_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      std::fputs(kUsage, stdout);
      end_session(false);
      return 0;
    }
  // Without an answering X server the server keeps its screen in memory.
  const bool x11 = qe::platform::x11_server_answers();
  if (!x11) unsetenv("DISPLAY");
  const int rc = demo_main(g_session, argc, argv, x11);
  end_session(true);
  return rc;
}
