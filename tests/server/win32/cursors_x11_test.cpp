// Pointer shapes and confinement as a client meets them: a server program in
// a child process on an Xvfb of the test's own, commands sent through the
// request transport, the sprite read back through XFixes and the pointer
// moved with xdotool (XTEST).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/cursors.h"
#include "server/win32/pointer_confine.h"
#include "server/win32/pointer_poll.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/transport/commands.h"
// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kSetSize = 0,   // tree arg[1] becomes arg[2] x arg[3] at (100, 100)
  kMoveTree,      // tree arg[1] at x = arg[2]
  kPlace,         // object arg[2] of tree arg[1]: at (10, -30), 60 x 20, mouse form arg[3]
  kClientLeft,    // window arg[1]'s client area on the screen
  kClientTop,
  kShowStandard,  // the display shows standard shape arg[1] (bypassing the server's numbers)
  kHover,         // hover processing on (arg[1] 0) or off
  kCurrent,       // the current cursor number
  kOwner,         // the owner of cursor number arg[1]
  kBusy,          // whether the asking task is marked busy
  kButtons,       // the button word
  kPoll,          // one pointer poll; 1 when the pointer is clipped now
  kPointerX,      // the pointer on the screen
  kPointerY,
  kSetCursorPos,  // set_cursor_pos(arg[1], arg[2]) in server coordinates
  kScreenHeight,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  platform::Display* d = s.display.get();
  switch (call.arg[0]) {
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, call.arg[2], call.arg[3]);
      return 0;
    }
    case kMoveTree: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = call.arg[2];
      return 0;
    }
    case kPlace: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = 10, o->y = -30, o->width = 60, o->height = 20;
      o->attr &= ~0x100u;
      o->mouse_form = uint8_t(call.arg[3]);
      return 0;
    }
    case kClientLeft:
    case kClientTop: return client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kShowStandard:
      return d && d->set_cursor(d->cursor_standard(platform::StandardCursor(call.arg[1]))) ? 0 : -1;
    case kHover: hover_suppressed() = call.arg[1] != 0; return 0;
    case kCurrent: return current_cursor();
    case kOwner: {
      const CursorRecord* r = cursor_record(call.arg[1]);
      return r ? r->owner : -1;
    }
    case kBusy: return cursor_task_busy(call.task) ? 1 : 0;
    case kButtons: return int32_t(pointer_button_word());
    case kPoll: (void)poll_pointer_state(); return confinement_request().clipped ? 1 : 0;
    case kPointerX:
    case kPointerY: {
      if (!d) return -1;
      const platform::Point p = d->pointer_position();
      return call.arg[0] == kPointerX ? p.x : p.y;
    }
    case kSetCursorPos: set_cursor_pos(call.arg[1], call.arg[2]); return 0;
    case kScreenHeight: return s.height_1 + 1;
  }
  return -1;
}

QE_CHILD(cursor_server) { run_probe_server(probe); }

// A 766-byte icon image: a black 8 x 8 square at the top left, the rest
// transparent (the server's layout: mask bit i % 8, transparent colour 15).
std::array<uint8_t, 766> square_image() {
  std::array<uint8_t, 766> image{};
  for (size_t i = 126; i < 766; ++i) image[i] = 0xff;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int i = (31 - y) * 32 + x;
      image[size_t(638 + i / 8)] &= uint8_t(~(1u << (i % 8)));
      image[size_t(126 + i / 2)] &= uint8_t((i & 1) ? 0xf0 : 0x0f);
    }
  return image;
}

// A second client that defines a cursor and leaves; its exit code is the number.
QE_CHILD(cursor_owner) {
  static char name[] = "cursorowner";
  static char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 101;
  const auto image = square_image();
  const int n = qe_alloc_cursor(image.data(), -1, -1);
  qe_deinit_appl();
  return n < 0 ? 102 : n;
}

