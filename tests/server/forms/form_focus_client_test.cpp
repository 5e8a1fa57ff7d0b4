// A form opened by one program while another program's tooltip shows: a
// server in a child process on the display in memory, this process as the
// program whose object shows the tooltip, and a second client process, a
// child program of this one, that opens its form meanwhile. The server's
// protocol shows the activation of the new window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/server_proto.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/areas.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/protocol_lines.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kShape,          // tree arg[1] becomes 160 x 100 at (100 + arg[2], 100); its object arg[3] a 30 x 8 box that may take the focus
  kShowTooltip,    // the tooltip of object arg[2] of tree arg[1], the pointer resting on it; its window
  kTooltipWindow,  // the shown tooltip's window, 0 none
  kFocusState,     // focus state of window arg[1], -9 without a record
  kOwner,          // owner of window arg[1]
  kLastActive,     // the window activated last
  kProtocolOn,     // the API protocol on, into a fresh trace area
  kProtocolOff,
};

int32_t shape(int32_t tree, int32_t dx, int32_t object) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  obj_rec* o = find_obj(tree, object);
  if (!head || !o) return -1;
  head->x = head->design_rect[0] = 100 + dx;
  head->y = head->design_rect[1] = 100;
  head->width = head->design_rect[2] = 160;
  head->height = head->design_rect[3] = 100;
  o->x = o->design_rect[0] = 5;
  o->y = o->design_rect[1] = -20;
  o->width = o->design_rect[2] = 30;
  o->height = o->design_rect[3] = 8;
  o->handle |= 0x1 | 0x400;  // enabled, the first to take the focus
  return 0;
}

// Rests the pointer on the object, long enough for its tooltip.
int32_t show_tooltip_of(int32_t tree, int32_t object) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  obj_rec* o = find_obj(tree, object);
  area_rec areas;
  if (!head || !o || calc_window_areas(head, &areas) != 0) return -1;
  const QeRect& c = areas.rect[kAreaClient];
  pointer_position() = {c.x + o->x + o->width / 2, c.y + c.h + o->y + o->height / 2};
  set_obj_help_text(o, u"Help");
  tooltip_track(o, 1);
  if (!tooltip_record()) return -1;
  tooltip_record()->rest_since = qe_get_ticks() - 600;
  tooltip_gone_at() = 0;
  show_tooltip(1);
  return tooltip_window();
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  const window_rec* w = find_window_by_handle(call.arg[1]);
  switch (call.arg[0]) {
    case kStackSize:
      return int32_t(window_stack().size());
    case kShape:
      return shape(call.arg[1], call.arg[2], call.arg[3]);
    case kShowTooltip:
      return show_tooltip_of(call.arg[1], call.arg[2]);
    case kTooltipWindow:
      return tooltip_window();
    case kFocusState:
      return w ? w->focus_state : -9;
    case kOwner:
      return w ? w->parent : -9;
    case kLastActive:
      return last_active_window();
    case kProtocolOn: {
      auto* area = static_cast<char*>(qe_create_shared_memory("QeTaskMgr", QE_TRACE_AREA_SIZE, QE_MODULE_PLAIN_NAME));
      task_entry* e0 = server_area().entry(0);
      if (!area || !e0) return -1;
      qe_fifo_init(area + 4, QE_TRACE_CAPACITY);
      e0->proto_on = 13;
      e0->proto_mask = 0xFDFF;
      connect_server_protocol();
      return 1;
    }
    case kProtocolOff:
      if (task_entry* e0 = server_area().entry(0)) e0->proto_on = 0;
      return 0;
  }
  return -1;
}

QE_CHILD(form_focus_server) {
  run_fixture_server([] { qe::set_command_handler(kProbe, probe); });
  return 0;
}

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

// A window tree with one button; its number, the button's is 100 * tree + 1.
int32_t button_window(int32_t dx) {
  const int32_t t = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (t < 0 || qe_obj_insert(t, 2, 0, 100 * t + 1, 0, -1, -1) != 100 * t + 1) return -1;
  return ask(kShape, t, dx, 100 * t + 1) == 0 ? t : -1;
}

