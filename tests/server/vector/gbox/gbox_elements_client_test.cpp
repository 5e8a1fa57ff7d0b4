// A client sets a graphic box's elements and view on a server with the
// display in memory: the figures it sends are drawn, refusals come back as
// -1, and scrolling the view moves what the screen shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/vector/gbox/gbox_client_fixture.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kBox = 0, kText = 1;
constexpr const char* kFileVariable = "GBOX_ELEMENTS_FILE";
constexpr int32_t kBoxX = 10, kBoxTop = 30, kBoxW = 100, kBoxH = 60;
constexpr int32_t kMarkRgb = 0x10e020;

enum Question : int32_t {
  kCalls = 0,  // figures drawn since the last kForget
  kForget,
  kMarks,      // marked pixels in window arg[1] over the box
  kMarkAt,     // x * 1000 + y of the first marked pixel in window arg[1], -1 none
  kElements,   // the box's element count
  kHide,       // arg[1] 1: the box gets attribute 0x100 (hidden), 0 loses it
  kByName,     // 1 when the box's elements come by name (attribute 0x20) from block "arg[1]"
  kGrid,       // grid word arg[1] (0..6)
  kInfo,       // info value arg[1] (0..4); 5, 6: the length of text 0, 1 (-1 none)
  kReportView, // the box reports view changes (second flags 0x800) when arg[1] is 1
  kOwnBars,    // the box's bars are the client's (attribute 0x80)
  kPair,       // zoom pair word arg[1] (0..3)
  kAreaWidth,  // the width of the box's work area
};

int32_t g_figures = 0;

// What a renderer would leave: one pixel at the figure's first point.
void paint_first_point(const qe::VectorObjectCall& c) {
  ++g_figures;
  const qe::display_rec* d = c.d;
  const int32_t x = c.points[0].x, y = c.points[0].y;
  if (!d || !d->pixels || !d->rows || d->bits_per_pixel != 32 || x < 0 || y < 0 || x >= d->width || y >= d->height)
    return;
  uint8_t* p = d->pixels + d->rows[y] + int64_t(x) * 4;
  p[0] = 0x20, p[1] = 0xe0, p[2] = 0x10, p[3] = 0xff;
}

int32_t scan(int32_t window, bool first) {
  int32_t n = 0;
  for (int32_t y = kBoxTop; y < kBoxTop + kBoxH; ++y)
    for (int32_t x = kBoxX; x < kBoxX + kBoxW; ++x)
      if (window_pixel(window, x, y) == kMarkRgb) {
        if (first) return x * 1000 + y;
        ++n;
      }
  return first ? -1 : n;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kCalls: return g_figures;
    case kForget: g_figures = 0; return 0;
    case kMarks: return scan(int32_t(call.arg[1]), false);
    case kMarkAt: return scan(int32_t(call.arg[1]), true);
    case kElements: {
      const qe::gbox_rec* box = qe::gbox_of_object(qe::find_obj(0, kBox));
      return box ? box->element_count : -1;
    }
    case kHide: {
      qe::obj_rec* o = qe::find_obj(0, kBox);
      o->attr = call.arg[1] ? o->attr | 0x100 : o->attr & ~0x100u;
      return 0;
    }
    case kByName: {
      const qe::obj_rec* o = qe::find_obj(0, kBox);
      const qe::gbox_rec* box = qe::gbox_of_object(o);
      const std::string want = "B" + std::to_string(call.arg[1]);
      return (o->attr & 0x20) && box->shared_name && want == box->shared_name;
    }
    case kGrid: return qe::gbox_of_object(qe::find_obj(0, kBox))->stored[9 + call.arg[1]];
    case kReportView: {
      qe::obj_rec* o = qe::find_obj(0, kBox);
      o->handle = call.arg[1] ? o->handle | 0x800 : o->handle & ~0x800u;
      return 0;
    }
    case kOwnBars: qe::find_obj(0, kBox)->attr |= 0x80; return 0;
    case kPair: return qe::gbox_of_object(qe::find_obj(0, kBox))->zoom_pairs[call.arg[1] & 3];
    case kAreaWidth: {
      qe::area_rec a;
      if (qe::calc_obj_work_area(qe::find_obj(0, kBox), &a, -1, -1) < 0) return -1;
      return a.rect[qe::kAreaClient].w;
    }
    case kInfo: {
      const qe::gbox_rec* box = qe::gbox_of_object(qe::find_obj(0, kBox));
      if (call.arg[1] < 5) return box->stored[16 + call.arg[1]];
      const char16_t* t = box->texts[call.arg[1] - 5];
      return t ? int32_t(std::u16string(t).size()) : -1;
    }
  }
  return -1;
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  vector_object_observer = paint_first_point;
  if (rs_creat("gelements", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kBox, nullptr, -1, -1);
  obj_insert(t, QE_TEXT, 0, kText, "label", -1, -1);
  place_form_head(find_obj(t, -1), 160, 100);
  obj_rec* o = find_obj(t, kBox);
  o->x = kBoxX, o->y = -(kBoxTop + kBoxH), o->width = kBoxW, o->height = kBoxH;
  o->color = 12;
  o->attr |= 0x800;  // no frame, no bars: the work area is the box
  const int32_t view[9] = {kViewAnisotrop, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH};
  std::copy_n(view, 9, gbox_of_object(o)->stored);
  qe::test::save_built_resource(kFileVariable);
}

