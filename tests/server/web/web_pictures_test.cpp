// Pictures for browsers: format, merging of repeated rows and columns, tile
// packing, ids, and what reaches the browsers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/images/bitmap.h"
#include "server/web/web_display.h"
#include "tests/server/web/display_support.h"

namespace {

using qe::test::PeerBrowser;

// w x h pixels, rows bottom-up; every row differs from its neighbours.
struct Pixels {
  int32_t w, h;
  std::vector<uint8_t> p;
  Pixels(int32_t w_, int32_t h_) : w(w_), h(h_), p(size_t(w_) * size_t(h_) * 4) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) set(x, y, uint8_t(x * 7 + y * 13), uint8_t(x ^ y), uint8_t(y * 3), 255);
  }
  void set(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 4];
    q[0] = b, q[1] = g, q[2] = r, q[3] = a;
  }
  // The browser's row (top first) `top`.
  uint8_t* top_row(int32_t top) { return &p[size_t(h - 1 - top) * size_t(w) * 4]; }
  qe::Picture picture() const {
    qe::Picture pic;
    pic.pixels = p.data();
    pic.width = w;
    pic.height = h;
    pic.bytes_per_row = w * 4;
    return pic;
  }
};

bool is_png(const std::string& s) { return s.size() > 8 && s.compare(0, 4, "\x89PNG") == 0; }
bool is_jpeg(const std::string& s) { return s.size() > 3 && uint8_t(s[0]) == 0xFF && uint8_t(s[1]) == 0xD8; }

class Pictures : public testing::Test {
 protected:
  qe::test::WebDisplayState state_;
};

TEST_F(Pictures, FormatByObjectSizeAndAlpha) {
  struct Case {
    int32_t w, h;
    int32_t object_type;
    bool translucent_pixel;
    bool jpeg;
  } cases[] = {
      {600, 500, qe::kPictureBitmapType, false, true},
      {600, 500, qe::kPictureNoObject, false, true},
      {600, 500, qe::kPictureBitmapType, true, false},
      {600, 500, 2, false, false},  // a button is never a photograph
      {400, 400, qe::kPictureBitmapType, false, false},
  };
  for (const Case& c : cases) {
    PeerBrowser b;
    Pixels px(c.w, c.h);
    if (c.translucent_pixel) px.set(5, 5, 1, 2, 3, 200);
    ASSERT_GT(qe::write_picture(px.picture(), c.object_type, 1), 0);
    std::vector<qe::test::Frame> f = b.frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].opcode, 2);
    EXPECT_EQ(is_jpeg(f[0].payload), c.jpeg) << c.w << "x" << c.h;
    EXPECT_EQ(is_png(f[0].payload), !c.jpeg) << c.w << "x" << c.h;
  }
}

TEST_F(Pictures, RepeatedRowsGoOnceAndArePairedInTheList) {
  PeerBrowser b;
  Pixels px(20, 100);
  for (int32_t top = 11; top < 60; ++top) std::memcpy(px.top_row(top), px.top_row(10), 20 * 4);
  ASSERT_GT(qe::write_picture(px.picture(), 2, 7), 0);
  EXPECT_EQ(qe::picture_row_list(), "10:50;");
  EXPECT_TRUE(qe::picture_column_list().empty());
  std::vector<qe::test::Frame> f = b.frames();
  ASSERT_EQ(f.size(), 1u);
  image_buffer img{};
  ASSERT_EQ(qe_read_png(f[0].payload.data(), long(f[0].payload.size()), &img), 1);
  EXPECT_EQ(img.width, 20);
  EXPECT_EQ(img.height, 51);
  qe_read_png(nullptr, 0, &img);
  EXPECT_EQ(qe::last_picture().w, 20);
  EXPECT_EQ(qe::last_picture().h, 100);
  EXPECT_EQ(qe::last_picture().id, 7);
}

TEST_F(Pictures, ColumnsMergeOnlyWhenElevenGo) {
  struct Case {
    int32_t run;  // identical columns from column 5 on
    std::string list;
    int32_t sent_width;
  } cases[] = {{11, "", 40}, {12, "5:12;", 29}};
  for (const Case& c : cases) {
    PeerBrowser b;
    Pixels px(40, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 6; x < 5 + c.run; ++x) std::memcpy(&px.p[(size_t(y) * 40 + size_t(x)) * 4], &px.p[(size_t(y) * 40 + 5) * 4], 4);
    ASSERT_GT(qe::write_picture(px.picture(), 2, 1), 0);
    EXPECT_EQ(qe::picture_column_list(), c.list) << c.run;
    std::vector<qe::test::Frame> f = b.frames();
    ASSERT_EQ(f.size(), 1u);
    image_buffer img{};
    ASSERT_EQ(qe_read_png(f[0].payload.data(), long(f[0].payload.size()), &img), 1);
    EXPECT_EQ(img.width, c.sent_width) << c.run;
    qe_read_png(nullptr, 0, &img);
  }
}

TEST_F(Pictures, NoMergingForCursorsSmallOrTiledPictures) {
  struct Case {
    int32_t w, h;
    uint32_t flags;
    int tiles;
  } cases[] = {{30, 30, qe::kPictureNoMerge, 0}, {4, 30, 0, 0}, {30, 4, 0, 0}, {30, 30, 0, 2}};
  for (const Case& c : cases) {
    PeerBrowser b;
    Pixels px(c.w, c.h);
    for (int32_t top = 1; top < c.h; ++top) std::memcpy(px.top_row(top), px.top_row(0), size_t(c.w) * 4);
    qe::Picture pic = px.picture();
    pic.flags = c.flags;
    pic.tiles.resize(size_t(c.tiles));
    ASSERT_GT(qe::write_picture(pic, 2, 1), 0);
    EXPECT_TRUE(qe::picture_row_list().empty()) << c.w << "x" << c.h;
  }
}

