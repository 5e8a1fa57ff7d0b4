// The API error dialog and the version window from real client processes on
// a real server (display in memory): the box a failing call opens, its
// answers from a second process, and the version form loaded from the
// installation the client finds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/core/command_table.h"
#include "server/core/dialog_text.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/files/files.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kScreenSize = 62;
constexpr uint32_t kDialogueBoxFlag = 0x800;
constexpr int kVersionTree = 14;
constexpr int kVersionWidth = 560, kVersionHeight = 280;
const char kPanelName[] = "panels/erring_pump";
const char kVersionName[] = "/RSC/version";

// What the version form's objects hold while it is shown.
struct FilledText {
  int object;
  const char16_t* text;
};
constexpr FilledText kFilled[] = {
    {109, u"Pump station"}, {111, u"Version 7.4"}, {1, u"Build\nBuilt today"}};

enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kBoxOf,         // the dialogue box window of the task with process id arg[1], -1 none
  kButtons,       // objects of type arg[2] in window arg[1]'s tree
  kBoxNames,      // 1 when a text of window arg[1] holds kPanelName
  kVersionOf,     // the window of the task with process id arg[1] that shows the version form, -1 none
  kTextIs,        // 1 when object kFilled[arg[2]] of window arg[1] holds its text
  kClientSize,    // window arg[1]'s client area: width | height << 16
  kVersionLoaded, // 1 while a resource of that name is loaded
  kClientLeft,    // the screen position of window arg[1]'s client area
  kClientTop,
};

bool ends_with(const char* s, const char* tail) {
  const size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

const qe::window_rec* window_of_pid(int32_t pid, bool (*match)(const qe::window_rec&)) {
  const task_entry* table = qe_get_task_table();
  for (const qe::window_rec& w : qe::window_stack()) {
    if (!w.tree || w.task <= 0 || w.task >= qe_get_max_tasks() || table[w.task].pid != pid) continue;
    if (match(w)) return &w;
  }
  return nullptr;
}

bool is_box(const qe::window_rec& w) { return (w.flags & kDialogueBoxFlag) != 0; }
bool is_version(const qe::window_rec& w) {
  const qe::rsc_rec* r = qe::rsc_slot(w.resource);
  return r && r->name && ends_with(r->name, kVersionName);
}

const qe::obj_rec* object_of(const qe::window_rec* w, int32_t number) {
  for (const qe::obj_rec* o = w->tree + 1; o->typ != qe::QE_END_OF_TREE; ++o)
    if (o->name == number) return o;
  return nullptr;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kStackSize: return int32_t(window_stack().size());
    case kBoxOf:
    case kVersionOf: {
      const window_rec* w = window_of_pid(call.arg[1], call.arg[0] == kBoxOf ? is_box : is_version);
      return w ? w->window : -1;
    }
    case kClientLeft:
    case kClientTop: return client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kVersionLoaded:
      for (int32_t n = 0; n < rsc_slot_count(); ++n)
        if (const rsc_rec* r = rsc_slot(n); r && r->name && ends_with(r->name, kVersionName)) return 1;
      return 0;
  }
  const window_rec* w = find_window_by_handle(call.arg[1]);
  if (!w || !w->tree) return -1;
  // Texts live in the tables of the window's resource.
  RscScope keep;
  make_resource_current(w->resource);
  switch (call.arg[0]) {
    case kButtons: {
      int32_t n = 0;
      for (const obj_rec* o = w->tree + 1; o->typ != QE_END_OF_TREE; ++o) n += o->typ == call.arg[2];
      return n;
    }
    case kBoxNames: {
      const std::u16string name(kPanelName, kPanelName + sizeof kPanelName - 1);
      for (const obj_rec* o = w->tree + 1; o->typ != QE_END_OF_TREE; ++o)
        if (const char16_t* t = get_obj_text_ptr(o); t && std::u16string(t).find(name) != std::u16string::npos)
          return 1;
      return 0;
    }
    case kTextIs: {
      const FilledText& f = kFilled[call.arg[2] % 3];
      const obj_rec* o = object_of(w, f.object);
      const char16_t* t = o ? get_obj_text_ptr(o) : nullptr;
      return t && std::u16string(t) == f.text ? 1 : 0;
    }
    case kClientSize: {
      const auto* a = static_cast<const area_rec*>(w->area_record);
      return a ? a->rect[kAreaClient].w | a->rect[kAreaClient].h << 16 : -1;
    }
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(error_dialog_server) {
  run_fixture_server(build_fixture);
  return 0;
}

// The server on the test's Xvfb, reading its input.
QE_CHILD(x_dialog_server) { run_probe_server(probe); }

// The same server on a display in memory narrower than 600 pixels.
QE_CHILD(narrow_dialog_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) built = true, build_fixture();
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo", vga[] = "-vga=480x360";
  static char* args[] = {name, noinfo, vga, nullptr};
  qe::server_main(3, args);
}

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0) {
  return _qe_set_fkt(kProbe, 3, intptr_t(question), intptr_t(a), intptr_t(b));
}