QE_CHILD(gbox_elements_server) { run_fixture_server(build_fixture); }

vector_element el(int code, int32_t v1, int32_t v2) { return {uint8_t(code), 0, 0, 0, v1, v2}; }

class GboxElementsClient : public GboxClientTest {
 protected:
  void SetUp() override { start(kFileVariable, "gelements", "gbe", "gbox_elements_server", "gboxelements"); }
  static int32_t ask(int32_t question, int32_t a = 0) { return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(a)); }

};

TEST_F(GboxElementsClient, SentFiguresAreDrawnAndBadChangesRefused) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH), 0);
  ASSERT_EQ(ask(kForget), 0);
  // The filled rectangle (60, 30)-(68, 38) leaves the outlined one's first point free.
  const vector_element figures[] = {el(QE_GPOS, 20, 20), el(QE_GRECT, 10, 10), el(QE_GPOS, 60, 30),
                                    el(QE_GFRECT, 68, 38)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 4), 0);
  EXPECT_EQ(ask(kElements), 4);
  EXPECT_EQ(ask(kCalls), 2);
  EXPECT_EQ(ask(kMarks, window), 2);

  struct Case {
    const char* name;
    int object, start, n, mode;
  };
  const Case cases[] = {
      {"mode 4", kBox, 0, 1, 4},
      {"mode 6", kBox, 0, 1, 6},
      {"a text object", kText, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qe_change_g_obj(0, c.object, c.start, c.n, c.mode, figures), -1);
  }
  EXPECT_EQ(ask(kElements), 4);
}

TEST_F(GboxElementsClient, ScrollingTheViewMovesThePicture) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const vector_element figures[] = {el(QE_GPOS, 40, 30), el(QE_GRECT, 4, 4)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 2), 0);
  // A picture twice as wide as the box, shown one to one from its left edge.
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 2 * kBoxW, kBoxH, 0, 0, kBoxW, kBoxH), 0);
  const int32_t before = ask(kMarkAt, window);
  ASSERT_GE(before, 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 2 * kBoxW, kBoxH, 15, 0, kBoxW, kBoxH), 0);
  const int32_t after = ask(kMarkAt, window);
  ASSERT_GE(after, 0);
  EXPECT_EQ(after / 1000, before / 1000 - 15);
  EXPECT_EQ(after % 1000, before % 1000);
  // A repeat of the view changes nothing.
  ASSERT_EQ(ask(kForget), 0);
  EXPECT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 2 * kBoxW, kBoxH, 15, 0, kBoxW, kBoxH), 0);
  EXPECT_EQ(ask(kCalls), 0);
  EXPECT_EQ(ask(kMarkAt, window), after);
}

}  // namespace

namespace {

TEST_F(GboxElementsClient, AHiddenBoxChangesItsDataUndrawn) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH), 0);
  ASSERT_EQ(ask(kHide, 1), 0);
  ASSERT_EQ(ask(kForget), 0);
  const vector_element figures[] = {el(QE_GPOS, 20, 20), el(QE_GRECT, 10, 10)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 2), 0);
  EXPECT_EQ(ask(kElements), 2);
  EXPECT_EQ(ask(kCalls), 0);
  EXPECT_EQ(ask(kMarks, window), 0);
  // Shown again, the box draws what it holds.
  ASSERT_EQ(ask(kHide, 0), 0);
  ASSERT_EQ(qe_obj_draw(0, kBox), 0);
  EXPECT_EQ(ask(kCalls), 1);
}

TEST_F(GboxElementsClient, ElementsByNameGridAndInformation) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  // A negative count names a block holding the elements.
  ASSERT_GE(qe_set_g_obj_shared(0, kBox, "B7", 3), 0);
  EXPECT_EQ(ask(kByName, 7), 1);
  EXPECT_EQ(ask(kElements), 3);

  ASSERT_EQ(qe_set_obj_grid(0, kBox, 1, 2, 3, 4, 5, 6, 7), 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ask(kGrid, i), i + 1) << i;

  ASSERT_EQ(qe_set_g_infoA(0, kBox, 11, 12, 13, 14, 15, "first", "second text"), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ask(kInfo, i), 11 + i) << i;
  EXPECT_EQ(ask(kInfo, 5), 5);
  EXPECT_EQ(ask(kInfo, 6), 11);
  ASSERT_EQ(qe_set_g_infoA(0, kBox, 0, 0, 0, 0, 0, nullptr, "x"), 0);
  EXPECT_EQ(ask(kInfo, 5), -1);
  EXPECT_EQ(ask(kInfo, 6), 1);
}

}  // namespace