TEST_F(Pictures, RowsAreSentTopFirstAndDecodeToTheSamePixels) {
  PeerBrowser b;
  Pixels px(9, 7);
  ASSERT_GT(qe::write_picture(px.picture(), 2, 1), 0);
  std::vector<qe::test::Frame> f = b.frames();
  ASSERT_EQ(f.size(), 1u);
  image_buffer img{};
  ASSERT_EQ(qe_read_png(f[0].payload.data(), long(f[0].payload.size()), &img), 1);
  ASSERT_EQ(img.width, 9);
  ASSERT_EQ(img.height, 7);
  ASSERT_EQ(img.bit_count, 32);
  for (int32_t top = 0; top < 7; ++top) {
    const int32_t row = img.top_down ? top : 6 - top;
    EXPECT_EQ(std::memcmp(img.rows[row], px.top_row(top), 9 * 4), 0) << top;
  }
  qe_read_png(nullptr, 0, &img);
}

TEST_F(Pictures, TilesPackIntoOneStrip) {
  std::vector<qe::picture_tile> t = {{0, 0, 50, 40}, {0, 0, 30, 40}, {0, 0, 20, 10}};
  int32_t w = 0, h = 0;
  qe::pack_tiles(t, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(t[0].px, 0);
  EXPECT_EQ(t[0].py, 0);
  EXPECT_EQ(t[1].px, 50);
  EXPECT_EQ(t[1].py, 0);
  EXPECT_EQ(t[2].px, 80);
  EXPECT_EQ(t[2].py, 0);
  // Small ones fill the room beside and below the larger.
  std::vector<qe::picture_tile> u = {{0, 0, 10, 40}, {0, 0, 30, 20}, {0, 0, 10, 20}, {0, 0, 20, 20}};
  qe::pack_tiles(u, &w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(u[1].px, 10);
  EXPECT_EQ(u[1].py, 0);
  EXPECT_EQ(u[3].px, 10);
  EXPECT_EQ(u[3].py, 20);
  EXPECT_EQ(u[2].px, 30);
  EXPECT_EQ(u[2].py, 20);
}

TEST_F(Pictures, PackedTilesNeverOverlap) {
  std::vector<qe::picture_tile> t;
  for (int i = 0; i < 200; ++i) t.push_back({0, 0, 1 + (i * 37) % 23, 1 + (i * 17) % 29});
  int32_t w = 0, h = 0;
  qe::pack_tiles(t, &w, &h);
  std::vector<uint8_t> used(size_t(w) * size_t(h));
  for (const qe::picture_tile& r : t) {
    ASSERT_LE(r.px + r.w, w);
    ASSERT_LE(r.py + r.h, h);
    for (int32_t y = r.py; y < r.py + r.h; ++y)
      for (int32_t x = r.px; x < r.px + r.w; ++x) ASSERT_EQ(used[size_t(y) * size_t(w) + size_t(x)]++, 0);
  }
}

TEST_F(Pictures, IdsRunFrom1To999) {
  int32_t id = qe::next_picture_id();
  for (int i = 0; i < 1000 && id != 999; ++i) id = qe::next_picture_id();
  ASSERT_EQ(id, 999);
  EXPECT_EQ(qe::next_picture_id(), 1);
}

TEST_F(Pictures, GeometryKeepsEveryTile) {
  qe::picture_info& p = qe::last_picture();
  p.id = 5;
  p.w = 9999;
  p.h = 99;
  for (int i = 0; i < 1000; ++i) p.tiles.push_back({1000 + i, 2000, 3000, 4000, 5000 + i, 0});
  const std::string g = qe::httpd_geometry(1, 2, 3, 4, true);
  EXPECT_EQ(g.rfind("W=\"9999\" H=\"99\" FI=\"1000,2000,3000,4000,5000,0,", 0), 0u);
  EXPECT_NE(g.find(",1999,2000,3000,4000,5999,0\" "), std::string::npos);
  EXPECT_EQ(g.size() - g.rfind("\" "), 2u);
  EXPECT_EQ(qe::httpd_geometry(1, 2, 3, 4, false), "R=\"1,2,3,4\" ");
}

TEST_F(Pictures, CaptureIsCutToTheDisplay) {
  char name[] = "web_pictures_test", ram[] = "-ram", size[] = "-vga=800x600";
  char* argv[] = {name, ram, size, nullptr};
  ASSERT_EQ(qe::open_windows_display(3, argv), 0);
  PeerBrowser b;
  const int32_t id = qe::httpd_capture_area({2, 700, 500, 400, 300}, qe::kPictureNoObject, 0);
  EXPECT_NE(id, 0);
  EXPECT_EQ(qe::last_picture().id, id);
  EXPECT_EQ(qe::last_picture().w, 100);
  EXPECT_EQ(qe::last_picture().h, 100);
  std::vector<qe::test::Frame> f = b.frames();
  ASSERT_EQ(f.size(), 1u);
  image_buffer img{};
  ASSERT_EQ(qe_read_png(f[0].payload.data(), long(f[0].payload.size()), &img), 1);
  qe_read_png(nullptr, 0, &img);
  // Nothing of it lies on the display.
  EXPECT_EQ(qe::httpd_capture_area({2, 900, 700, 10, 10}, qe::kPictureNoObject, 0), 0);
  EXPECT_TRUE(b.frames().empty());
  qe::close_display();
}

}  // namespace
