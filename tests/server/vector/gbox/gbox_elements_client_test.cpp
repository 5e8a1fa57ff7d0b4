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
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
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
  save_rsc_globals();
  const char* file = std::getenv(kFileVariable);
  if (!file || rs_save(file) != 0) return;
  std::FILE* done = std::fopen((std::string(file) + ".done").c_str(), "w");
  if (done) std::fclose(done);
}

QE_CHILD(gbox_elements_server) { run_fixture_server(build_fixture); }

vector_element el(int code, int32_t v1, int32_t v2) { return {uint8_t(code), 0, 0, 0, v1, v2}; }

class GboxElementsClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    file_ = dir_.file("gelements");
    setenv(kFileVariable, file_.c_str(), 1);
    ASSERT_TRUE(start_session("gbe", "gbox_elements_server", "gboxelements"));
    ASSERT_TRUE(poll_for([&] { return access((file_ + ".done").c_str(), F_OK) == 0; }));
    errors().clear();
  }
  void TearDown() override {
    stop_session();
    unsetenv(kFileVariable);
  }
  static int32_t ask(int32_t question, int32_t a = 0) { return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(a)); }
  int open_form() {
    const int32_t resource = qe_rs_loadA(file_.c_str());
    if (resource < 0 || qe__rs_change(resource) < 0) return -1;
    return qe_form_draw(0);
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(GboxElementsClient, SentFiguresAreDrawnAndBadChangesRefused) {
  const int window = open_form();
  ASSERT_GT(window, 0);
  ASSERT_EQ(qe_set_g_view(0, kBox, 0, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH), 0);
  ASSERT_EQ(ask(kForget), 0);
  const vector_element figures[] = {el(QE_GPOS, 20, 20), el(QE_GRECT, 10, 10), el(QE_GPOS, 60, 30),
                                    el(QE_GFRECT, 8, 8)};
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
  const int window = open_form();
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
  const int window = open_form();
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
  const int window = open_form();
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
