// A graphic box drawn for a real client: a server child saves a resource
// whose box holds a rectangle, a filled ellipse and a three-line polyline;
// the client loads it and draws the form on the display in memory. The
// figures reach the (recording) renderer; the screen shows the raster cache.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "server/objects/tree_ops.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/vector/gbox/gbox_client_fixture.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kBox = 0;
constexpr const char* kFileVariable = "GBOX_DRAW_FILE";
// The box in window coordinates (y from the client area's top).
constexpr int32_t kBoxX = 10, kBoxTop = 30, kBoxW = 100, kBoxH = 60;
constexpr uint8_t kBoxColour = 12;
// The colour the probes paint into the cache or the surface.
constexpr int32_t kMarkRgb = 0x10e020;

enum Question : int32_t {
  kCalls = 0,   // figures recorded since the last kForget
  kCall,        // kind * 1000 + point count of figure arg[1]
  kForget,
  kCount,       // pixels of colour arg[2] (0xRRGGBB) in window arg[1], rectangle arg[3..4] .. +w,h of the box
  kBoxColourRgb,
  kMarkCache,   // paints the cache's top-left 3 x 3 pixels kMarkRgb; 0, or -1 without a 32-bit cache
  kDrawRects,   // draws the box partially for the raster rectangle arg[1..4]; the call's result
  kSeeThrough,  // the box becomes transparent, to be drawn anew
  kPixel,       // of window arg[1] at arg[2], arg[3]
  kPaint,       // arg[1] 1: each figure paints the surface pixel at its first point kMarkRgb
  kPixelZoom,   // the box shows 25 x 15 picture pixels magnified arg[1] times, to be drawn anew
  kDrawNew,     // the box is to be drawn anew
  kRefresh,     // refresh_gbox of the box with changed elements arg[1] and arg[2] (-1 none); its result
  kSnapshot,    // the cache becomes the box's snapshot and is cleared, as a named element at 0 leaves it
  kIndexRgb,    // 0xRRGGBB of palette colour arg[1]
};

struct Figure {
  int32_t kind, count;
};
std::vector<Figure> g_figures;
bool g_paint = false;

// What a renderer would leave: one pixel of the figure at its first point.
void paint_first_point(const qe::VectorObjectCall& c) {
  const qe::display_rec* d = c.d;
  const int32_t x = c.points[0].x, y = c.points[0].y;
  if (!d || !d->pixels || !d->rows || d->bits_per_pixel != 32 || x < 0 || y < 0 || x >= d->width || y >= d->height)
    return;
  uint8_t* p = d->pixels + d->rows[y] + int64_t(x) * 4;
  p[0] = 0x20, p[1] = 0xe0, p[2] = 0x10, p[3] = 0xff;
}

int32_t count_colour(int32_t window, int32_t rgb, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  int32_t n = 0;
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) n += window_pixel(window, x, y) == rgb;
  return n;
}

