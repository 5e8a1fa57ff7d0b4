// Scrolling views: positions kept in their ranges, small scrolls that move
// the picture and larger ones that regenerate the window, linked lists,
// registers that report their scrolling, keys on an image view and held
// arrows that repeat only after a pause.
#include "server/forms/view_scroll.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "library/core/signals.h"
#include "library/core/fifo.h"
#include "server/core/api_area_server.h"
#include "server/forms/areas.h"
#include "server/forms/frame_events.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/slider_events.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/turn_clock.h"

using namespace qe;
using namespace qe::test;

namespace {

// Lists whose ranges the tests set: their contents do not recompute them.
constexpr uint32_t kFixedBars = 0x80;

class ViewScroll : public LayoutTest {
 protected:
  // A window at (100, 100) of 300 x 200 with the pieces, opened.
  int32_t shown_tree(const std::vector<Piece>& pieces) {
    const int32_t t = layout_tree(300, 200, pieces);
    // Lists keep the ranges the tests give them: no lines would settle them to 0.
    for (size_t k = 0; k < pieces.size(); ++k)
      if (obj_rec* o = piece(t, int(k)); o && o->typ == QE_L_BOX) o->attr |= 0x80;
    id_ = open(t);
    EXPECT_GT(id_, 0);
    return t;
  }
  // The 48-byte events queued for a task, as twelve words each.
  using Event = std::array<int32_t, 12>;
  std::vector<Event> queued(int32_t task) {
    task_module* m = server_area().module(task);
    std::vector<Event> out;
    auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
    for (int32_t at = 0; at + 48 <= m->events.fifo.used; at += 48) {
      Event e;
      std::memcpy(e.data(), data + at, 48);
      out.push_back(e);
    }
    return out;
  }
  list_rec* list_of(obj_rec* o) { return &rsc().lists[o->structur]; }
  // Screen rows count down from the top; server y up from the bottom.
  platform::Point on_screen(int32_t x, int32_t y) { return {x, screen_state().height_1 - y}; }
  void paint_red(int32_t x, int32_t y) {
    auto& d = *screen_state().display;
    const platform::Rect c = *d.client_rect(platform::WindowId(id_));
    const platform::Point p = on_screen(x, y);
    d.client_canvas(platform::WindowId(id_))
        ->fill_rect(platform::Rect::from_xywh(p.x - c.left, p.y - c.top, 1, 1), platform::Rgb{255, 0, 0});
    const platform::Rect all = platform::Rect::from_xywh(0, 0, c.width(), c.height());
    (void)d.invalidate(platform::WindowId(id_), &all);
    d.flush();
  }
  bool red_at(int32_t x, int32_t y) {
    auto& d = *screen_state().display;
    d.flush();
    const platform::Point p = on_screen(x, y);
    auto s = d.read_screen(platform::Rect::from_xywh(p.x, p.y, 1, 1));
    const platform::Rgb c = s->decode(s->pixel({0, 0}));
    return c.r == 255 && c.g == 0 && c.b == 0;
  }
  int32_t id_ = 0;
};

TEST_F(ViewScroll, PositionsStayInTheirRanges) {
  const int32_t t = shown_tree({{QE_L_BOX, 10, -150, 200, 100}});
  obj_rec* list = piece(t, 0);
  list->attr |= kFixedBars;
  list->v_length = 10, list->h_length = 4;
  EXPECT_EQ(ScrollWindow(0, nullptr, list, 50, 9), 0);
  EXPECT_EQ(list->v_pos, 10);
  EXPECT_EQ(list->h_pos, 4);
  EXPECT_EQ(ScrollWindow(0, nullptr, list, -5, -1), 0);
  EXPECT_EQ(list->v_pos, 0);
  EXPECT_EQ(list->h_pos, 0);
  list->v_length = -3;  // a negative range counts as none
  EXPECT_EQ(ScrollWindow(0, nullptr, list, 2, 0), 0);
  EXPECT_EQ(list->v_pos, 0);
  EXPECT_EQ(ScrollWindow(0, nullptr, nullptr, 2, 0), 0);
}

TEST_F(ViewScroll, SmallScrollsMoveThePictureLargerOnesRegenerate) {
  const int32_t t = shown_tree({{QE_L_BOX, 10, -150, 200, 100}});
  obj_rec* list = piece(t, 0);
  list->attr |= kFixedBars;
  list->v_length = 100, list->v_step = 10;
  area_rec a;
  ASSERT_EQ(calc_obj_work_area(list, &a, -1, -1), 0);
  const QeRect client = a.rect[kAreaClient];
  ASSERT_GT(client.h, 40);
  // A mark near the bottom of the list's client area, drawn straight into
  // the window.
  const int32_t mx = client.x + 20, my = client.y + 10;
  paint_red(mx, my);
  ASSERT_TRUE(red_at(mx, my));
  EXPECT_EQ(ScrollWindow(0, nullptr, list, 2, 0), 0);
  EXPECT_EQ(last_scroll_redraw(), 1);
  EXPECT_TRUE(red_at(mx, my + 20));  // the picture moved up by two lines
  EXPECT_EQ(ScrollWindow(0, nullptr, list, 2 + client.h / 10 + 1, 0), 0);
  EXPECT_EQ(last_scroll_redraw(), 2);
}

TEST_F(ViewScroll, TheObjectBeingScrolledIsNotScrolledFromInside) {
  const int32_t t = shown_tree({{QE_L_BOX, 10, -150, 200, 100}});
  obj_rec* list = piece(t, 0);
  list->attr |= kFixedBars;
  list->v_length = 10, list->elements = 0x100;
  static int32_t inner, bars;
  inner = -5, bars = 0;
  scroll_bar_drawn = [](obj_rec* o) { ++bars, inner = ScrollWindow(0, nullptr, o, 9, 0); };
  EXPECT_EQ(ScrollWindow(0, nullptr, list, 4, 0), 0);
  scroll_bar_drawn = nullptr;
  EXPECT_EQ(bars, 1);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(list->v_pos, 4);
}

TEST_F(ViewScroll, LinkedListsScrollTogetherWithoutLoopingBack) {
  const int32_t t = shown_tree({{QE_L_BOX, 10, -150, 100, 100}, {QE_L_BOX, 150, -150, 100, 100}});
  obj_rec* a = piece(t, 0);
  obj_rec* b = piece(t, 1);
  a->attr |= kFixedBars, b->attr |= kFixedBars;
  a->v_length = b->v_length = 20;
  list_of(a)->sync[0] = int32_t(0x80000000u | uint32_t(b->name));
  list_of(b)->sync[0] = int32_t(0x80000000u | uint32_t(a->name));
  EXPECT_EQ(ScrollWindow(0, nullptr, a, 7, 0), 0);
  EXPECT_EQ(a->v_pos, 7);
  EXPECT_EQ(b->v_pos, 7);
  EXPECT_EQ(ScrollWindow(0, nullptr, b, 3, 0), 0);
  EXPECT_EQ(a->v_pos, 3);
  // A horizontal scroll does not follow a vertical link.
  a->h_length = b->h_length = 5;
  EXPECT_EQ(ScrollWindow(0, nullptr, a, 3, 2), 0);
  EXPECT_EQ(b->h_pos, 0);
}

TEST_F(ViewScroll, ARegisterReportsItsScrollingWhenAsked) {
  const int32_t t = shown_tree({{QE_REGISTER, 10, -190, 280, 180}});
  obj_rec* reg = piece(t, 0);
  // Pages larger than the view: drawing clamps a position beyond them.
  reg->v_length = 400, reg->h_length = 500;
  const size_t before = queued(1).size();
  EXPECT_EQ(ScrollWindow(0, nullptr, reg, 20, 10), 1);
  EXPECT_EQ(queued(1).size(), before);  // not asked for
  reg->handle |= 0x1000000;
  EXPECT_EQ(ScrollWindow(0, nullptr, reg, 30, 40), 1);
  EXPECT_EQ(reg->v_pos, 30);
  EXPECT_EQ(reg->h_pos, 40);
  const auto events = queued(1);
  ASSERT_EQ(events.size(), before + 1);
  const Event& e = events.back();
  EXPECT_EQ(int16_t(e[0] & 0xffff), kScrollEvent);
  EXPECT_EQ(e[2], reg->name);
  EXPECT_EQ(e[4] & 0xffff, 40);  // horizontal
  EXPECT_EQ(e[3], 30);           // vertical
  EXPECT_EQ(ScrollWindow(0, nullptr, reg, 30, 40), 0);  // unchanged
}

TEST_F(ViewScroll, KeysOnAnImageView) {
  const int32_t t = shown_tree({{QE_BITMAP, 10, -150, 200, 100}});
  obj_rec* bmp = piece(t, 0);
  bmp->v_length = 100, bmp->v_pos = 10;
  area_rec a;
  ASSERT_EQ(calc_obj_work_area(bmp, &a, -1, -1), 0);
  struct Case {
    int32_t key, result;
    bool posted;
  } cases[] = {{32, kToggleButtonEvent, false}, {0x40000 | 32, kToggleButtonEvent, false},
               {13, kActivateButtonEvent, false}, {'a', -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const size_t before = queued(1).size();
    ASSERT_TRUE(write_input_record(c.key, 150, 150));
    int32_t x = 150, y = 150;
    EXPECT_EQ(scroll_view_event(&x, &y, bmp, &a), c.result);
    EXPECT_EQ(bmp->v_pos, 10);
    const auto events = queued(1);
    ASSERT_EQ(events.size(), before + (c.posted ? 1 : 0));
    if (c.posted) {
      EXPECT_EQ(int16_t(events.back()[0] & 0xffff), kKeyEvent);
      EXPECT_EQ(events.back()[6], c.key);
    }
  }
}

TEST_F(ViewScroll, AHeldArrowRepeatsOnlyAfterAPause) {
  struct Case {
    uint32_t release_after;
    bool repeated;
  } cases[] = {{200, false}, {700, true}};
  TurnClock clock;
  main_loop_hooks().animate = &TurnClock::turn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release_after);
    const int32_t t = shown_tree({{QE_BITMAP, 10, -150, 200, 100}});
    obj_rec* bmp = piece(t, 0);
    // A bitmap's view lives in its image record; each drawing measures it
    // again on a picture tall enough for the repetitions.
    image_rec& view = rsc().images[bmp->structur];
    const std::vector<uint8_t> tall = bmp8(4, 1000, {{0, 0, 200}}, std::vector<uint8_t>(4000, 0));
    view.pixels = heap_copy(tall);
    view.pixel_size = int32_t(tall.size());
    view.scroll_y_range = 1000, view.scroll_y_step = 1, bmp->elements = 0x100;
    area_rec a;
    ASSERT_EQ(calc_obj_work_area(bmp, &a, -1, -1), 0);
    // A down arrow of our own in a strip below the client area.
    const QeRect o = a.rect[kAreaObject];
    a.rect[kAreaClient] = {o.x, o.y + 12, o.w, o.h - 12};
    QeRect& down = a.rect[kAreaDown];
    down = {o.x + 2, o.y + 1, 10, 10};
    static uint32_t start, after;
    static void* fifo;
    start = qe_get_ticks(), after = c.release_after, fifo = fifo_;
    main_loop_hooks().poll_input = [] {
      if (qe_get_ticks() - start >= after && after) {
        (void)write_pointer_record(fifo, {0, 0, 0});
        after = 0;
      }
      return 0;
    };
    int32_t x = down.x + 5, y = down.y + 5;
    held_at(x, y);
    EXPECT_EQ(scroll_view_event(&x, &y, bmp, &a), kEventWindowDown);
    if (c.repeated) EXPECT_GE(view.scroll_y, 62);
    else EXPECT_EQ(view.scroll_y, 31);
    main_loop_hooks().poll_input = nullptr;
  }
  main_loop_hooks().animate = nullptr;
}

}  // namespace
