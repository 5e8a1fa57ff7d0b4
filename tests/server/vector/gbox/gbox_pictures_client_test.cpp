// A client gives a graphic box's picture element its PNG data and asks for
// the box as a BMP, on a server with the display in memory: the picture is
// decoded once and reaches the screen, and the BMP holds what the box shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/element_images.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/vector/gbox/gbox_client_fixture.h"
#include "tests/server/vector/gbox/gbox_picture_data.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 112;
constexpr int32_t kBox = 0;
constexpr const char* kFileVariable = "GBOX_PICTURES_FILE";
// 98 pixels: 24-bit rows of 294 bytes are padded to 296.
constexpr int32_t kBoxX = 10, kBoxTop = 30, kBoxW = 98, kBoxH = 60;
constexpr int32_t kMarkRgb = 0x10e020;
constexpr uint8_t kPictureBlue = 0xa0, kPictureGreen = 0x60, kPictureRed = 0x30;
constexpr int32_t kPictureRgb = kPictureRed << 16 | kPictureGreen << 8 | kPictureBlue;

enum Question : int32_t {
  kCalls = 0,  // figures drawn since the last kForget
  kForget,
  kDecodes,    // pictures decoded since the server started
  kFirstAt,    // x * 1000 + y of the first pixel of colour arg[2] in window arg[1], -1 none
  kColourAt,   // the colour window arg[1] shows at x = arg[2], y = arg[3] of the box
};

int32_t g_figures = 0;

// What a renderer would leave: one pixel at the figure's first point, in the
// colour of the picture's first pixel for a picture, else the mark colour.
void paint_first_point(const qe::VectorObjectCall& c) {
  ++g_figures;
  const qe::display_rec* d = c.d;
  const int32_t x = c.points[0].x, y = c.points[0].y;
  if (!d || !d->pixels || !d->rows || d->bits_per_pixel != 32 || x < 0 || y < 0 || x >= d->width || y >= d->height)
    return;
  uint8_t* p = d->pixels + d->rows[y] + int64_t(x) * 4;
  p[0] = 0x20, p[1] = 0xe0, p[2] = 0x10, p[3] = 0xff;
  if (const uint8_t* bmp = c.style.image) {
    uint32_t offset = 0;
    std::memcpy(&offset, bmp + 10, 4);
    std::copy_n(bmp + offset, 3, p);
  }
}

int32_t first_of(int32_t window, int32_t colour) {
  for (int32_t y = kBoxTop; y < kBoxTop + kBoxH; ++y)
    for (int32_t x = kBoxX; x < kBoxX + kBoxW; ++x)
      if (window_pixel(window, x, y) == colour) return x * 1000 + y;
  return -1;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kCalls: return g_figures;
    case kForget: g_figures = 0; return 0;
    case kDecodes: return int32_t(qe::gbox_image_decodes());
    case kFirstAt: return first_of(int32_t(call.arg[1]), int32_t(call.arg[2]));
    case kColourAt:
      return window_pixel(int32_t(call.arg[1]), kBoxX + int32_t(call.arg[2]), kBoxTop + int32_t(call.arg[3]));
  }
  return -1;
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  vector_object_observer = paint_first_point;
  if (rs_creat("gpictures", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kBox, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 160, 100);
  obj_rec* o = find_obj(t, kBox);
  o->x = kBoxX, o->y = -(kBoxTop + kBoxH), o->width = kBoxW, o->height = kBoxH;
  o->color = 12;
  o->attr |= 0x800;  // no frame, no bars: the work area is the box
  const int32_t view[9] = {kViewAnisotrop, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH};
  std::copy_n(view, 9, gbox_of_object(o)->stored);
  qe::test::save_built_resource(kFileVariable);
}

QE_CHILD(gbox_pictures_server) { run_fixture_server(build_fixture); }

