// The manual's pointer tracking against a server child on the display in
// memory whose probe moves the pointer: resting on a link gives the page view
// the link cursor, leaving it the normal one again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"

using namespace qe::test;
using namespace std::chrono_literals;

namespace {

enum ProbeQuestion : int32_t { kPointAt = 0 };

// Moves the pointer to client point (arg[2], arg[3]) of window arg[1].
int32_t probe(qe::Call& call) {
  if (call.arg[0] != kPointAt) return -1;
  qe::ScreenState& s = qe::screen_state();
  const auto client = s.display ? s.display->client_rect(qe::platform::WindowId(call.arg[1])) : std::nullopt;
  if (!client) return -1;
  qe::platform::Injector in(*s.display);
  return in.move({client->left + int32_t(call.arg[2]), client->top + int32_t(call.arg[3])}) ? 0 : -1;
}

QE_CHILD(manual_pointer_server) { qe::test::run_probe_server(probe); }

class ManualPointer : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_TRUE(start_session("qmp", "manual_pointer_server", "pointer_tester"));
    for (const char* d : {"Help", "Help/Book", "Help/Book/EN", "user"}) mkdir(dir_.file(d).c_str(), 0700);
    ASSERT_EQ(symlink(QE_BINARY_DIR "/RSC", dir_.file("RSC").c_str()), 0);
    // The link's line lies 54 pixels below the page's top, from x 34 on.
    ASSERT_TRUE(write_file(dir_.file("Help/Book/EN/Book.hlp"),
                           std::string("1. One\n<a href=\"Other\">Linked words here</a>\n2. Two\n")));
  }
  void TearDown() override {
    if (manual_ > 0) {
      kill(manual_, SIGTERM);
      wait_child(manual_, 10000);
    }
    stop_session();
  }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  bool manual_window(qe_window_stack_rec* out) {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const task_entry* t = qe_get_task_table();
    int task = -1;
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == manual_) task = i;
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task && stack[i].word[5] == 0) {
        *out = stack[i];
        return true;
      }
    return false;
  }
  int page_cursor(int resource) {
    const int own = qe_rs_name();
    qe__rs_change(resource);
    qe::Object o{};
    const int r = qe_get_obj_desc(0, 6, &o);
    qe__rs_change(own);
    return r < 0 ? -1 : o.mouse_form;
  }

  TempDir dir_;
  pid_t manual_ = -1;
};

TEST_F(ManualPointer, LinkCursorWhileThePointerRestsOnALink) {
  manual_ = start_process({QE_BINARY_DIR "/bin/QeManual", "Book", "-s=1."},
                          {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.file("user")}},
                          dir_.file("log.txt"));
  ASSERT_GT(manual_, 0);
  qe_window_stack_rec w{};
  ASSERT_TRUE(poll_for([&] { return manual_window(&w); }, 30s)) << slurp(dir_.file("log.txt"));
  const int resource = w.word[9];
  // The page view's place in the client area.
  int x = 0, y = 0, width = 0, height = 0;
  const int own = qe_rs_name();
  qe__rs_change(resource);
  ASSERT_GE(qe_get_obj_size(0, 6, &x, &y, &width, &height), 0);
  qe__rs_change(own);
  // y is the lower edge, counted upwards from the client area's top.
  const int top = -y - height;
  int normal = -1;
  ASSERT_TRUE(poll_for([&] { return (normal = page_cursor(resource)) > 0; }, 30s));
  ASSERT_EQ(ask(kPointAt, w.word[6], x + 40, top + 54), 0);
  int over = -1;
  EXPECT_TRUE(poll_for([&] { return (over = page_cursor(resource)) != normal; }, 30s))
      << "at " << x << "," << top << " " << slurp(dir_.file("log.txt"));
  ASSERT_EQ(ask(kPointAt, w.word[6], x + 40, top + height - 10), 0);
  EXPECT_TRUE(poll_for([&] { return page_cursor(resource) == normal; }, 30s));
  Qe_event e{};
  e.object = -8;
  e.rsc = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
  e.tree = 0;
  e.from = getpid();
  ASSERT_TRUE(poll_for([&] { return qe_send_task_event_ext(manual_, &e) >= 0; }, 30s));
  EXPECT_EQ(exit_code(wait_child(manual_, 30000)), 0);
  manual_ = -1;
}

}  // namespace