struct Sprite {
  int width = 0, height = 0, xhot = -1, yhot = -1;
  std::vector<unsigned long> pixels;
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

class CursorsX11 : public XProbeClient {
 protected:
  void SetUp() override {
    // The theme every machine of the project has (scripts/setup.sh).
    setenv("XCURSOR_THEME", "Adwaita", 1);
    start("cux", "cursor_server", "cursorclient", "cursorrsc", kCurrent);
    if (IsSkipped() || HasFatalFailure()) return;
    x_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(x_);
    int event = 0, error = 0;
    ASSERT_TRUE(XFixesQueryExtension(x_, &event, &error));
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    XProbeClient::TearDown();
  }
  // A form of 200 x 120 at x with object kObject; its window and tree.
  int form(int32_t x, int32_t mouse_form, int32_t* tree_out = nullptr, int32_t object = kObject) {
    const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(tree, 0);
    EXPECT_EQ(ask(kSetSize, tree, 200, 120), 0);
    EXPECT_EQ(ask(kMoveTree, tree, x), 0);
    EXPECT_EQ(qe_obj_insert(tree, 2, 0, object, 0, -1, -1), object);
    EXPECT_EQ(ask(kPlace, tree, object, mouse_form), 0);
    const int window = qe_form_draw(tree);
    EXPECT_GT(window, 0);
    if (tree_out) *tree_out = tree;
    return window;
  }
  // The object's screen rectangle (x, y top left, right and bottom excluded).
  struct Box {
    int left, top, right, bottom;
  };
  Box object_box(int window) {
    // The object lies 10 right and 10 down in the client area (y -30, 20 high).
    const int left = ask(kClientLeft, window) + 10, top = ask(kClientTop, window) + 10;
    return {left, top, left + 60, top + 20};
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    run_output(argv);
  }
  void move_to(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }
  void over(int window) { move_to(ask(kClientLeft, window) + 100, ask(kClientTop, window) + 80); }
  Sprite sprite() {
    XSync(x_, False);
    Sprite s;
    XFixesCursorImage* image = XFixesGetCursorImage(x_);
    if (!image) return s;
    s.width = image->width, s.height = image->height, s.xhot = image->xhot, s.yhot = image->yhot;
    s.pixels.assign(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return s;
  }
  Sprite sprite_of_standard(qe::platform::StandardCursor shape) {
    EXPECT_EQ(ask(kShowStandard, int32_t(shape)), 0);
    return sprite();
  }
  bool pressed() {
    return poll_for([] { return ask(kButtons) & 1; });
  }
  bool released() {
    return poll_for([] { return ask(kButtons) == 0; });
  }
  bool pointer_inside(const Box& b) {
    const int x = ask(kPointerX), y = ask(kPointerY);
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
  }

  static constexpr int32_t kObject = 7;
  ::Display* x_ = nullptr;
};

TEST_F(CursorsX11, AShapeNumberShowsOnEveryServerWindow) {
  ASSERT_EQ(ask(kHover, 1), 0);  // the pointer's moves leave the shape alone
  const int a = form(40, 0), b = form(400, 0, nullptr, kObject + 1);
  over(a);
  const Sprite size_all = sprite_of_standard(qe::platform::StandardCursor::SizeAll);
  const Sprite arrow = sprite_of_standard(qe::platform::StandardCursor::Arrow);
  ASSERT_NE(size_all, arrow);
  ASSERT_EQ(_qe_set_fkt(QE_CMD_set_cursor_form, 1, intptr_t(5)), 0);
  for (int window : {a, b}) {
    over(window);
    EXPECT_EQ(sprite(), size_all) << window;
  }
  ASSERT_EQ(_qe_set_fkt(QE_CMD_set_cursor_form, 1, intptr_t(-1)), 0);
  EXPECT_EQ(sprite(), arrow);
  EXPECT_EQ(_qe_set_fkt(QE_CMD_set_cursor_form, 1, intptr_t(23)), -1);
  EXPECT_EQ(sprite(), arrow);
}

TEST_F(CursorsX11, TheShapeOfTheObjectUnderThePointerReachesTheScreen) {
  ASSERT_EQ(ask(kHover, 1), 0);
  const int window = form(40, 4);
  const Box box = object_box(window);
  move_to(box.left + 5, box.top + 5);
  const Sprite ibeam = sprite_of_standard(qe::platform::StandardCursor::IBeam);
  const Sprite wait = sprite_of_standard(qe::platform::StandardCursor::Wait);
  ASSERT_EQ(ask(kShowStandard, int32_t(qe::platform::StandardCursor::Arrow)), 0);
  ASSERT_EQ(ask(kHover, 0), 0);
  move_to(box.left + 6, box.top + 5);
  ASSERT_TRUE(poll_for([] { return ask(kCurrent) == 4; }));
  EXPECT_EQ(sprite(), ibeam);
  // The busy look, then the object's shape again.
  EXPECT_EQ(qe_set_cursor_mode(QE_CURSOR_BUSY), QE_CURSOR_BUSY);
  EXPECT_EQ(ask(kBusy), 1);
  EXPECT_EQ(sprite(), wait);
  EXPECT_EQ(qe_set_cursor_mode(QE_CURSOR_NORMAL), 1);
  EXPECT_EQ(ask(kBusy), 0);
  EXPECT_EQ(sprite(), ibeam);
}

TEST_F(CursorsX11, UserCursorsComeAndGoThroughTheTransport) {
  ASSERT_EQ(ask(kHover, 1), 0);
  over(form(40, 0));
  const auto image = square_image();
  ASSERT_EQ(qe_alloc_cursor(image.data(), -1, -1), 22);
  ASSERT_EQ(_qe_set_fkt(QE_CMD_set_cursor_form, 1, intptr_t(22)), 0);
  EXPECT_EQ(sprite().xhot, 16);
  // A new shape for the number that shows is shown at once.
  EXPECT_EQ(qe_change_cursor(22, image.data(), 3, 5), 22);
  const Sprite made = sprite();
  EXPECT_EQ(made.xhot, 3);
  EXPECT_EQ(made.yhot, 26);
  ASSERT_EQ(made.width, 32);
  EXPECT_EQ(made.pixels[0] & 0xffffffffu, 0xff000000u);
  EXPECT_EQ(made.pixels[8] >> 24 & 0xff, 0u);
  EXPECT_EQ(qe_free_cursor(22), 22);
  EXPECT_EQ(ask(kCurrent), 0);
  EXPECT_EQ(ask(kOwner, 22), 0);
  // An image address outside the client's own module is not read.
  const intptr_t outside = 0x10000010;
  EXPECT_EQ(_qe_set_fkt(QE_CMD_alloc_cursor, 4, intptr_t(-1), outside, intptr_t(-1), intptr_t(-1)), -1);
  EXPECT_EQ(ask(kOwner, 22), 0);
}

TEST_F(CursorsX11, AClientThatLeavesTakesItsCursorsAlong) {
  const pid_t other = spawn_child("cursor_owner");
  ASSERT_GT(other, 0);
  EXPECT_EQ(exit_code(wait_child(other, 20000)), 22);
  EXPECT_EQ(ask(kOwner, 22), 0);
  const auto image = square_image();
  EXPECT_EQ(qe_alloc_cursor(image.data(), -1, -1), 22);
}

TEST_F(CursorsX11, AConfinedPointerStaysInTheObjectWhileTheButtonIsHeld) {
  int32_t tree = -1;
  const int window = form(200, 0, &tree);
  const Box box = object_box(window);
  const Box far{700, 500, 701, 501};

  // Mode 1: held in until the button comes up.
  move_to(box.left + 20, box.top + 10);
  xdotool({"mousedown", "1"});
  ASSERT_TRUE(pressed());
  ASSERT_EQ(qe_clip_cursor(tree, kObject, QE_CLIP_CURSOR_ALWAYS | 0x10, nullptr), 0);
  ASSERT_EQ(ask(kPoll), 1);
  move_to(far.left, far.top);
  EXPECT_TRUE(pointer_inside(box)) << ask(kPointerX) << "," << ask(kPointerY);
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(released());
  EXPECT_EQ(ask(kPoll), 0);
  move_to(far.left, far.top);
  EXPECT_TRUE(pointer_inside(far));

  // Moving the pointer lifts a when-pressed confinement.
  move_to(box.left + 20, box.top + 10);
  xdotool({"mousedown", "1"});
  ASSERT_TRUE(pressed());
  ASSERT_EQ(qe_clip_cursor(tree, kObject, QE_CLIP_CURSOR_WHEN_PRESSED | 0x10, nullptr), 0);
  ASSERT_EQ(ask(kPoll), 1);
  const int height = ask(kScreenHeight);
  ASSERT_EQ(ask(kSetCursorPos, 600, height - 1 - 400), 0);
  EXPECT_EQ(ask(kPointerX), 600);
  EXPECT_EQ(ask(kPointerY), 400);
  EXPECT_EQ(ask(kPoll), 0);
  move_to(far.left, far.top);
  EXPECT_TRUE(pointer_inside(far)) << ask(kPointerX) << "," << ask(kPointerY);
  // Without the grab the release reaches only the window under the pointer.
  move_to(box.left + 20, box.top + 10);
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(released());

  // Mode & 3 = 0 switches it off while the button is still held.
  move_to(box.left + 20, box.top + 10);
  xdotool({"mousedown", "1"});
  ASSERT_TRUE(pressed());
  ASSERT_EQ(qe_clip_cursor(tree, kObject, QE_CLIP_CURSOR_ALWAYS | 0x10, nullptr), 0);
  ASSERT_EQ(ask(kPoll), 1);
  ASSERT_EQ(qe_clip_cursor(tree, kObject, 0x10, nullptr), 0);
  EXPECT_EQ(ask(kPoll), 0);
  move_to(far.left, far.top);
  EXPECT_TRUE(pointer_inside(far));
  move_to(box.left + 20, box.top + 10);
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(released());

  // A missing object is refused.
  EXPECT_EQ(qe_clip_cursor(tree, 4711, QE_CLIP_CURSOR_ALWAYS | 0x10, nullptr), -1);
}

}  // namespace
