// The copy of the list the editor sends to its canvas, the canvas frame in
// front of it, the zoom and the grid, against a real server on the memory
// display with the editor's form loaded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

// A 24-bit BMP of w x h pixels, all black.
std::vector<uint8_t> black_bmp(int w, int h) { return qe::test::bmp24(w, h); }

class VecEditSend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecsend", &server_));
    send_state() = SendState{};
  }
  void TearDown() override {
    if (object_) qe_vector_object_free(object_);
    send_state() = SendState{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  // The state gets a canvas of w x h.
  void canvas(vecedit_state& s, int w, int h, int zoom) {
    object_ = new_object_header(w, h);
    ASSERT_NE(object_, nullptr);
    s.object = object_;
    s.zoom = zoom;
  }
  static void expect(const vector_element& e, int kind, int x, int y, int colour, const std::string& what) {
    EXPECT_EQ(kind_of(e), kind) << what;
    EXPECT_EQ(e.value1, x) << what;
    EXPECT_EQ(e.value2, y) << what;
    EXPECT_EQ(e.p1, colour) << what;
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
  vector_object* object_ = nullptr;
};

TEST_F(VecEditSend, EmptyCanvasSendsTheFrameWithShadowBelowZoomTwo) {
  struct Case {
    int zoom;
    size_t length;
  };
  for (const Case& c : {Case{1, 19}, Case{-2, 19}, Case{2, 3}, Case{4, 3}}) {
    SCOPED_TRACE(c.zoom);
    List list({});
    canvas(list.s, 200, 100, c.zoom);
    vecedit_layout_canvas(list.s, 100);
    vecedit_send(list.s);
    const std::vector<vector_element>& sent = send_state().last;
    ASSERT_EQ(sent.size(), c.length);
    EXPECT_EQ(send_state().frame_sent, static_cast<int>(c.length));
    expect(sent[0], kPos, 0, -99, 0, "start");
    expect(sent[1], kFrect, 199, 0, 15, "canvas");
    if (c.length == 19) {
      for (int i = 1; i <= 4; ++i) {
        const size_t at = 2 + 4 * static_cast<size_t>(i - 1);
        expect(sent[at], kPos, i, -100 - i + 1, 0, "shadow start");
        expect(sent[at + 1], kLine, 200 + i - 1, -100 - i + 1, 60 + i, "shadow bottom");
        expect(sent[at + 2], kPos, 200 + i - 1, -100 - i + 1, 0, "shadow corner");
        expect(sent[at + 3], kLine, 200 + i - 1, -i, 60 + i, "shadow right");
      }
    }
    const vector_element& marker = sent.back();
    EXPECT_EQ(kind_of(marker), kVariableVectorMode);
    EXPECT_EQ(marker.p3, 3);
    EXPECT_EQ(marker.value1, 0x494900);
    EXPECT_EQ(marker.value2, 0xF4600);
    qe_vector_object_free(object_);
    object_ = nullptr;
  }
}

TEST_F(VecEditSend, BackgroundColourAndPictureSmallerThanTheCanvas) {
  struct Case {
    int colour, shown;
  };
  for (const Case& c : {Case{-1, 15}, Case{-2, 15}, Case{254, 15}, Case{255, 15}, Case{7, 7}}) {
    SCOPED_TRACE(c.colour);
    List list({});
    canvas(list.s, 200, 100, 2);
    const std::vector<uint8_t> bmp = black_bmp(150, 60);
    object_->background->kind = c.colour;
    object_->background->image = qe_malloc(static_cast<long>(bmp.size()));
    std::memcpy(object_->background->image, bmp.data(), bmp.size());
    object_->background->size = static_cast<int32_t>(bmp.size());
    object_->flags |= kHasPicture;
    vecedit_layout_canvas(list.s, 100);
    vecedit_send(list.s);
    const std::vector<vector_element>& sent = send_state().last;
    ASSERT_EQ(sent.size(), 7u);
    expect(sent[0], kPos, 0, -59, 0, "picture start");
    EXPECT_EQ(kind_of(sent[1]), kBitmapMem);
    EXPECT_EQ(sent[1].value2, static_cast<int32_t>(bmp.size()));
    EXPECT_NE(qe_vector_handle_ptr(sent[1].value1), nullptr);
    expect(sent[2], kPos, 150, -99, 0, "right of the picture");
    expect(sent[3], kFrect, 199, 0, 10, "right of the picture");
    expect(sent[4], kPos, 0, -99, 0, "below the picture");
    expect(sent[5], kFrect, 149, -61, c.shown, "below the picture");
    qe_vector_object_free(object_);
    object_ = nullptr;
  }
}

TEST_F(VecEditSend, AnimationBlockPathIndexAndDragMarker) {
  List list({el(kAnimationReference, 0, 0, 0, 0x03, 1), el(kName, 0, 3), el(kAnimateMode, 0, 0, 1),
             el(kPosPolyline, 0, 0, 0, kAnimationPath, 1), el(kLine, 10, 10)});
  canvas(list.s, 200, 100, 1);
  vecedit_layout_canvas(list.s, 100);
  vecedit_send_elements(list.s, 0x200);
  std::vector<vector_element> sent = send_state().last;
  ASSERT_EQ(sent.size(), 19u + 5u);
  EXPECT_EQ(sent[19 + 1].value2, 3 + 19);
  EXPECT_EQ(list[1].value2, 3) << "the editor's own list keeps its index";
  EXPECT_EQ(sent[19 + 3].p2 & 0x02, 0);

  // Without 0x200 the block stays out; the path display marks the path.
  send_state().path_display = true;
  send_state().dragging = true;
  vecedit_send(list.s);
  sent = send_state().last;
  ASSERT_EQ(sent.size(), 19u + 2u);
  EXPECT_EQ(send_state().skipped_animations, 3);
  EXPECT_EQ(sent[19].p2 & 0x02, 0x02);
  EXPECT_EQ(sent[18].p3, 2);
  EXPECT_EQ(static_cast<uint32_t>(sent[18].value1), 0x80494900u);
  EXPECT_EQ(static_cast<uint32_t>(sent[18].value2), 0x800F4600u);

  // In the test mode the canvas keeps the definitions whatever is sent.
  send_state().dragging = false;
  vecedit_set_mode(list.s, 2);
  vecedit_send(list.s);
  EXPECT_EQ(send_state().skipped_animations, 0);
  EXPECT_EQ(send_state().last.size(), 19u + 5u);
  vecedit_set_mode(list.s, 1);
  EXPECT_EQ(send_state().skipped_animations, 3) << "leaving it drops them again";
}

TEST_F(VecEditSend, GroupEditMarksItsGroupAndGroupBoxesFollowTheMembers) {
  List list({el(kGroupStart, 0, 0), el(kPos, 10, -40), el(kRect, 30, -20), el(kGroupEnd, 0, 0), el(kPos, 1, 1),
             el(kRect, 2, 2)});
  list[2].code |= kMarked;
  canvas(list.s, 200, 100, 2);
  vecedit_layout_canvas(list.s, 100);
  send_state().group_edit = 2;
  vecedit_send(list.s);
  const std::vector<vector_element>& sent = send_state().last;
  ASSERT_EQ(sent.size(), 3u + 6u);
  EXPECT_EQ(sent[3].code, kGroupStart | 0x80);
  EXPECT_EQ(sent[4].code & 0x80, 0);
  EXPECT_EQ(list[0].value1, 10);
  EXPECT_EQ(list[0].value2, -40);
  EXPECT_EQ(list[3].value1, 30);
  EXPECT_EQ(list[3].value2, -20);
  // Nothing marked any more: the group edit ends.
  list[2].code &= static_cast<uint8_t>(~kMarked);
  vecedit_send(list.s);
  EXPECT_EQ(send_state().group_edit, -1);
  EXPECT_EQ(send_state().last[3].code, kGroupStart);
}

TEST_F(VecEditSend, PolygonPointRecordsAreSortedUnlessEditing) {
  auto make = [] {
    return std::vector<vector_element>{el(kPosPolygon, 0, 0), el(kAnimate, 0, 5, 25, 0, 1), el(kAnimate, 0, 9, 24, 0, 1),
                                       el(kAnimate, 0, 1, 24, 0, 1), el(kLine, 10, 10)};
  };
  List list(make());
  canvas(list.s, 200, 100, 2);
  vecedit_layout_canvas(list.s, 100);
  list.s.current = 0;
  vecedit_send_elements(list.s, 0x106);
  EXPECT_EQ(list[0].p2 & kAnimatedFigure, kAnimatedFigure);
  const int order[][2] = {{24, 1}, {24, 9}, {25, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[1 + i].p1, order[i][0]) << i;
    EXPECT_EQ(list[1 + i].value2, order[i][1]) << i;
  }
  List held(make());
  held.s.current = 0;
  held.s.object = object_;
  send_state().no_sorting = 1;
  vecedit_send_elements(held.s, 6);
  EXPECT_EQ(held[1].p1, 25);
  EXPECT_EQ(held[0].p2 & kAnimatedFigure, kAnimatedFigure);
  // Other flags than low byte 6 leave the records alone.
  List other(make());
  other.s.current = 0;
  other.s.object = object_;
  send_state().no_sorting = 0;
  vecedit_send_elements(other.s, 0x500);
  EXPECT_EQ(other[1].p1, 25);
  EXPECT_EQ(other[0].p2 & kAnimatedFigure, 0);
}

// A canvas moved and resized in the form: the rulers line up with it again
// and scale with its zoom, each along its own axis.
TEST_F(VecEditSend, RulersFollowTheCanvas) {
  List list({});
  canvas(list.s, 200, 100, 2);
  ASSERT_GT(qe_form_draw(0), 0);
  ASSERT_GE(qe_change_obj_size(0, kCanvas, 40, 100, 500, 300, 0), 0);
  vecedit_layout_canvas(list.s, 100);
  struct Area {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Area canvas_area, across, down;
  ASSERT_GE(qe_get_work_area_absolut(0, kCanvas, &canvas_area.x, &canvas_area.y, &canvas_area.w, &canvas_area.h), 0);
  ASSERT_GE(qe_get_work_area_absolut(0, kRulerX, &across.x, &across.y, &across.w, &across.h), 0);
  ASSERT_GE(qe_get_work_area_absolut(0, kRulerY, &down.x, &down.y, &down.w, &down.h), 0);
  EXPECT_EQ(across.x, canvas_area.x);
  EXPECT_EQ(across.w, canvas_area.w);
  EXPECT_EQ(down.y, canvas_area.y);
  EXPECT_EQ(down.h, canvas_area.h);
  int mode = 0, x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, zx = 0, zy = 0;
  ASSERT_GE(qe_get_g_view(0, kCanvas, &mode, &x, &y, &w, &h, &sx, &sy, &zx, &zy), 0);
  int rmode = 0, rx = 0, ry = 0, rw = 0, rh = 0, rsx = 0, rsy = 0, rzx = 0, rzy = 0;
  ASSERT_GE(qe_get_g_view(0, kRulerX, &rmode, &rx, &ry, &rw, &rh, &rsx, &rsy, &rzx, &rzy), 0);
  EXPECT_EQ(rx, x);
  EXPECT_EQ(rzx, zx);
  EXPECT_EQ(rzy, 1);
  ASSERT_GE(qe_get_g_view(0, kRulerY, &rmode, &rx, &ry, &rw, &rh, &rsx, &rsy, &rzx, &rzy), 0);
  EXPECT_EQ(ry, y);
  EXPECT_EQ(rzx, 1);
  EXPECT_EQ(rzy, zy);
}

// The canvas and the rulers are views of fixed pixel size (the view words
// the zoom factors): the ruler's "CURSOR" line, moved by the animated value,
// and the canvas's shadow reach the screen where their picture x puts them.
TEST_F(VecEditSend, RulerMarkerAndCanvasShadowReachTheScreen) {
  List list({});
  canvas(list.s, 200, 100, 1);
  ASSERT_GT(qe_form_draw(0), 0);
  vecedit_layout_canvas(list.s, 100);
  vecedit_ruler_cursors();
  vecedit_send(list.s);
  qe_vector_property_animate(0, kRulerX, "CURSOR", 50);
  qe_flush();
  int rx = 0, ry = 0, rw = 0, rh = 0, cx = 0, cy = 0, cw = 0, ch = 0;
  ASSERT_GE(qe_get_work_area_absolut(0, kRulerX, &rx, &ry, &rw, &rh), 0);
  ASSERT_GE(qe_get_work_area_absolut(0, kCanvas, &cx, &cy, &cw, &ch), 0);
  int r = 0, g = 0, b = 0;
  qe_get_color_nr(4, &r, &g, &b);
  const uint32_t marker = static_cast<uint32_t>(r << 16 | g << 8 | b);
  qe_get_color_nr(61, &r, &g, &b);
  const uint32_t shadow = static_cast<uint32_t>(r << 16 | g << 8 | b);
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  qe::test::TempDir dir;
  const std::string path = dir.file("screen.bmp");
  qe::test::BmpCopy copy;
  // The screen counts rows from the top, the work areas from the bottom.
  const int ruler_top = sh - ry - rh, canvas_top = sh - cy - ch;
  auto column_of = [&](uint32_t rgb, int left, int top, int w, int h) {
    for (int y = top; y < top + h && y < copy.h; ++y)
      for (int x = left; x < left + w && x < copy.w; ++x)
        if (y >= 0 && x >= 0 && copy.at(x, y) == rgb) return x - left;
    return -1;
  };
  EXPECT_TRUE(qe::test::poll_for([&] {
    if (qe_hardcopyA(0, 0, sw, sh, 24, path.c_str()) != 0) return false;
    copy = qe::test::BmpCopy::read(path);
    return column_of(marker, rx, ruler_top, rw, rh) >= 0 && column_of(shadow, cx, canvas_top, cw, ch) >= 0;
  }));
  // The picture's x 0 is the areas' left edge; the right shadow's first line is x 200.
  EXPECT_EQ(column_of(marker, rx, ruler_top, rw, rh), 50);
  EXPECT_EQ(column_of(shadow, cx + 150, canvas_top, cw - 150, ch), 50);
  // The view's top edge is y 0: the canvas takes rows 0 to 99, its shadow's
  // first line lies below it in row 100.
  auto row_of = [&](uint32_t rgb, int column) {
    for (int y = canvas_top; y < canvas_top + ch && y < copy.h; ++y)
      if (y >= 0 && copy.at(cx + column, y) == rgb) return y - canvas_top;
    return -1;
  };
  EXPECT_EQ(row_of(shadow, 100), 100);
}

// Event -89: the row of the animation the server changed takes the new
// value, in its slider, its definition, its mode record and its text.
TEST_F(VecEditSend, ChangedAnimationMovesItsRow) {
  List list({el(kAnimationReference, 0 << 16 | 100, 7, 0, 0, 3), el(kName, 0, 0), el(kAnimationReference, 0 << 16 | 100, 7, 0, 0, 5),
             el(kName, 0, 0), el(kAnimateMode, 0 << 16 | 10, 0x30000 | 2, 2), el(kPos, 0, 0)});
  constexpr int kSlider = 263, kValue = 265;
  animation_rows() = {{262, -1, kValue, 565, 566, 0, 274, 275, 0}, {262, kSlider, kValue, 565, 566, 2, 274, 275, 0}};
  qe_set_slider(0, kSlider, 101, 0);
  Qe_event ev{};
  ev.dest_name = 5, ev.dest_pos = 40, ev.source_pos = 4;
  animation_changed(list.s, ev);
  int length = 0, position = -1;
  qe_get_slider(0, kSlider, &length, &position);
  EXPECT_EQ(position, 40);
  EXPECT_EQ(list[2].value2, 40);
  EXPECT_EQ(list[4].value2, 0x30000 | 4);
  EXPECT_EQ(list[0].value2, 7) << "another animation";
  char text[32] = {};
  qe_get_textA(0, kValue, text, 0);
  EXPECT_STREQ(text, "4");
  // Without a mode record the definition's value is shown.
  animation_rows() = {{262, kSlider, kValue, 565, 566, 0, 274, 275, 0}};
  ev.dest_name = 3, ev.dest_pos = 12;
  animation_changed(list.s, ev);
  EXPECT_EQ(list[0].value2, 12);
  qe_get_textA(0, kValue, text, 0);
  EXPECT_STREQ(text, "12");
  animation_rows().clear();
}

TEST_F(VecEditSend, ZoomTextSliderAndGrid) {
  List list({});
  canvas(list.s, 200, 100, 1);
  struct Case {
    int zoom;
    const char* text;
    int position, stored;
  };
  const Case cases[] = {{1, "100 %", 9, 1},   {0, "100 %", 9, 1},    {-1, "100 %", 9, 1},  {2, "200 %", 10, 2},
                        {4, "400 %", 12, 4},  {-10, "10 %", 0, -10}, {10, "1000 %", 18, 10}, {-3, "33 %", 7, -3}};
  for (const Case& c : cases) {
    vecedit_set_zoom(list.s, c.zoom);
    char text[64] = {};
    qe_get_textA(0, kZoomText, text, 0);
    EXPECT_STREQ(text, c.text) << c.zoom;
    int length = 0, position = -1;
    qe_get_slider(0, kZoomSlider, &length, &position);
    EXPECT_EQ(position, c.position) << c.zoom;
    EXPECT_EQ(list.s.zoom, c.stored);
    EXPECT_EQ(slider_zoom(), c.stored);
  }
  // The slider's ends, one step at a time.
  for (int i = 0; i < 25; ++i) zoom_step(list.s, kZoomDown);
  EXPECT_EQ(list.s.zoom, -10);
  for (int i = 0; i < 25; ++i) zoom_step(list.s, kZoomUp);
  EXPECT_EQ(list.s.zoom, 10);

  grid_state() = -1;
  EXPECT_EQ(vecedit_set_grid(list.s, 1), -1);
  EXPECT_TRUE(qe_get_state(0, kGridSwitch) & kSelectedState);
  EXPECT_EQ(vecedit_set_grid(list.s, 0), 1);
  EXPECT_FALSE(qe_get_state(0, kGridSwitch) & kSelectedState);
  EXPECT_EQ(vecedit_set_grid(list.s, 0), 0);
}

}  // namespace
