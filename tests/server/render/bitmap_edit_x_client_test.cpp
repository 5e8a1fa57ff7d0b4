// The pointer confinement of a bitmap edit on X: a server program in a child
// process on an Xvfb of the test's own, the pointer driven by xdotool (XTEST)
// and read back from X.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/core/pointer_input.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/pointer_poll.h"
#include "tests/support/poll.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kBmp = 1;
constexpr int32_t kX = 10, kY = -60, kW = 30, kH = 20;  // the bitmap in its window
enum ProbeQuestion : int32_t {
  kReady = 0,
  kSetUp,       // tree arg[1]: the window and a pencil bitmap with QE_CLIP_CURSOR (flag 78 := arg[2])
  kClientLeft,  // of window arg[1]
  kClientTop,
  kButtons,     // the buttons the server holds down
  kConfined,    // 1 while the display keeps the pointer in a rectangle
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  constexpr uint32_t kSelectable = 0x1, kClipCursor = 0x40000000, kNoFrame = 0x800;
  switch (call.arg[0]) {
    case kReady: return 0;
    case kSetUp: {
      obj_rec* head = find_obj(call.arg[1], -1);
      obj_rec* o = find_obj(call.arg[1], kBmp);
      if (!head || !o) return -1;
      place_form_head(head, 200, 150);
      o->x = kX, o->y = kY, o->width = kW, o->height = kH;
      o->attr = kNoFrame, o->handle = kSelectable | kClipCursor, o->event_mode = 0;
      o->v_length = 1 | 12 << 8;
      return call.arg[2] ? set_state_flag(78) : clear_state_flag(78);
    }
    case kClientLeft:
    case kClientTop: return client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kButtons: return int32_t(pointer_button_word() & 7);
    case kConfined: return confinement_request().clipped ? 1 : 0;
  }
  return -1;
}

QE_CHILD(bitmap_edit_x_server) { run_probe_server(probe); }

// A 24-bit BMP of kW x kH, all black.
std::vector<uint8_t> black_bmp() {
  const int32_t row = (kW * 3 + 3) / 4 * 4, size = 54 + row * kH;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, kW, 4), put(22, kH, 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * kH), 4);
  return b;
}

class BitmapEditX : public XProbeClient {
 protected:
  void SetUp() override {
    start("bex", "bitmap_edit_x_server", "bitmapeditx", "bitmapeditx", kReady);
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 33, 0, kBmp, 0, -1, -1), kBmp);
  }
  // The form shown with flag 78 as given; false when it is not on the screen.
  bool show(bool flag78) {
    if (ask(kSetUp, tree_, flag78 ? 1 : 0) < 0) return false;
    const auto b = black_bmp();
    if (qe_set_bitmap(tree_, kBmp, QE_IMAGE_BMP, b.data(), long(b.size())) != 0) return false;
    window_ = qe_form_draw(tree_);
    left_ = ask(kClientLeft, window_), top_ = ask(kClientTop, window_);
    return window_ > 0 && left_ >= 0;
  }
  static int32_t pointer_x() {
    const std::string out = run_output({"xdotool", "getmouselocation", "--shell"});
    const size_t at = out.find("X=");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 2);
  }
  // Waits, as a safety net of seconds, until the probe answers `want`.
  static bool until(int32_t question, int32_t want) {
    return qe::test::poll_for([&] { return ask(question) == want; }, std::chrono::seconds(30));
  }
  // Presses inside the bitmap, tries to leave it to the right while held,
  // then again after the release: where X put the pointer each time.
  void drag_out(int32_t* held_x, int32_t* free_x, bool confined) {
    const int32_t y = top_ - kY - kH / 2;  // the bitmap's middle row, from the client's top
    const std::string far = std::to_string(left_ + kX + kW + 100), row = std::to_string(y);
    run_output({"xdotool", "mousemove", std::to_string(left_ + kX + 4), row, "mousedown", "1"});
    ASSERT_TRUE(until(kButtons, 1));
    if (confined) {
      ASSERT_TRUE(until(kConfined, 1));
    }
    run_output({"xdotool", "mousemove", far, row});
    *held_x = pointer_x();
    run_output({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(until(kButtons, 0));
    ASSERT_TRUE(until(kConfined, 0));
    run_output({"xdotool", "mousemove", far, row});
    *free_x = pointer_x();
  }

  int32_t tree_ = -1;
  int window_ = 0;
  int32_t left_ = -1, top_ = -1;
};

TEST_F(BitmapEditX, PointerStaysInTheObjectWhileHeldAndIsFreeAfter) {
  ASSERT_TRUE(show(false));
  int32_t held_x = 0, free_x = 0;
  drag_out(&held_x, &free_x, true);
  EXPECT_LE(held_x, left_ + kX + kW) << "inside the bitmap while the button is held";
  EXPECT_GE(held_x, left_ + kX);
  EXPECT_EQ(free_x, left_ + kX + kW + 100);
}

TEST_F(BitmapEditX, StateFlag78LeavesThePointerFree) {
  ASSERT_TRUE(show(true));
  int32_t held_x = 0, free_x = 0;
  drag_out(&held_x, &free_x, false);
  EXPECT_EQ(held_x, left_ + kX + kW + 100);
  EXPECT_EQ(free_x, held_x);
}

}  // namespace
