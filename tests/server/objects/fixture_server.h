// A real server whose object model a test builds on the server's first pass,
// and the error records a client in the test collects through its callback.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/modules.h"
#include "library/resources/resources.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"

namespace qe::test {

// True once the server has taken the fixture's resource as the current one.
inline bool fixture_resource_current() {
  return poll_for([] { return qe__rs_change(0) == 0; });
}

// The colour (0xRRGGBB) the screen shows at (x, y) of a window's client area;
// -1 without a display or such a window. Probes of the fixture servers use it.
inline int32_t window_pixel(int32_t window, int32_t x, int32_t y) {
  ScreenState& s = screen_state();
  if (!s.display) return -1;
  s.display->flush();
  const auto client = s.display->client_rect(platform::WindowId(window));
  if (!client) return -1;
  auto shot = s.display->read_screen(platform::Rect::from_xywh(client->left + x, client->top + y, 1, 1));
  if (!shot) return -1;
  const platform::Rgb c = shot->decode(shot->pixel({0, 0}));
  return c.r << 16 | c.g << 8 | c.b;
}

// Puts a form's head at (100, 100) with the given size, in its design rectangle too.
inline void place_form_head(obj_rec* head, int32_t width, int32_t height) {
  head->x = head->y = head->design_rect[0] = head->design_rect[1] = 100;
  head->width = head->design_rect[2] = width;
  head->height = head->design_rect[3] = height;
}

// Runs the server (never returns); `build` makes the fixture once, on its first pass.
[[noreturn]] inline void run_fixture_server(void (*build)()) {
  static void (*fixture)() = nullptr;
  fixture = build;
  qe::main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      fixture();
    }
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

inline std::vector<qe_error_record>& errors() {
  static std::vector<qe_error_record> list;
  return list;
}

// The error callback: keeps each record for the test to look at.
inline int note_error(qe_error_record* r) {
  errors().push_back(*r);
  return 0;
}

// A fixture server in a child process on a display of its own, with this
// process connected to it and its API errors collected.
class FixtureSession {
 protected:
  // Starts the server child `child` on a new display named after `tag` and
  // connects as `program`.
  ::testing::AssertionResult start_session(const char* tag, const char* child, const char* program) {
    display_ = unique_display(tag);
    setenv("QEDISPLAY", display_.c_str(), 1);
    server_ = spawn_child(child);
    if (server_ <= 0) return ::testing::AssertionFailure() << "no server child";
    AreaView ready;
    if (!ready.open(display_)) return ::testing::AssertionFailure() << "no API area on " << display_;
    program_ = program;
    argv_[0] = program_.data();
    if (qe_init_appl(1, argv_) < 1) return ::testing::AssertionFailure() << "no connection";
    qe_error_action(QE_ERROR_CALLBACK, note_error);
    return ::testing::AssertionSuccess();
  }
  // The client leaves; the server, whose only client it was, ends with 0.
  void stop_session() {
    if (server_ > 0) {
      qe_deinit_appl();
      EXPECT_EQ(exit_code(wait_child(server_, 5000)), 0);
      qe_set_displayname(display_.c_str());
      qe_free_shared_memory("qeapi");
    }
    unsetenv("QEDISPLAY");
  }

  std::string display_;
  pid_t server_ = -1;

 private:
  std::string program_;
  char* argv_[2] = {nullptr, nullptr};
};

class FixtureClientTest : public ::testing::Test, protected FixtureSession {};

}  // namespace qe::test