int32_t mark_cache() {
  using namespace qe;
  gbox_rec* box = gbox_of_object(find_obj(0, kBox));
  if (!box || !box->raster_cache || gbox_raster_depth(find_obj(0, kBox)) != 32) return -1;
  const int32_t line = box->raster_width * 4;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      uint8_t* p = static_cast<uint8_t*>(box->raster_cache) + y * line + x * 4;
      p[0] = 0x20, p[1] = 0xe0, p[2] = 0x10, p[3] = 0xff;
    }
  return 0;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kCalls: return int32_t(g_figures.size());
    case kCall: {
      const size_t i = size_t(call.arg[1]);
      return i < g_figures.size() ? g_figures[i].kind * 1000 + g_figures[i].count : -1;
    }
    case kForget: g_figures.clear(); return 0;
    case kCount:
      return count_colour(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]), int32_t(call.arg[4]),
                          kBoxW, kBoxH);
    case kBoxColourRgb: return int32_t(qe::palette_entry(kBoxColour) & 0xffffff);
    case kIndexRgb: return int32_t(qe::palette_entry(int32_t(call.arg[1])) & 0xffffff);
    case kMarkCache: return mark_cache();
    case kPixel: return window_pixel(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]));
    case kPaint: g_paint = call.arg[1] != 0; return 0;
    case kRefresh: {
      const int32_t changed[2] = {int32_t(call.arg[1]), int32_t(call.arg[2])};
      return qe::refresh_gbox(qe::find_obj(0, kBox), changed, 2, 0);
    }
    case kSnapshot: {
      qe::obj_rec* o = qe::find_obj(0, kBox);
      qe::gbox_rec* box = qe::gbox_of_object(o);
      if (!box || !box->raster_cache) return -1;
      qe::display_rec d{};
      d.bits_per_pixel = 32, d.width = box->raster_width, d.height = box->raster_height;
      d.bytes_per_line = d.width * 4, d.row_mode = 1;
      qe::surface_set_depth(static_cast<uint8_t*>(box->raster_cache), qe::kRowsTopDown, &d);
      const int32_t r = qe::CreateAnimateAccellerators(o, &d, 0);
      qe::surface_free_bits(&d);
      return r;
    }
    case kDrawNew: qe::gbox_set_draw_new(qe::gbox_of_object(qe::find_obj(0, kBox))); return 0;
    case kPixelZoom: {
      qe::obj_rec* o = qe::find_obj(0, kBox);
      qe::gbox_rec* box = qe::gbox_of_object(o);
      const int32_t z = int32_t(call.arg[1]);
      const int32_t view[9] = {qe::kViewFixedPixelSize | qe::kViewPixelZoom, 0, 0, 25, 15, 0, 0, z, z};
      std::copy_n(view, 9, box->stored);
      qe::gbox_set_draw_new(box);
      return 0;
    }
    case kSeeThrough: {
      qe::obj_rec* o = qe::find_obj(0, kBox);
      o->color = uint8_t(-2);
      qe::gbox_set_draw_new(qe::gbox_of_object(o));
      return 0;
    }
    case kDrawRects: {
      const qe::QeRect r{int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]), int32_t(call.arg[4])};
      return qe::draw_g_obj(qe::find_obj(0, kBox), qe::kDrawPartial, 0, qe::kAllElements, &r, 1, nullptr, 0);
    }
  }
  return -1;
}

vector_element el(int code, uint8_t p1, int32_t v1, int32_t v2) { return {uint8_t(code), p1, 0, 0, v1, v2}; }

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  vector_object_observer = [](const VectorObjectCall& c) {
    g_figures.push_back({c.kind, c.count});
    if (g_paint) paint_first_point(c);
  };
  if (rs_creat("gdraw", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kBox, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 160, 100);
  obj_rec* o = find_obj(t, kBox);
  o->x = kBoxX, o->y = -(kBoxTop + kBoxH), o->width = kBoxW, o->height = kBoxH;
  o->color = kBoxColour;
  gbox_rec* box = gbox_of_object(o);
  const vector_element figures[] = {
      el(kVPos, 0, 11, 5),          el(kVRect, 4, 16, 8),    el(kVPos, 0, 19, 5), el(kVFellipse, 5, 24, 10),
      el(kVPosPolyline, 6, 11, 11), el(kVLine, 0, 16, 11), el(kVLine, 0, 16, 14), el(kVLine, 0, 11, 14)};
  // The figures keep clear of the top-left corner, where the probes mark the cache and
  // pictures go, and stay inside the 25 x 15 pixels of the pixel-zoom view.
  // A file carries a box's picture as its vector object.
  box->vector_object = make_object({std::vector<vector_element>(std::begin(figures), std::end(figures))});
  const int32_t view[9] = {kViewAnisotrop, 0, 0, 100, 60, 0, 0, 100, 60};
  std::copy_n(view, 9, box->stored);
  qe::test::save_built_resource(kFileVariable);
}

QE_CHILD(gbox_draw_server) { run_fixture_server(build_fixture); }

class GboxDrawClient : public GboxClientTest {
 protected:
  void SetUp() override { start(kFileVariable, "gdraw", "gbd", "gbox_draw_server", "gboxdraw"); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
    return _qe_set_fkt(kProbe, 5, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c), intptr_t(d));
  }
  std::vector<int32_t> figures() {
    std::vector<int32_t> out;
    for (int32_t i = 0, n = ask(kCalls); i < n; ++i) out.push_back(ask(kCall, i));
    return out;
  }


};

