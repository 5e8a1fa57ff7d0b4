// Presses on an icon list and an icon button as a client sees them: a server
// program in a child process on the display in memory, the pointer injected
// there, the events read by this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "library/core/heap.h"
#include "platform/input.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/icons/icon_layout.h"
#include "server/win32/display_open.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3, kButton = 4, kItems = 8;
enum ProbeQuestion : int32_t {
  kSetUp = 0,   // tree arg[1]: the window, the list of kItems items, the icon button
  kClick,       // item arg[2] of tree arg[1]'s list (-1: the button): arg[3] 0 left, 1 right, 2 double
  kPress,       // left button down on item arg[2] (-1: the button)
  kMoveOff,     // the pointer 40 pixels right
  kReleaseFar,  // the pointer to the screen's free corner, the button up there
  kMarks,       // the selection bits of tree arg[1]'s list
  kCurrent,     // its current item
  kPixel,       // the screen pixel in the middle of tree arg[1]'s button
  kStackSize,
};

using qe::platform::MouseButton;

// Screen point of an item's image centre, or of the button's centre, from
// the window's client origin.
bool point_of(int32_t tree, int32_t item, int32_t* x, int32_t* y) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  obj_rec* o = find_obj(tree, item < 0 ? kButton : kList);
  if (!head || !o) return false;
  draw_env* env = alloc_env();
  const bool placed = select_window_area(head, 0) == 0;
  const int32_t wx = drawing_state().origin_x, wy = drawing_state().origin_y;
  free_env(env);
  if (!placed) return false;
  if (item < 0) {
    *x = wx + o->x + o->width / 2, *y = wy + o->y + o->height / 2;
    return true;
  }
  const ltext_rec* t = icon_list_of(o);
  int32_t gx = 0, gy = 0;
  if (!t || !icon_grid_origin(o, &gx, &gy)) return false;
  const QeRect r = icon_rect(t->image_rects, *t, item);
  *x = wx + gx + r.x + r.w / 2, *y = wy + gy + r.y + r.h / 2;
  return r.w > 0;
}

// Each step moves the pointer there when it is elsewhere, then presses (1),
// releases (0) or leaves the button (-1).
struct Step {
  int32_t x, y, down;
};
int32_t inject(const std::vector<Step>& steps, MouseButton b = MouseButton::Left) {
  using namespace qe;
  ScreenState& s = screen_state();
  if (!s.display) return -1;
  platform::Injector in(*s.display);
  for (const Step& step : steps) {
    const platform::Point p{step.x, s.height_1 - step.y};
    if (s.display->pointer_position() != p && !in.move(p)) return -1;
    if (step.down >= 0 && !in.button(b, step.down == 1)) return -1;
  }
  return 0;
}

int32_t set_up(int32_t tree) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  obj_rec* o = find_obj(tree, kList);
  obj_rec* b = find_obj(tree, kButton);
  ltext_rec* t = o ? icon_list_of(o) : nullptr;
  if (!head || !t || !b) return -1;
  head->x = head->design_rect[0] = 100, head->y = head->design_rect[1] = 300;
  head->width = head->design_rect[2] = 300, head->height = head->design_rect[3] = 200;
  o->x = 10, o->y = -190, o->width = 200, o->height = 180, o->design = 1;
  o->attr &= ~0x100u;
  o->handle = 0x9 | QE_MULTIPLE | QE_ENABLE_DRAG_DROP;
  b->x = 220, b->y = -60, b->width = 50, b->height = 50;
  b->attr &= ~0x100u;
  b->handle = 0x9;
  t->lines = static_cast<char16_t**>(qe_calloc(kItems, sizeof(char16_t*)));
  for (int32_t i = 0; i < kItems; ++i) t->lines[i] = mem_wcsdup(u"ab");
  t->values = static_cast<int32_t*>(qe_calloc(kItems, sizeof(int32_t)));
  t->marks = static_cast<uint8_t*>(qe_calloc(kItems / 8 + 1, 1));
  t->line_count = kItems;
  return 0;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  const int32_t tree = call.arg[1];
  int32_t x = 0, y = 0;
  const ScreenState& s = screen_state();
  // Only questions about the list look it up: a failed lookup fails the request.
  const bool about_list = call.arg[0] == kMarks || call.arg[0] == kCurrent;
  obj_rec* o = about_list ? find_obj(tree, kList) : nullptr;
  const ltext_rec* t = o ? icon_list_of(o) : nullptr;
  switch (call.arg[0]) {
    case kSetUp: return set_up(tree);
    case kClick: {
      if (!point_of(tree, call.arg[2], &x, &y)) return -1;
      const MouseButton b = call.arg[3] == 1 ? MouseButton::Right : MouseButton::Left;
      if (call.arg[3] == 2) return inject({{x, y, 1}, {x, y, 0}, {x, y, 1}, {x, y, 0}}, b);
      return inject({{x, y, 1}, {x, y, 0}}, b);
    }
    case kPress: return point_of(tree, call.arg[2], &x, &y) ? inject({{x, y, 1}}) : -1;
    case kMoveOff: {
      const platform::Point p = s.display->pointer_position();
      return inject({{p.x + 40, s.height_1 - p.y, -1}});
    }
    case kReleaseFar: return inject({{s.width_1 - 5, 5, -1}, {s.width_1 - 5, 5, 0}});
    case kMarks: return t && t->marks ? t->marks[0] : -1;
    case kCurrent: return t ? t->word[kIconCurrent] : -2;
    case kPixel: {
      if (!point_of(tree, -1, &x, &y)) return -1;
      s.display->flush();
      uint8_t* p = read_screen_pixels(x, y, 1, 1, nullptr, 32);
      const int32_t v = p ? int32_t(*reinterpret_cast<uint32_t*>(p) & 0xFFFFFF) : -1;
      mem_free(p);
      return v;
    }
    case kStackSize: return int32_t(window_stack().size());
  }
  return -1;
}