// The second program: opens its form, writes "<window> <tree>" into
// argv[0] and leaves once argv[1] exists (at most 30 s).
QE_CHILD(form_focus_second) {
  if (argc < 2) return 2;
  static char name[] = "focusb";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 3;
  int window = -1, tree = -1;
  if (qe_rs_creatA("focusb") >= 0 && (tree = button_window(200)) >= 0) window = qe_form_draw(tree);
  {
    std::ofstream out(std::string(argv[0]) + ".part");
    out << window << ' ' << tree << '\n';
  }
  rename((std::string(argv[0]) + ".part").c_str(), argv[0]);
  for (int k = 0; k < 3000 && access(argv[1], F_OK) != 0; ++k) usleep(10000);
  qe_deinit_appl();
  return window > 0 ? 0 : 4;
}

class FormFocusClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_session("ffc", "form_focus_server", "focusa"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("focusa"), 0);
  }
  void TearDown() override {
    if (second_ > 0) {
      std::ofstream(dir_.file("done")) << "done\n";
      EXPECT_EQ(exit_code(wait_child(second_, 20000)), 0);
    }
    unsetenv("QEPARENT");
    stop_session();
  }
  // Starts the second program and waits (at most 20 s) for what its open answered.
  bool open_second(int32_t* window, int32_t* tree) {
    setenv("QEPARENT", std::to_string(getpid()).c_str(), 1);
    second_ = spawn_child("form_focus_second", {dir_.file("opened"), dir_.file("done")});
    if (second_ <= 0) return false;
    for (int k = 0; k < 2000; ++k) {
      std::ifstream in(dir_.file("opened"));
      if (in >> *window >> *tree) return true;
      usleep(10000);
    }
    return false;
  }

  TempDir dir_;
  pid_t second_ = -1;
};

std::vector<std::string> text_lines() {
  std::vector<std::string> out;
  for (const ProtoRecord& r : saved_profile()) {
    if (r.kind != qe::kTraceLine) continue;
    std::string line;
    for (char16_t u : r.text) line.push_back(u < 0x100 ? char(u) : '?');
    out.push_back(line);
  }
  return out;
}

TEST_F(FormFocusClient, AFormOpenedWhileAnotherProgramsTooltipShowsTakesTheFocus) {
  const int32_t tree = button_window(0);
  ASSERT_GE(tree, 0);
  const int32_t own = qe_form_draw(tree);
  ASSERT_GT(own, 0);
  ASSERT_EQ(ask(kFocusState, own), 1);
  const int32_t tooltip = ask(kShowTooltip, tree, 100 * tree + 1);
  ASSERT_GT(tooltip, 0);
  ASSERT_EQ(ask(kProtocolOn), 1);

  int32_t window = 0, second_tree = -1;
  ASSERT_TRUE(open_second(&window, &second_tree));
  ASSERT_GT(window, 0);
  EXPECT_EQ(ask(kTooltipWindow), 0);  // taken down before the form was drawn
  EXPECT_EQ(ask(kFocusState, tooltip), -9);
  EXPECT_EQ(ask(kFocusState, window), 1);
  EXPECT_EQ(ask(kFocusState, own), 0);
  EXPECT_EQ(ask(kLastActive), window);
  // The child program's window is owned by its parent's window.
  EXPECT_EQ(ask(kOwner, window), own);

  const std::vector<std::string> lines = text_lines();
  ASSERT_EQ(ask(kProtocolOff), 0);
  const std::string handle = "Window: Handle=" + std::to_string(window) + ", ID=" + std::to_string(second_tree);
  const auto at = std::find(lines.begin(), lines.end(), handle);
  ASSERT_NE(at, lines.end());
  ASSERT_GE(at - lines.begin(), 3);
  EXPECT_EQ(*(at - 3), "\x0c" "SetActiveWindow()");
  EXPECT_EQ(*(at - 2), "Task: focusb");
  EXPECT_TRUE(starts_with(*(at - 1), "RSC: ")) << *(at - 1);
  const std::string input =
      "SetActiveInputObject(" + std::to_string(second_tree) + "," + std::to_string(100 * second_tree + 1) + ")";
  const auto done = std::find(at, lines.end(), "\x9d" "SetActiveWindow() done");
  ASSERT_NE(done, lines.end());
  EXPECT_NE(std::find(at, done, input), done);
}

}  // namespace