vector_element el(int code, int32_t v1, int32_t v2) { return {uint8_t(code), 0, 0, 0, v1, v2}; }

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class GboxPicturesClient : public GboxClientTest {
 protected:
  void SetUp() override { start(kFileVariable, "gpictures", "gbp", "gbox_pictures_server", "gboxpictures"); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  int open_form() {
    const int window = load_and_draw();
    if (window > 0 && qe_set_g_view(0, kBox, 0, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH) != 0) return -1;
    return window;
  }
  // The box as a BMP of `depth` bits, as the client reads it.
  static std::vector<uint8_t> box_bmp(int depth) {
    long n = 0;
    void* p = qe_get_bitmap_from_graphic(0, kBox, nullptr, &n, depth);
    std::vector<uint8_t> out;
    if (p && n > 0) out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    qe_free(p);
    return out;
  }

};

TEST_F(GboxPicturesClient, APngPictureIsDecodedOnceAndShownInItsBox) {
  const int window = open_form();
  ASSERT_GT(window, 0);
  const vector_element elements[] = {el(QE_GPOS, 20, 20), el(qe::kVBitmapBox, 40, 35), el(QE_GBITMAP_MEM, 0, 0)};
  ASSERT_GE(qe_set_g_obj(0, kBox, elements, 3), 0);
  std::vector<uint8_t> rows = bmp_file(5, 3, 24);
  for (size_t y = 0; y < 3; ++y)
    for (size_t at = 54 + y * 16; at < 54 + y * 16 + 15; at += 3)  // rows of 15 bytes padded to 16
      rows[at] = kPictureBlue, rows[at + 1] = kPictureGreen, rows[at + 2] = kPictureRed;
  const Bytes png = converted(rows, false);
  ASSERT_FALSE(png.empty());
  const int32_t decodes = ask(kDecodes);
  // Element 2 takes the data; the box is drawn with its picture.
  ASSERT_EQ(qe_set_bitmap(0, kBox, int(0x80000000u | 2u), png.data(), long(png.size())), 0);
  EXPECT_EQ(ask(kDecodes), decodes + 1);
  const int32_t at = ask(kFirstAt, window, kPictureRgb);
  ASSERT_GE(at, 0);
  EXPECT_EQ(at / 1000, kBoxX + 20);
  EXPECT_EQ(at % 1000, kBoxTop + 20);

  // Redrawn for a change of the picture's colour byte, the picture comes from
  // its element (the request itself: the library's copy would resend the element).
  ASSERT_EQ(ask(kForget), 0);
  ASSERT_EQ(_qe_set_fkt(QE_CMD_change_g_element, 4, 0, kBox, 2, 0), 0);
  EXPECT_GE(ask(kCalls), 1);
  EXPECT_EQ(ask(kDecodes), decodes + 1);
  EXPECT_EQ(ask(kFirstAt, window, kPictureRgb), at);
}

TEST_F(GboxPicturesClient, TheBoxComesAsABmpOfTheDepthAsked) {
  const int window = open_form();
  ASSERT_GT(window, 0);
  const vector_element figures[] = {el(QE_GPOS, 20, 10), el(QE_GRECT, 10, 10)};
  ASSERT_GE(qe_set_g_obj(0, kBox, figures, 2), 0);
  const int32_t background = ask(kColourAt, window, 60, 40);
  ASSERT_GE(background, 0);
  struct Case {
    int depth;
    uint32_t offset, row;
  };
  for (const Case& c : {Case{24, 54, 296}, Case{32, 54, 392}, Case{8, 1078, 100}}) {
    SCOPED_TRACE(c.depth);
    const std::vector<uint8_t> bmp = box_bmp(c.depth);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(word(bmp, 10), c.offset);
    EXPECT_EQ(word(bmp, 14), 40u);
    EXPECT_EQ(word(bmp, 18), uint32_t(kBoxW));
    EXPECT_EQ(word(bmp, 22), uint32_t(kBoxH));
    EXPECT_EQ(bmp[28], c.depth);
    EXPECT_EQ(word(bmp, 34), c.row * kBoxH);
    EXPECT_EQ(word(bmp, 2), c.row * kBoxH + c.offset);
    EXPECT_EQ(bmp.size(), size_t(c.row) * kBoxH + c.offset);
    // Reserved words, resolution and colour counts stay 0; one plane, no compression.
    for (size_t at : {6u, 7u, 8u, 9u, 30u, 31u, 32u, 33u}) EXPECT_EQ(bmp[at], 0) << at;
    for (size_t at = 38; at < 54; ++at) EXPECT_EQ(bmp[at], 0) << at;
    EXPECT_EQ(bmp[26], 1);
    if (c.depth == 8) continue;
    // Rows bottom-up: the figure's pixel at (20, 10) and the background beside it.
    const int bytes = c.depth / 8;
    auto rgb = [&](int32_t x, int32_t y) {
      const uint8_t* p = bmp.data() + c.offset + size_t(kBoxH - 1 - y) * c.row + size_t(x) * size_t(bytes);
      return int32_t(p[2]) << 16 | int32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(rgb(20, 10), kMarkRgb);
    EXPECT_EQ(rgb(60, 40), background);
    EXPECT_EQ(rgb(kBoxW - 1, 0), background);  // the last pixel of the top row, before the padding
  }
}

TEST_F(GboxPicturesClient, ThePictureGivenToTheBoxComesBackAsItWasGiven) {
  ASSERT_GT(open_form(), 0);
  const Bytes given = bmp_file(7, 5, 24);
  ASSERT_EQ(qe_set_bitmap(0, kBox, 0, given.data(), long(given.size())), 0);
  // Mode 20 of the request: the box's picture record.
  const std::string name = "BMP" + std::to_string(long(getpid()));
  const int32_t n = _qe_set_fkt(QE_CMD_get_bitmap, 4, 0, kBox, int32_t(20u << 24), 0);
  ASSERT_EQ(n, int32_t(given.size()));
  const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name.c_str()));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Bytes(view, view + n), given);
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
}

}  // namespace
