// Where a form's window opens: scaled forms, corner anchoring, embedding,
// centring on a monitor, keeping on the screen, cascading and the buffering
// of small displays.
#include <gtest/gtest.h>

#include "server/core/pointer_input.h"
#include "server/core/server.h"
#include "server/core/window_buffers.h"
#include "server/objects/area_rec.h"
#include "server/forms/areas.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class Placement : public FormOpen {
 protected:
  void TearDown() override {
    server_state().scale = 0;
    event_sources().pointer_mode = nullptr;
    FormOpen::TearDown();
  }
};

TEST_F(Placement, AScaledFormTwiceTooWideOpensAtTheScreenWidthWithHalfItsHeight) {
  server_state().scale = 200;
  set_state_flag(kFlagScaleOption);
  event_sources().pointer_mode = [] { return int32_t(2); };
  // A width whose outer width at 200 % is 1600: twice the screen.
  const int32_t probe = window_tree(0, 200, 800, 200);
  area_rec a;
  calc_window_areas(head(probe), &a);
  const int32_t frame = a.rect[kAreaObject].w - 800;
  ASSERT_EQ(frame % 2, 0);
  const int32_t tree = window_tree(0, 200, (1600 - frame) / 2, 100);
  const qe::Placement p = place_form(head(tree), -1, 0, true);
  EXPECT_TRUE(p.scaled);
  // Laid out at the screen width, its frame included, with half the scaled
  // height (its frame comes on top of that).
  EXPECT_EQ(head(tree)->width + frame, 800);
  EXPECT_GE(head(tree)->height, 100);
  EXPECT_LT(head(tree)->height, 200);
  // With flag 0x10 it is left alone.
  form_open_calls().clear();
  const int32_t other = window_tree(0, 200, (1600 - frame) / 2, 100);
  EXPECT_FALSE(place_form(head(other), -1, kFormNoFit, true).scaled);
}