TEST_F(GboxDrawClient, TheLoadedBoxDrawsItsFiguresAndShowsItsCache) {
  ASSERT_EQ(ask(kForget), 0);
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  // Rectangle, ellipse, polyline: each once, in order.
  EXPECT_EQ(figures(), (std::vector<int32_t>{512 * 1000 + 4, 14 * 1000 + 3, 512 * 1000 + 4}));

  // The figures are small: the picture is mostly the background, inside a
  // frame of another colour.
  const int32_t bg = ask(kBoxColourRgb);
  const int32_t inside = ask(kCount, window, bg, kBoxX, kBoxTop);
  EXPECT_GT(inside, kBoxW * kBoxH * 3 / 4);
  EXPECT_LT(inside, kBoxW * kBoxH);

  // Shown as refresh target the box copies its cache and draws no figure.
  ASSERT_EQ(ask(kForget), 0);
  ASSERT_EQ(ask(kMarkCache), 0);
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 0);
  EXPECT_EQ(qe_obj_refresh(0, kBox, -1, -1), 0);
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
  EXPECT_TRUE(figures().empty());
  EXPECT_TRUE(errors().empty());
}

// The outline of the rectangle (11, 5)-(16, 8) in colour 4 and the filled ellipse of the
// box (19, 5)-(24, 10) in colour 5 reach the screen through the box's cache.
TEST_F(GboxDrawClient, TheFiguresReachTheScreenInTheirColours) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const int32_t rect_rgb = ask(kIndexRgb, 4), ellipse_rgb = ask(kIndexRgb, 5);
  ASSERT_NE(rect_rgb, ellipse_rgb);
  const int32_t rect_pixels = ask(kCount, window, rect_rgb, kBoxX, kBoxTop);
  EXPECT_GE(rect_pixels, 2 * (6 + 4) - 4);
  EXPECT_LE(rect_pixels, 6 * 4);
  const int32_t ellipse_pixels = ask(kCount, window, ellipse_rgb, kBoxX, kBoxTop);
  EXPECT_GE(ellipse_pixels, 4 * 4);
  EXPECT_LE(ellipse_pixels, 6 * 6);
  EXPECT_TRUE(errors().empty());
}

TEST_F(GboxDrawClient, TheSnapshotShowsUnderWhatTheCacheHolds) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const int32_t bg = ask(kBoxColourRgb);
  const int32_t inside = ask(kCount, window, bg, kBoxX, kBoxTop);
  ASSERT_GT(inside, kBoxW * kBoxH * 3 / 4);
  // The picture moves into the snapshot; the cache keeps nothing but a mark.
  ASSERT_EQ(ask(kSnapshot), 0);
  ASSERT_EQ(ask(kMarkCache), 0);
  ASSERT_EQ(ask(kForget), 0);
  ASSERT_EQ(qe_obj_refresh(0, kBox, -1, -1), 0);
  EXPECT_TRUE(figures().empty());
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
  EXPECT_EQ(ask(kCount, window, bg, kBoxX, kBoxTop), inside - 9);
}

TEST_F(GboxDrawClient, RefreshRectanglesChangeTheCacheAndTheScreenOnlyWhenShown) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kMarkCache), 0);
  ASSERT_EQ(qe_obj_refresh(0, kBox, -1, -1), 0);
  ASSERT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
  // The top-left 2 x 2 of the mark are cleared and drawn again in the cache only.
  ASSERT_EQ(ask(kForget), 0);
  EXPECT_EQ(ask(kDrawRects, 0, 0, 2, 2), 0);
  EXPECT_EQ(ask(kCalls), 3);
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
  ASSERT_EQ(qe_obj_refresh(0, kBox, -1, -1), 0);
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 5);
}

