// Animation entries sent by a real client redraw only where the changed
// element lies: a server child saves a box with a named filled rectangle and
// a second figure; the client loads it, draws the form on the display in
// memory and recolours the named one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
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

constexpr int32_t kProbe = 112;
constexpr int32_t kBox = 0;
constexpr const char* kFileVariable = "GBOX_ANIMATE_FILE";
constexpr int32_t kBoxX = 10, kBoxTop = 30, kBoxW = 100, kBoxH = 60;
constexpr uint8_t kBoxColour = 12, kLampColour = 4, kOtherColour = 5, kNewColour = 9;

enum Question : int32_t {
  kCount,  // pixels of palette entry arg[2] in window arg[1] over the box
  kMark,   // paints the screen pixel arg[2], arg[3] of window arg[1] 0x123456
  kPixel,  // of window arg[1] at arg[2], arg[3]
  kFigures,
};

int32_t g_figures = 0;

// What a renderer would leave: the figure's corners filled in its fill
// colour, inside the surface's clip.
void fill_figure(const qe::VectorObjectCall& c) {
  ++g_figures;
  qe::display_rec* d = c.d;
  if (!d || !d->pixels || !d->rows || d->bits_per_pixel != 32 || c.count < 1) return;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int32_t i = 0; i < std::min(c.count, 4); ++i) {
    x0 = std::min(x0, int32_t(c.points[i].x)), x1 = std::max(x1, int32_t(c.points[i].x));
    y0 = std::min(y0, int32_t(c.points[i].y)), y1 = std::max(y1, int32_t(c.points[i].y));
  }
  x0 = std::max(x0, d->clip_on ? d->clip_x0 : 0), x1 = std::min(x1, d->clip_on ? d->clip_x1 : d->width - 1);
  y0 = std::max(y0, d->clip_on ? d->clip_y0 : 0), y1 = std::min(y1, d->clip_on ? d->clip_y1 : d->height - 1);
  const uint32_t rgb = qe::palette_entry(c.style.fill.index);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t* p = d->pixels + d->rows[y] + int64_t(x) * 4;
      p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16), p[3] = 0xff;
    }
}

int32_t count_entry(int32_t window, int32_t entry) {
  const int32_t rgb = int32_t(qe::palette_entry(entry) & 0xffffff);
  int32_t n = 0;
  for (int32_t y = kBoxTop; y < kBoxTop + kBoxH; ++y)
    for (int32_t x = kBoxX; x < kBoxX + kBoxW; ++x) n += window_pixel(window, x, y) == rgb;
  return n;
}

int32_t mark(int32_t window, int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  qe::platform::Canvas* c = s.display ? s.display->client_canvas(qe::platform::WindowId(window)) : nullptr;
  if (!c) return -1;
  qe::platform::Surface& store = c->surface();
  store.set_pixel({x, y}, store.encode({0x12, 0x34, 0x56}));
  store.mark_damage(qe::platform::Rect::from_xywh(x, y, 1, 1));
  s.display->flush();
  return 0;
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  switch (a(0)) {
    case kCount: return count_entry(a(1), a(2));
    case kMark: return mark(a(1), a(2), a(3));
    case kPixel: return window_pixel(a(1), a(2), a(3));
    case kFigures: return g_figures;
  }
  return -1;
}

vector_element el(int code, uint8_t p1, int32_t v1, int32_t v2) { return {uint8_t(code), p1, 0, 0, v1, v2}; }

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  vector_object_observer = fill_figure;
  if (rs_creat("ganim", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kBox, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 160, 100);
  obj_rec* o = find_obj(t, kBox);
  o->x = kBoxX, o->y = -(kBoxTop + kBoxH), o->width = kBoxW, o->height = kBoxH;
  o->color = kBoxColour;
  gbox_rec* box = gbox_of_object(o);
  const std::vector<vector_element> figures = {
      el(kVPos, 0, 5, 5),   text8_element(QE_GNAME, "lamp"), el(kVFrect, kLampColour, 10, 8),
      el(kVPos, 0, 60, 30), el(kVFrect, kOtherColour, 20, 10)};
  box->vector_object = make_object({figures});
  const int32_t view[9] = {kViewAnisotrop, 0, 0, 100, 60, 0, 0, 100, 60};
  std::copy_n(view, 9, box->stored);
  qe::test::save_built_resource(kFileVariable);
}

QE_CHILD(gbox_animate_server) { run_fixture_server(build_fixture); }

// One animation entry: name, group, kind and an int32 value.
std::vector<uint8_t> entry(const char* name, int32_t kind, int32_t value) {
  std::vector<uint8_t> e(48, 0);
  std::memcpy(e.data(), name, std::strlen(name));
  const int32_t words[4] = {-1, kind, 4, value};
  std::memcpy(e.data() + 32, words, sizeof words);
  return e;
}

class GboxAnimateClient : public GboxClientTest {
 protected:
  void SetUp() override { start(kFileVariable, "ganim", "gba", "gbox_animate_server", "gboxanim"); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }

};

TEST_F(GboxAnimateClient, ARecolouredElementRedrawsOnlyItsRectangle) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  const int32_t lamp = ask(kCount, window, kLampColour);
  ASSERT_GT(lamp, 0);
  ASSERT_GT(ask(kCount, window, kOtherColour), 0);
  // A mark far from the lamp shows whether the rest of the box is drawn again.
  constexpr int32_t kMarkX = kBoxX + kBoxW - 8, kMarkY = kBoxTop + 4;
  ASSERT_EQ(ask(kMark, window, kMarkX, kMarkY), 0);
  ASSERT_EQ(ask(kPixel, window, kMarkX, kMarkY), 0x123456);

  const auto data = entry("lamp", 1, kNewColour);
  EXPECT_EQ(qe_set_bitmap(0, kBox, 8, data.data(), long(data.size())), 1);
  EXPECT_EQ(ask(kCount, window, kNewColour), lamp);
  EXPECT_EQ(ask(kCount, window, kLampColour), 0);
  EXPECT_GT(ask(kCount, window, kOtherColour), 0);
  EXPECT_EQ(ask(kPixel, window, kMarkX, kMarkY), 0x123456) << "outside the lamp nothing is drawn";

  // Entries naming no element change nothing and draw nothing.
  const int32_t figures = ask(kFigures);
  const auto nobody = entry("nobody", 1, kNewColour);
  EXPECT_EQ(qe_set_bitmap(0, kBox, 8, nobody.data(), long(nobody.size())), 0);
  EXPECT_EQ(ask(kFigures), figures);
}

}  // namespace