namespace {

TEST_F(GboxElementsClient, ElementsSetBeforeAnyViewAreShown) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kForget), 0);
  // The filled rectangle (60, 30)-(68, 38) leaves the outlined one's first point free.
  const vector_element figures[] = {el(QE_GPOS, 20, 20), el(QE_GRECT, 10, 10), el(QE_GPOS, 60, 30),
                                    el(QE_GFRECT, 68, 38)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 4), 0);
  EXPECT_EQ(ask(kCalls), 2);
  EXPECT_EQ(ask(kMarks, window), 2);
}

}  // namespace

namespace {

// Twenty small squares in a row of the box, the k-th at x = 4 + 4k; the
// moved one higher up than the others.
std::vector<vector_element> row_of_squares(int moved = -1) {
  std::vector<vector_element> out;
  for (int k = 0; k < 20; ++k) {
    const int32_t x = 4 + 4 * k, y = k == moved ? 5 : 20;
    out.push_back(el(QE_GPOS, x, y));
    out.push_back(el(QE_GRECT, x + 2, y + 2));
  }
  return out;
}

TEST_F(GboxElementsClient, ReplacingAPictureRedrawsOnlyWhatChanged) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const std::vector<vector_element> first = row_of_squares();
  ASSERT_GE(qe_set_g_obj(0, kBox, first.data(), int32_t(first.size())), 0);
  ASSERT_EQ(ask(kMarks, window), 20);
  const int32_t top_left = ask(kMarkAt, window);
  ASSERT_EQ(ask(kForget), 0);
  // The eighth square moves: the first mark from the top is its now.
  const std::vector<vector_element> second = row_of_squares(7);
  ASSERT_GE(qe_set_g_obj(0, kBox, second.data(), int32_t(second.size())), 0);
  EXPECT_EQ(ask(kElements), 40);
  EXPECT_EQ(ask(kMarks, window), 20);
  EXPECT_EQ(ask(kMarkAt, window) / 1000, top_left / 1000 + 28);
  EXPECT_LT(ask(kCalls), 20) << "not the whole picture again";
}

}  // namespace

namespace {

TEST_F(GboxElementsClient, AViewChangeIsReportedToAClientThatAsked) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 2 * kBoxW, kBoxH, 0, 0, kBoxW, kBoxH), 0);
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    ASSERT_EQ(ask(kReportView, asked), 0);
    ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 2 * kBoxW, kBoxH, asked ? 20 : 10, 0, kBoxW, kBoxH), 0);
    ASSERT_EQ(ask(kForget), 0);  // the view's request has been served
    Qe_event seen{};
    bool reported = false;
    auto read_all = [&] {
      Qe_event e{};
      for (int c; (c = qe_read_event(&e)) != -1;)
        if (c == -95) reported = true, seen = e;
      return reported;
    };
    if (asked) {
      ASSERT_TRUE(poll_for(read_all));
      EXPECT_EQ(seen.cursor_x1, 20) << "the view's left edge";
      EXPECT_EQ(seen.cursor_x2, 20 + kBoxW - 1) << "its right edge";
    } else {
      EXPECT_FALSE(read_all());
    }
  }
}

TEST_F(GboxElementsClient, ABarTheClientSetsRescalesTheView) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kOwnBars), 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, 1000, kBoxH, 0, 0, 1000, kBoxH), 0);
  const int32_t wide = ask(kAreaWidth);
  ASSERT_EQ(qe_set_elements(0, kBox, 0x100, 1), 0);  // a vertical bar with its arrows
  const int32_t narrow = ask(kAreaWidth);
  ASSERT_GT(narrow, 0);
  ASSERT_LT(narrow, wide);
  int32_t n = narrow, d = 1000;
  qe::reduce_ratio(&n, &d, 1000);
  EXPECT_EQ(ask(kPair, 0), n);
  EXPECT_EQ(ask(kPair, 1), d);
}

}  // namespace

namespace {

TEST_F(GboxElementsClient, APictureElementsPlaceIsShownWhenItsPictureArrives) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const vector_element figures[] = {el(QE_GPOS, 20, 20), el(QE_GRECT, 22, 22), el(QE_GPOS, 60, 30),
                                    el(QE_GRECT, 62, 32)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 4), 0);
  ASSERT_EQ(ask(kMarks, window), 2);
  // The second figure becomes a picture whose data follow.
  const vector_element picture[] = {el(QE_GPOS, 80, 40), el(QE_GBITMAP_MEM, 0, 0)};
  ASSERT_GE(qe_change_g_obj(0, kBox, 2, 2, 2 | 0x4000, picture), 0);
  EXPECT_EQ(ask(kElements), 4);
  EXPECT_EQ(ask(kMarks, window), 2) << "the screen waits for the picture";
  const uint8_t data[64] = {};
  ASSERT_GE(qe_set_bitmap(0, kBox, int(0x80000000u | 3), data, int(sizeof data)), 0);
  EXPECT_EQ(ask(kMarks, window), 1) << "the old figure's place is drawn";
}

}  // namespace