TEST_F(GboxDrawClient, ATransparentBoxIsBlendedOverWhatLiesBelow) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const int32_t bg = ask(kBoxColourRgb);
  ASSERT_GT(ask(kCount, window, bg, kBoxX, kBoxTop), 0);
  ASSERT_EQ(ask(kSeeThrough), 0);
  ASSERT_EQ(qe_obj_draw(0, kBox), 0);
  // Cleared to nothing: the box's colour is gone and what lies below shows.
  const int32_t below = ask(kPixel, window, kBoxX / 2, kBoxTop + kBoxH / 2);
  ASSERT_NE(below, bg);
  EXPECT_EQ(ask(kCount, window, bg, kBoxX, kBoxTop), 0);
  EXPECT_GT(ask(kCount, window, below, kBoxX, kBoxTop), kBoxW * kBoxH * 3 / 4);
  // Opaque pixels of the cache cover it.
  ASSERT_EQ(ask(kMarkCache), 0);
  ASSERT_EQ(qe_obj_refresh(0, kBox, -1, -1), 0);
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
}

TEST_F(GboxDrawClient, AnElementRangeIsDrawnOverTheCacheAndShown) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kMarkCache), 0);
  ASSERT_EQ(ask(kForget), 0);
  // Elements 4..7: the polyline alone, over the cache as it is.
  EXPECT_EQ(qe_obj_refresh(0, kBox, 4, 4), 0);
  EXPECT_EQ(figures(), (std::vector<int32_t>{512 * 1000 + 4}));
  EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), 9);
}

TEST_F(GboxDrawClient, PixelZoomMagnifiesThePictureInTheCopy) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kPaint, 1), 0);
  struct Case {
    const char* name;
    int32_t zoom;
    int32_t marked;  // three figures, each one picture pixel at its first point
  };
  for (const Case& c : {Case{"one to one", 0, 3}, Case{"four times", 4, 3 * 16}}) {
    SCOPED_TRACE(c.name);
    if (c.zoom) {
      ASSERT_EQ(ask(kPixelZoom, c.zoom), 0);
    } else {
      ASSERT_EQ(ask(kDrawNew), 0);
    }
    ASSERT_EQ(qe_obj_draw(0, kBox), 0);
    EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), c.marked);
  }
  ASSERT_EQ(ask(kPaint, 0), 0);
}

TEST_F(GboxDrawClient, ARefreshDrawsItsChangedElementsOverTheCache) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kMarkCache), 0);
  struct Case {
    const char* name;
    int32_t a, b;
    std::vector<int32_t> figures;
    int32_t marks;
  };
  const Case cases[] = {
      {"the polyline's elements", 7, 5, {512 * 1000 + 4}, 9},
      {"no elements: the whole box", -1, -1, {512 * 1000 + 4, 14 * 1000 + 3, 512 * 1000 + 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ask(kForget), 0);
    EXPECT_EQ(ask(kRefresh, c.a, c.b), 1);
    EXPECT_EQ(figures(), c.figures);
    EXPECT_EQ(ask(kCount, window, kMarkRgb, kBoxX, kBoxTop), c.marks);
  }
}

// A w x h 24-bit picture of one colour (0xRRGGBB).
std::vector<uint8_t> solid_bmp(int32_t w, int32_t h, int32_t rgb) {
  const int32_t row = (w * 3 + 3) & ~3, size = 54 + row * h;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * h), 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) put(54 + size_t(y * row + x * 3), uint32_t(rgb), 3);
  return b;
}

TEST_F(GboxDrawClient, APictureSentToTheBoxShowsUnderItsFigures) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  constexpr int32_t kRgb = 0x3050a0;
  ASSERT_EQ(ask(kCount, window, kRgb, kBoxX, kBoxTop), 0);
  ASSERT_EQ(ask(kForget), 0);
  const auto bmp = solid_bmp(6, 4, kRgb);
  ASSERT_EQ(qe_set_bitmap(0, kBox, 0, bmp.data(), long(bmp.size())), 0);
  EXPECT_EQ(ask(kCount, window, kRgb, kBoxX, kBoxTop), 24);
  EXPECT_EQ(ask(kCalls), 3) << "the box is drawn anew over its new picture";
  // A larger one replaces it whole.
  const auto wide = solid_bmp(10, 5, kRgb);
  ASSERT_EQ(qe_set_bitmap(0, kBox, 0, wide.data(), long(wide.size())), 0);
  EXPECT_EQ(ask(kCount, window, kRgb, kBoxX, kBoxTop), 50);
}

}  // namespace