TEST_F(Placement, CornerAnchoringAsATable) {
  struct Case {
    const char* what;
    uint32_t bits;
    int32_t x, y;
  } cases[] = {
      {"bit 24: top-left", 1u << 24, 100, 140},
      {"bit 25: bottom-left", 1u << 25, 100, 100},
      {"bit 26: top-right", 1u << 26, 150, 140},
      {"bit 27: bottom-right", 1u << 27, 150, 100},
      {"bits 24 and 26: the first wins", (1u << 24) | (1u << 26), 100, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t tree = window_tree(100, 100, 200, 120);
    obj_rec* h = head(tree);
    h->width = 150, h->height = 80;  // changed by the client
    h->attr |= c.bits | 0x2;         // 0x2: no centring on a monitor
    (void)place_form(h, -1, 0, true);
    EXPECT_EQ(h->x, c.x);
    EXPECT_EQ(h->y, c.y);
  }
}

TEST_F(Placement, EmbeddingIntoAnObjectOfAnotherWindow) {
  const int32_t host_tree = window_tree(100, 100, 300, 200);
  const int32_t host = open(host_tree);
  ASSERT_GT(host, 0);
  obj_rec* holder = find_obj(host_tree, text_number(host_tree, 0));
  holder->x = 20, holder->y = -100, holder->width = 100, holder->height = 80;
  const int32_t position = (current_rsc() << 24) | (host_tree << 16) | holder->name;
  const QeRect client = static_cast<const area_rec*>(record(host)->area_record)->rect[kAreaClient];

  // Smaller than the host object, keeping its aspect: centred, not enlarged.
  const int32_t small = window_tree(0, 0, 40, 30);
  head(small)->attr |= 0x2;
  const qe::Placement p = place_form(head(small), position, kFormEmbedded, true);
  EXPECT_EQ(p.host_window, host);
  EXPECT_EQ(head(small)->width, 40);
  EXPECT_EQ(head(small)->height, 30);
  EXPECT_EQ(head(small)->x, client.x + 20 + 50 - 20);
  EXPECT_EQ(head(small)->y, client.y + client.h - 100 + 40 - 15);
  EXPECT_EQ(head(small)->attr & 0xc800u, 0xc800u);
  EXPECT_EQ(head(small)->elements, 0);
  ASSERT_EQ(record(host)->children.size(), 1u);
  EXPECT_EQ(record(host)->children[0].object, holder->name);

  // A missing host: an ordinary window without owner.
  const int32_t lost = window_tree(300, 300, 80, 60);
  const int32_t missing = (current_rsc() << 24) | (host_tree << 16) | 999;
  const int32_t window = open(lost, missing, kFormEmbedded);
  ASSERT_GT(window, 0);
  EXPECT_EQ(record(window)->parent, 0);
  EXPECT_EQ(record(window)->flags & 0x10u, 0u);
  EXPECT_EQ(record(host)->children.size(), 1u);
}

// Two monitors side by side, the right one 300 rows high at the bottom of a
// screen of 1600 x 600: the screen holds places that no monitor shows.
TEST_F(Placement, AWindowOffEveryMonitorIsCentredOnTheOneBelowIt) {
  ScreenState& s = screen_state();
  const int32_t width_1 = s.width_1;
  const auto monitors = s.monitors;
  s.width_1 = 1599;
  s.monitors = {platform::Rect{0, 0, 800, 600}, platform::Rect{800, 300, 1600, 600}};
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t want_x, want_y;
  } cases[] = {
      {"above the right monitor", 1000, 400, 1100, 125},
      {"its centre on the right monitor", 1000, 100, 1000, 100},
      {"its centre on the left monitor", 100, 400, 100, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t tree = window_tree(c.x, c.y, 200, 50);
    obj_rec* h = head(tree);
    (void)place_form(h, -1, 0, true);
    EXPECT_EQ(h->x, c.want_x);
    EXPECT_EQ(h->y, c.want_y);
  }
  s.width_1 = width_1;
  s.monitors = monitors;
}

TEST_F(Placement, ASecondWindowCascadesFromTheFirstAndStaysOnTheScreen) {
  const int32_t first_tree = window_tree(100, 300, 200, 120);
  ASSERT_GT(open(first_tree), 0);
  area_rec ref;
  calc_window_areas(head(first_tree), &ref);
  const int32_t caption = area_present(ref.rect[kAreaCaption]) ? ref.rect[kAreaCaption].h : -1;

  const int32_t second_tree = window_tree(0, 0, 150, 100);
  obj_rec* second = head(second_tree);
  area_rec areas;
  calc_window_areas(second, &areas);
  ASSERT_EQ(place_new_window(second, &areas, 0, 0), 1);
  EXPECT_EQ(second->x, 2 * ref.rect[kAreaClient].x - ref.rect[kAreaObject].x + caption);
  EXPECT_LT(second->y, head(first_tree)->y + head(first_tree)->height);

  // One that would leave the screen on the right is moved left to its edge.
  head(first_tree)->x = 700;
  const int32_t wide_tree = window_tree(0, 0, 150, 100);
  obj_rec* wide = head(wide_tree);
  calc_window_areas(wide, &areas);
  const int32_t left_frame = std::abs(areas.rect[kAreaInner].x - areas.rect[kAreaObject].x);
  ASSERT_EQ(place_new_window(wide, &areas, 0, 0), 1);
  EXPECT_EQ(wide->x, 800 - 150 - left_frame);

  // Without a reference (another program's task), a cascading tree keeps its place.
  const int32_t alone_tree = window_tree(40, 50, 100, 80);
  obj_rec* alone = head(alone_tree);
  alone->attr |= 0x200;
  set_current_task(3);
  ASSERT_EQ(place_new_window(alone, &areas, 0, 0), 1);
  EXPECT_EQ(alone->x, 40);
  EXPECT_TRUE(alone->attr & 0x2);
}

TEST_F(Placement, BufferingFollowsTheDisplayDepth) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  obj_rec* h = head(tree);
  struct Case {
    const char* what;
    int32_t bits;
    uint32_t attr;
    int32_t mode;
  } cases[] = {
      {"own buffer at 32 bits", 32, 0x1000, 7},
      {"own buffer at 8 bits without 0x800", 8, 0x1000, 0},
      {"own buffer at 8 bits with 0x800", 8, 0x1800, 7},
      {"0x800 without a surface", 32, 0x800, 0},
      {"nothing asked", 32, 0, 0},
  };
  const int32_t bits = screen_state().bits;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen_state().bits = c.bits;
    h->attr = c.attr;
    EXPECT_EQ(get_window_buffer_mode(h), c.mode);
    EXPECT_EQ(window_mode_bit4(find_obj(tree, text_number(tree, 0))), c.mode & 4);
  }
  screen_state().bits = bits;
  EXPECT_EQ(get_window_buffer_mode(nullptr), 0);
  h->typ = QE_TEXT;
  h->attr = 0x1000;
  EXPECT_EQ(get_window_buffer_mode(h), 1);
  h->typ = QE_FIRSTOBJECT;
}

// A window drawn again after its client moved it off the screen comes back
// whichever edge it left by: its client area ends on the screen.
TEST_F(Placement, KeepingOnTheScreenPullsWindowsBackOverEveryEdge) {
  pointer_position() = {400, 300};
  struct Case {
    const char* what;
    int32_t x, y;
  } cases[] = {
      {"off the left", -500, 200},
      {"off the right", 900, 200},
      {"off the top", 200, 700},
      {"off the top right", 1200, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t tree = window_tree(c.x, c.y, 200, 120);
    obj_rec* h = head(tree);
    (void)place_form(h, -1, 0, false);
    area_rec a;
    calc_window_areas(h, &a);
    const QeRect client = a.rect[kAreaClient];
    EXPECT_GE(client.x, 0);
    EXPECT_GE(client.y, 0);
    EXPECT_LE(client.x + client.w, 800);
    EXPECT_LE(client.y + client.h, 600);
  }
}

// A window too wide for the screen that cannot be resized is narrowed until
// its frame fits; its client area keeps its height (the frame's rectangle is
// not taken for the client's).
TEST_F(Placement, AWindowTooWideIsNarrowedToTheScreenAndKeepsItsHeight) {
  const int32_t tree = window_tree(0, 300, 900, 120);
  obj_rec* h = head(tree);
  h->elements = 0x10;  // a caption
  h->attr |= kAttrGeometryTaken;
  area_rec before;
  calc_window_areas(h, &before);
  ASSERT_GT(before.rect[kAreaObject].h, 120);
  (void)place_form(h, -1, 0, true);
  area_rec a;
  calc_window_areas(h, &a);
  EXPECT_LE(a.rect[kAreaObject].w, 800);
  EXPECT_EQ(h->height, 120);
  EXPECT_EQ(a.rect[kAreaClient].h, 120);
}

}  // namespace