bool connect_as(const char* program) {
  static char name[64];
  std::snprintf(name, sizeof name, "%s", program);
  static char* argv[] = {name, nullptr};
  return qe_init_appl(1, argv) >= 1;
}

// Child exit codes besides the process's own.
constexpr int kNoConnection = 2, kWrongResult = 3, kResourceNotBack = 4, kVersionStillLoaded = 5;

// A client whose failing request (argv[0] "call": a bad address to the
// screen size; "file": closing a file id never opened) opens the dialog; it
// ends with 0 when the request came back with its failure.
QE_CHILD(erring_client) {
  if (!connect_as("erring") || qe_rs_creatA(kPanelName) < 0) return kNoConnection;
  qe_error_action(0, nullptr);
  bool failed;
  if (std::strcmp(argv[0], "call") == 0) {
    const intptr_t outside = QE_PSEUDO_BASE + 0x7000000;
    failed = _qe_set_fkt(kScreenSize, 2, outside, intptr_t{0}) == QE_FAILURE;
  } else {
    failed = qe_close(QE_FIRST_FILE_ID + 7) == -1;
  }
  qe_deinit_appl();
  return failed ? 0 : kWrongResult;
}

// A client showing the version window of the installation argv[0]; ends with
// 0 when the call answered 0 and left the caller's resource current and the
// version form freed. With "" it stays unconnected (connecting puts the
// server's own folder on PATH, which names an installation) and finds none:
// 0 when the call answered -1.
QE_CHILD(version_client) {
  const std::string install = argv[0];
  if (install.empty()) {
    unsetenv("SARVINT9");
    setenv("PATH", "/usr/bin:/bin", 1);
    return qe_version_dialog("Pump station", u"Version 7.4", "Built today", -1, -1, 0) == -1 ? 0 : kWrongResult;
  }
  setenv("SARVINT9", install.c_str(), 1);
  if (!connect_as("versioner")) return kNoConnection;
  const int caller = qe_rs_creatA("callers_panel");
  const int r = qe_version_dialog("Pump station", u"Version 7.4", "Built today", -1, -1, 0);
  int code = 0;
  if (r != 0) code = kWrongResult;
  else if (qe_rs_name() != caller) code = kResourceNotBack;
  else if (ask(kVersionLoaded) != 0) code = kVersionStillLoaded;
  qe_deinit_appl();
  return code;
}

class ErrorDialogClient : public FixtureClientTest {
 protected:
  void start(const char* server) {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("edlg", server, "dlgwatch"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
  }
  void TearDown() override { stop_session(); }
  // The window `question` finds for `pid`, looked for up to 20 s.
  static int32_t window_for(int32_t question, pid_t pid) {
    int32_t w = -1;
    for (int k = 0; k < 400 && (w = ask(question, pid)) < 0; ++k) usleep(50000);
    return w;
  }
  static int send(pid_t pid, int32_t code, int32_t key) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = code;
    e.button = key;
    e.flags = 0;
    e.from = qe_getpid();
    return qe_send_task_event_ext(pid, &e);
  }
};