QE_CHILD(icon_list_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

class IconListClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("ilc", "icon_list_server", "iconlistclient"));
    for (int k = 0; k < 3000 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("iconlistclient"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 32, 0, kList, 0, -1, -1), kList);
    ASSERT_EQ(qe_obj_insert(tree_, 10, 0, kButton, 0, -1, -1), kButton);
    ASSERT_EQ(ask(kSetUp, tree_), 0);
    ASSERT_GT(qe_form_draw(tree_), 0);
  }
  void TearDown() override { stop_session(); }

  // The events up to and with the first of `code` (a bounded wait of seconds).
  static std::vector<Qe_event> events_until(int32_t code) {
    std::vector<Qe_event> out;
    for (int k = 0; k < 3000; ++k) {
      for (Qe_event e{}; qe_read_event(&e) != -1;) {
        out.push_back(e);
        if (e.object == code) return out;
      }
      usleep(10000);
    }
    ADD_FAILURE() << "no event " << code;
    return out;
  }

  int32_t tree_ = -1;
};

TEST_F(IconListClient, PressesOnItemsAndTheButtonReachTheClient) {
  // A click on item 3: the list's event with the item.
  ASSERT_EQ(ask(kClick, tree_, 3, 0), 0);
  std::vector<Qe_event> seen = events_until(kList);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().source_pos, 3);
  EXPECT_EQ(seen.back().doubleclick, 0);

  // Slid off the button before the release: no event, and the button looks
  // as before once the two clicks after it are through.
  const int32_t unpressed = ask(kPixel, tree_);
  ASSERT_GE(unpressed, 0);
  ASSERT_EQ(ask(kPress, tree_, -1), 0);
  ASSERT_EQ(ask(kMoveOff), 0);
  ASSERT_EQ(ask(kReleaseFar), 0);
  // Two clicks at once are a double click: the client reads its flag.
  ASSERT_EQ(ask(kClick, tree_, 2, 2), 0);
  bool marked = false;
  for (int n = 0; n < 2 && !marked; ++n)
    for (const Qe_event& e : events_until(kList)) {
      EXPECT_NE(e.object, kButton);
      marked = marked || (e.object == kList && e.source_pos == 2 && e.doubleclick == 1);
    }
  EXPECT_TRUE(marked);
  EXPECT_EQ(ask(kPixel, tree_), unpressed);

  // The right button makes an unselected item current only.
  ASSERT_EQ(ask(kMarks, tree_) & (1 << 5), 0);
  ASSERT_EQ(ask(kClick, tree_, 5, 1), 0);
  (void)events_until(kList);
  EXPECT_EQ(ask(kCurrent, tree_), 5);
  EXPECT_EQ(ask(kMarks, tree_) & (1 << 5), 0);
}

}  // namespace
