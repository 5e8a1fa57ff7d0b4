// The manual's pointer tracking against a server child on the display in
// memory whose probe moves the pointer and presses its button: resting on a
// link gives the page view the link cursor, leaving it the normal one again; a
// button held onto a link follows it when it comes up there.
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

enum ProbeQuestion : int32_t { kPointAt = 0, kLeftButton = 1 };

// Moves the pointer to client point (arg[2], arg[3]) of window arg[1], or
// puts the left button down (arg[1] 1) or up (0).
int32_t probe(qe::Call& call) {
  qe::ScreenState& s = qe::screen_state();
  if (call.arg[0] == kLeftButton && s.display) {
    qe::platform::Injector in(*s.display);
    return in.button(qe::platform::MouseButton::Left, call.arg[1] != 0) ? 0 : -1;
  }
  if (call.arg[0] != kPointAt) return -1;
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
    // The link's line lies 54 pixels below the page's top, from x 34 on; it
    // leads to chapter 2, whose caption tells that it is shown.
    ASSERT_TRUE(write_file(dir_.file("Help/Book/EN/Book.hlp"),
                           std::string("1. One\n<a href=\"#far\">Linked words here</a>\n2. Two\n"
                                       "<a name=\"far\"></a>|CAPTION:Far away|\nThe far text.\n")));
  }
  void start_manual() {
    manual_ = start_process({QE_BINARY_DIR "/bin/QeManual", "Book", "-s=1."},
                            {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.file("user")}},
                            dir_.file("log.txt"));
    ASSERT_GT(manual_, 0);
    ASSERT_TRUE(poll_for([&] { return manual_window(&window_); }, 30s)) << slurp(dir_.file("log.txt"));
    resource_ = window_.word[9];
    // The page view's place in the client area; y is the lower edge, counted
    // upwards from the client area's top.
    const int own = qe_rs_name();
    qe__rs_change(resource_);
    ASSERT_GE(qe_get_obj_size(0, 6, &x_, &top_, &width_, &height_), 0);
    qe__rs_change(own);
    top_ = -top_ - height_;
    ASSERT_TRUE(poll_for([&] { return (normal_ = page_cursor(resource_)) > 0; }, 30s));
  }
  std::u16string caption() {
    const int own = qe_rs_name();
    qe__rs_change(resource_);
    qe_wchar text[256] = {};
    qe_get_textW(0, -1, text, -1);
    qe__rs_change(own);
    return text;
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

  // Asks the manual to end as the window's close does, and waits for it.
  void end_manual() {
    Qe_event e{};
    e.object = -8;
    e.rsc = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
    e.tree = 0;
    e.from = getpid();
    ASSERT_TRUE(poll_for([&] { return qe_send_task_event_ext(manual_, &e) >= 0; }, 30s));
    EXPECT_EQ(exit_code(wait_child(manual_, 30000)), 0);
    manual_ = -1;
  }

  TempDir dir_;
  pid_t manual_ = -1;
  qe_window_stack_rec window_{};
  int resource_ = -1;
  int x_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int normal_ = -1;
};

TEST_F(ManualPointer, LinkCursorWhileThePointerRestsOnALink) {
  start_manual();
  ASSERT_EQ(ask(kPointAt, window_.word[6], x_ + 40, top_ + 54), 0);
  EXPECT_TRUE(poll_for([&] { return page_cursor(resource_) != normal_; }, 30s))
      << "at " << x_ << "," << top_ << " " << slurp(dir_.file("log.txt"));
  ASSERT_EQ(ask(kPointAt, window_.word[6], x_ + 40, top_ + height_ - 10), 0);
  EXPECT_TRUE(poll_for([&] { return page_cursor(resource_) == normal_; }, 30s));
  end_manual();
}

TEST_F(ManualPointer, AButtonHeldOntoALinkFollowsItWhenReleased) {
  start_manual();
  // Pressed on the empty page, held while moving onto the link: the page
  // gets no click on the link.
  ASSERT_EQ(ask(kPointAt, window_.word[6], x_ + 40, top_ + height_ - 10), 0);
  ASSERT_EQ(ask(kLeftButton, 1), 0);
  ASSERT_EQ(ask(kPointAt, window_.word[6], x_ + 40, top_ + 54), 0);
  EXPECT_TRUE(poll_for([&] { return page_cursor(resource_) != normal_; }, 30s));
  EXPECT_NE(caption(), u"Far away");
  ASSERT_EQ(ask(kLeftButton, 0), 0);
  EXPECT_TRUE(poll_for([&] { return caption() == u"Far away"; }, 30s)) << slurp(dir_.file("log.txt"));
  end_manual();
}

}  // namespace
