// The frame a form's window opens with, from a real client: a server program
// in a child process on an Xvfb of the test's own, the pointer driven
// through xdotool (XTEST) from the test, each step awaited in the server's
// state before the next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/frame_hit.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kShape,          // tree arg[1]: 200 x 150 at (100, 100), attr |= arg[2], elements := arg[3]
  kHandle,         // the handle word of tree arg[1]
  kClientLeft,     // the screen rectangle of window arg[1]'s platform window
  kClientTop,
  kClientWidth,
  kRecordWidth,    // the width of window arg[1]'s record
  kButtons,        // the pointer's buttons as the server read them
  kPointerX,       // the pointer as the server keeps it, server coordinates
  kMinimiseX,      // where window arg[1]'s minimise button lies from its frame's left and bottom
  kMinimiseY,
  kHitAt,          // window arg[1]'s frame part at arg[2], arg[3] from its frame's left and bottom
};

const qe::window_rec* record(int32_t window) { return qe::find_window_by_handle(window); }

qe::QeRect area(int32_t window, int32_t which) {
  const qe::window_rec* w = record(window);
  if (!w || !w->area_record) return {};
  return static_cast<const qe::area_rec*>(w->area_record)->rect[which];
}

int32_t client_width(int32_t window) {
  const qe::ScreenState& s = qe::screen_state();
  const auto client = s.display ? s.display->client_rect(qe::platform::WindowId(window)) : std::nullopt;
  return client ? int32_t(client->width()) : -1;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  const int32_t window = int32_t(call.arg[1]);
  switch (call.arg[0]) {
    case kStackSize: return int32_t(window_stack().size());
    case kShape: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = 100;
      head->y = head->design_rect[1] = 100;
      head->width = head->design_rect[2] = 200;
      head->height = head->design_rect[3] = 150;
      head->attr |= uint32_t(call.arg[2]);
      head->elements = int16_t(call.arg[3]);
      return 0;
    }
    case kHandle: {
      const obj_rec* head = find_obj(call.arg[1], -1);
      return head ? int32_t(head->handle) : -1;
    }
    case kClientLeft:
    case kClientTop: return client_corner(window, call.arg[0] == kClientLeft);
    case kClientWidth: return client_width(window);
    case kRecordWidth: return record(window) ? record(window)->w : -1;
    case kButtons: return int32_t(pointer_button_word());
    case kPointerX: return pointer_position().x;
    case kMinimiseX:
    case kMinimiseY: {
      const QeRect m = area(window, kAreaMinimise), frame = area(window, kAreaObject);
      if (!area_present(m)) return -1;
      return call.arg[0] == kMinimiseX ? m.x + m.w / 2 - frame.x : m.y + m.h / 2 - frame.y;
    }
    case kHitAt: {
      const window_rec* w = record(window);
      if (!w || !w->area_record) return -99;
      const QeRect frame = area(window, kAreaObject);
      return frame_hit_test(w->tree, static_cast<const area_rec*>(w->area_record), 0, frame.x + call.arg[2],
                            frame.y + call.arg[3]);
    }
  }
  return -1;
}

QE_CHILD(frame_server) { qe::test::run_probe_server(probe); }

class WindowFrameClient : public XProbeClient {
 protected:
  void SetUp() override {
    start("wfc", "frame_server", "frameclient", "frametest", kStackSize);
    if (IsSkipped() || HasFatalFailure()) return;
    // Object word 0 of the probe means none: the forms' trees start at 1.
    ASSERT_EQ(qe_obj_insert(-1, 13, 0, -1, 0, -1, -1), 0);
  }
  // A form of 200 x 150 with the attributes and frame parts given; its tree in *tree.
  static int form(uint32_t attr, int16_t elements, int32_t* tree) {
    *tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GT(*tree, 0);
    EXPECT_EQ(ask(kShape, *tree, int32_t(attr), elements), 0);
    return qe_form_draw(*tree);
  }
  static void xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    run_output(argv);
  }
  // Polls the server for up to about `seconds` until `done` holds.
  template <class Done>
  static bool await(Done done, int seconds = 10) {
    for (int k = 0; k < seconds * 100; ++k) {
      if (done()) return true;
      usleep(10000);
    }
    return done();
  }
};

// A size box on a window whose frame the server draws (through the window's
// own buffer): a press on the frame's right edge starts a resize that
// follows the pointer; its end tells the client and lets the button go.
TEST_F(WindowFrameClient, AWindowWithASizeBoxIsResizedByDraggingItsFrame) {
  int32_t tree = -1;
  const int window = form(0x1000, 0x20 | 0x10, &tree);
  ASSERT_GT(window, 0);
  EXPECT_TRUE(ask(kHandle, tree) & 0x40000);
  const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
  const int32_t width = ask(kClientWidth, window);
  ASSERT_GE(left, 0);
  ASSERT_GT(width, 0);
  ASSERT_TRUE(await([&] { return ask(kRecordWidth, window) > 0; }));
  const int32_t x = left + width - 2, y = top + 75;
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  ASSERT_TRUE(await([&] { return ask(kPointerX) == x; })) << "the server never saw the pointer there";
  xdotool({"mousedown", "1"});
  ASSERT_TRUE(await([&] { return (ask(kButtons) & 1) != 0; })) << "the server never held the press";
  // Until the resize has begun, a movement is not followed: move on step by
  // step until one is.
  bool grew = false;
  int32_t to = x;
  for (int step = 0; step < 10 && !grew; ++step) {
    to += 10;
    xdotool({"mousemove", std::to_string(to), std::to_string(y)});
    grew = await([&] { return ask(kClientWidth, window) > width; }, 2);
  }
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(grew) << "the frame was not dragged";
  // The release ends the resize: the client hears of it, and the record
  // follows the platform window.
  bool sized = false;
  EXPECT_TRUE(await([&] {
    Qe_event e;
    while (!sized && qe_read_event(&e) != -1) sized = e.object == -10;
    return sized;
  })) << "no size event";
  const int32_t now = ask(kClientWidth, window);
  EXPECT_GT(now, width);
  EXPECT_LE(now, width + to - x);
  EXPECT_TRUE(await([&] { return ask(kRecordWidth, window) == now; }));
  // The resize took the release, but the server knows the button is up.
  EXPECT_TRUE(await([&] { return ask(kButtons) == 0; }, 5)) << "the server still holds the button";
}

// Only a program's first window has a minimise button: the frame of its
// second one answers none where the first one has it.
TEST_F(WindowFrameClient, AProgramsSecondWindowHasNoMinimiseButton) {
  // Drawn through their own buffers, the frames answer for their buttons.
  constexpr uint32_t kOwnBuffer = 0x1000;
  constexpr int16_t kFrameParts = 0x2000 | 0x4 | 0x10 | 0x2;
  int32_t first_tree = -1, second_tree = -1;
  const int first = form(kOwnBuffer, kFrameParts, &first_tree);
  ASSERT_GT(first, 0);
  const int32_t mx = ask(kMinimiseX, first), my = ask(kMinimiseY, first);
  ASSERT_GE(mx, 0) << "the first window has no minimise button";
  EXPECT_EQ(ask(kHitAt, first, mx, my), qe::kHitMinimiseButton);
  const int second = form(kOwnBuffer, kFrameParts, &second_tree);
  ASSERT_GT(second, 0);
  EXPECT_EQ(ask(kMinimiseX, second), -1);
  EXPECT_NE(ask(kHitAt, second, mx, my), qe::kHitMinimiseButton);
}

}  // namespace