TEST_F(ErrorDialogClient, TheBoxOfAFailingRequestAnswersContinueOrCancel) {
  start("error_dialog_server");
  struct Case {
    const char* what;
    const char* failing;
    int32_t code, key;
    int exit;  // cancel ends the program as a failure
  } cases[] = {
      {"continue", "call", QE_CONTINUE_BOX, -1, 0},
      {"cancel", "call", QE_CANCEL_BOX, -1, 1},
      {"escape means cancel", "call", QE_KEY, 27, 1},
      {"a key without a meaning, then continue", "call", QE_KEY, 'x', 0},
      {"bad file id, continue", "file", QE_CONTINUE_BOX, -1, 0},
      {"bad file id, cancel", "file", QE_CANCEL_BOX, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t client = spawn_child("erring_client", {c.failing});
    ASSERT_GT(client, 0);
    const int32_t box = window_for(kBoxOf, client);
    EXPECT_GT(box, 0);
    EXPECT_EQ(ask(kButtons, box, qe::kButtonCancel), 1);
    EXPECT_EQ(ask(kButtons, box, qe::kButtonContinue), 1);
    // A failing request names the task's resource by its file name.
    if (std::strcmp(c.failing, "call") == 0) {
      EXPECT_EQ(ask(kBoxNames, box), 1);
    }
    EXPECT_GE(send(client, c.code, c.key), 0);
    // An ignored key leaves the box waiting for a button.
    if (c.code == QE_KEY && c.exit == 0) {
      EXPECT_GE(send(client, QE_CONTINUE_BOX, -1), 0);
    }
    EXPECT_EQ(exit_code(wait_child(client, 20000)), c.exit);
  }
}

class ErrorDialogInput : public XProbeClient {};

TEST_F(ErrorDialogInput, EscapeTypedIntoTheBoxCancelsAndEndsTheProgram) {
  start("edx", "x_dialog_server", "dlgwatch", "watching", kStackSize);
  if (IsSkipped() || HasFatalFailure()) return;
  const pid_t client = spawn_child("erring_client", {"call"});
  ASSERT_GT(client, 0);
  int32_t box = -1;
  for (int k = 0; k < 400 && (box = ask(kBoxOf, client)) < 0; ++k) usleep(50000);
  ASSERT_GT(box, 0);
  // The box may stand partly off the screen: the pointer goes to a point of it on the screen.
  const int32_t left = ask(kClientLeft, box), top = ask(kClientTop, box);
  run_output({"xdotool", "mousemove", std::to_string(std::max(left + 20, 1)), std::to_string(std::max(top + 20, 1)),
              "key", "Escape"});
  EXPECT_EQ(exit_code(wait_child(client, 20000)), 1);
}

TEST_F(ErrorDialogClient, TheDialogTextNamesTheResourceFile) {
  start("error_dialog_server");
  ASSERT_GE(qe_rs_creatA(kPanelName), 0);
  qe_error_record record{};
  record.command = kScreenSize;
  record.error = 1;
  qe_wchar* text = api_error_text(&record, nullptr, -1, nullptr, nullptr, nullptr);
  ASSERT_NE(text, nullptr);
  const std::u16string shown(text);
  qe_free(text);
  const std::string name = kPanelName;
  EXPECT_NE(shown.find(std::u16string(name.begin(), name.end()) + u"\n"), std::u16string::npos);
  EXPECT_EQ(shown.find(u"no\n"), std::u16string::npos);
}

// Writes the version form as an installation's RSC/version: tree 14 with the
// texts the call fills, an OK button and a window of 400 x 200.
void write_version_form(const std::string& install) {
  ASSERT_EQ(mkdir((install + "/RSC").c_str(), 0700), 0);
  const int rsc = qe_rs_creatA("version_form");
  ASSERT_GE(rsc, 0);
  int tree = -1;
  for (int k = 0; k <= kVersionTree && tree != kVersionTree; ++k) tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(tree, kVersionTree);
  qe::Object w{};
  ASSERT_GE(qe_get_obj_desc(tree, -1, &w), 0);
  w.width = kVersionWidth, w.height = kVersionHeight;
  ASSERT_GE(qe_set_obj_desc(tree, -1, &w), 0);
  for (const FilledText& f : kFilled) ASSERT_EQ(qe_obj_insert(tree, 1, 0, f.object, 0, -1, -1), f.object);
  // A standard button takes its event code as its number.
  ASSERT_EQ(qe_obj_insert(tree, QE_OK_BOX, 0, -1, 0, -1, -1), QE_OK_BOX);
  ASSERT_GE(qe_set_text_unformatedA(tree, 1, "Build", -1), 0);
  ASSERT_EQ(qe_rs_saveA((install + kVersionName).c_str()), 0);
  qe_rs_free(rsc);
}

TEST_F(ErrorDialogClient, TheVersionWindowIsFilledShownAndFreedAfterOk) {
  struct Case {
    const char* what;
    const char* server;
    int32_t width, height;
  } cases[] = {
      {"wide screen", "error_dialog_server", kVersionWidth, kVersionHeight},
      {"480 pixels wide", "narrow_dialog_server", 480 - 16, kVersionHeight * (480 - 16) / kVersionWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.server);
    TempDir install;
    write_version_form(install.path());
    if (HasFatalFailure()) return;
    const pid_t client = spawn_child("version_client", {install.path()});
    ASSERT_GT(client, 0);
    const int32_t window = window_for(kVersionOf, client);
    EXPECT_GT(window, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ask(kTextIs, window, i), 1) << kFilled[i].object;
    // The client area is the size the description gave: the frame comes on top.
    EXPECT_EQ(ask(kClientSize, window), c.width | c.height << 16);
    EXPECT_GE(send(client, QE_OK_BOX, -1), 0);
    EXPECT_EQ(exit_code(wait_child(client, 20000)), 0);
    stop_session();
    server_ = -1;
  }
}

TEST(VersionDialog, WithoutAnInstallationTheVersionWindowIsRefused) {
  const pid_t client = spawn_child("version_client", {""});
  ASSERT_GT(client, 0);
  EXPECT_EQ(exit_code(wait_child(client, 20000)), 0);
}

}  // namespace
