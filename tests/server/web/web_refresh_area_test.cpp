// Parts of an object drawn again reach the browsers as areas with their
// picture, placed inside the object as the browser counts (y from the top).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server/objects/refresh_rects.h"
#include "server/objects/screen_lists.h"
#include "server/core/window_stack.h"
#include "server/win32/screen_pixels.h"
#include "server/win32/display_open.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/window_paint.h"
#include "tests/server/web/display_support.h"
// After the server's headers: its pool macros clash with their enumerators.
#include "library/images/bitmap.h"

namespace qe {
namespace {

class WebRefreshArea : public test::FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    web_ = std::make_unique<test::WebDisplayState>();
    // The display of the fixture, not the one the web state assumes.
    screen_state().width_1 = 799;
    screen_state().height_1 = 599;
    browser_ = std::make_unique<test::PeerBrowser>();
  }
  void TearDown() override {
    browser_.reset();
    web_.reset();
    FormOpen::TearDown();
  }
  struct Sent {
    std::string text, picture;
  };
  // The area commands among what was sent (the object's drawing may refresh
  // its window as well).
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    std::string picture;
    for (const test::Frame& f : browser_->frames()) {
      if (f.opcode == 2) {
        picture = f.payload;
        continue;
      }
      const size_t a = f.payload.find(" A=\"");
      const std::string text = a == std::string::npos ? f.payload : f.payload.substr(a + 4);
      if (text.find(" F=\"3") != std::string::npos && text.rfind("refresh", 0) == 0) out.push_back({text, picture});
      picture.clear();
    }
    return out;
  }
  static int number(const std::string& text, const char* name, int index) {
    size_t p = text.find(std::string(" ") + name + "=\"");
    if (p == std::string::npos) return -1;
    p += std::strlen(name) + 3;
    for (int i = 0; i < index; ++i) p = text.find(',', p) + 1;
    return std::atoi(text.c_str() + p);
  }
  std::unique_ptr<test::WebDisplayState> web_;
  std::unique_ptr<test::PeerBrowser> browser_;
};

TEST_F(WebRefreshArea, RegionsGoAsAreasOfTheObjectWithTheirPicture) {
  const int32_t tree = window_tree(100, 100, 200, 100);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  obj_rec* text = find_obj(tree, text_number(tree, 0));
  ASSERT_NE(text, nullptr);
  const QeRect box = obj_screen_rect(text);
  const int box_top = 599 + 1 - (box.y + box.h);
  const std::string name = "W" + std::to_string(window) + "+" + std::to_string(100000 + text->name).substr(1);
  struct Case {
    const char* what;
    QeRect region;  // y upwards from the inner area's bottom, as drawing code gives it
    int w, h;       // of the area sent, 0 when none is sent
  } cases[] = {
      {"a part", {2, 1, 10, 5}, 10, 5},
      {"the whole inner area", {0, 0, 0, 0}, -1, -1},
      {"beyond the object", {500, 500, 10, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    (void)sent();
    draw_refresh_rects(text, &c.region, 1);
    const std::vector<Sent> got = sent();
    if (c.w == 0) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.what << ": " << (got.empty() ? "" : got[0].text);
    const std::string& t = got[0].text;
    EXPECT_EQ(t.rfind("refresh\" N=\"" + name + "\" R=\"", 0), 0u) << t;
    EXPECT_NE(t.find(" F=\"34\" />"), std::string::npos) << t;
    const int x = number(t, "R", 0), y = number(t, "R", 1), w = number(t, "R", 2), h = number(t, "R", 3);
    if (c.w > 0) {
      EXPECT_EQ(w, c.w) << t;
      EXPECT_EQ(h, c.h) << t;
    }
    // Inside the object, as the browser counts.
    EXPECT_GE(x, box.x) << t;
    EXPECT_GE(y, box_top) << t;
    EXPECT_LE(x + w, box.x + box.w) << t;
    EXPECT_LE(y + h, box_top + box.h) << t;
    image_buffer img{};
    ASSERT_EQ(qe_read_png(got[0].picture.data(), long(got[0].picture.size()), &img), 1) << c.what;
    qe_read_png(nullptr, 0, &img);
    EXPECT_FALSE(pending_commands().empty()) << c.what;
    discard_pending_commands();
  }
}

TEST_F(WebRefreshArea, TheBottomRowIsSentAtTheBottom) {
  const int32_t tree = window_tree(100, 100, 200, 100);
  ASSERT_GT(open(tree), 0);
  obj_rec* text = find_obj(tree, text_number(tree, 0));
  ASSERT_NE(text, nullptr);
  const QeRect box = obj_screen_rect(text);
  const int box_top = 599 + 1 - (box.y + box.h);
  // Rows counted upwards: row 0 is the inner area's bottom row.
  const QeRect bottom_row{0, 0, 4, 1};
  (void)sent();
  draw_refresh_rects(text, &bottom_row, 1);
  const std::vector<Sent> got = sent();
  ASSERT_EQ(got.size(), 1u);
  const int y = number(got[0].text, "R", 1), h = number(got[0].text, "R", 3);
  EXPECT_EQ(h, 1);
  EXPECT_GT(y, box_top + box.h / 2) << got[0].text;
}


// Parts apart go as the tiles of one picture, in one area command.
TEST_F(WebRefreshArea, PartsApartGoAsTheTilesOfOnePicture) {
  const int32_t tree = window_tree(100, 100, 200, 100);
  ASSERT_GT(open(tree), 0);
  obj_rec* text = find_obj(tree, text_number(tree, 0));
  ASSERT_NE(text, nullptr);
  const QeRect apart[] = {{0, 0, 6, 4}, {20, 0, 4, 6}};
  (void)sent();
  draw_refresh_rects(text, apart, 2);
  const std::vector<Sent> got = sent();
  ASSERT_EQ(got.size(), 1u);
  const std::string& t = got[0].text;
  EXPECT_EQ(t.find(" R=\""), std::string::npos) << t;
  EXPECT_EQ(number(t, "W", 0), 10) << t;
  EXPECT_EQ(number(t, "H", 0), 6) << t;
  EXPECT_NE(t.find(" FI=\""), std::string::npos) << t;
  EXPECT_NE(t.find(" F=\"34\" />"), std::string::npos) << t;
  image_buffer img{};
  ASSERT_EQ(qe_read_png(got[0].picture.data(), long(got[0].picture.size()), &img), 1);
  EXPECT_EQ(img.width, 10);
  EXPECT_EQ(img.height, 6);
  qe_read_png(nullptr, 0, &img);
}

// Each tile of the packed picture holds the pixels of its part: one part on
// columns of two colours, one on rows of two, so that a tile turned or
// shifted shows.
TEST_F(WebRefreshArea, EachTileHoldsThePixelsOfItsPart) {
  const int32_t tree = window_tree(100, 100, 300, 200);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  const window_rec* w = find_window_by_handle(window);
  ASSERT_NE(w, nullptr);
  for (int32_t x = 0; x < 150; ++x) ASSERT_TRUE(test::paint_window_rect(head(tree), {x, -400, 1, 800}, x % 3 ? 9 : 12));
  for (int32_t y = -300; y < 300; ++y) ASSERT_TRUE(test::paint_window_rect(head(tree), {150, y, 150, 1}, y % 3 ? 10 : 14));
  screen_state().display->flush();
  const std::vector<QeRect> parts{{w->x + 20, w->y + 80, 6, 4}, {w->x + 220, w->y + 80, 4, 6}};
  (void)browser_->frames();
  const int32_t id = httpd_capture_tiles(parts, kPictureNoObject);
  ASSERT_GT(id, 0);
  const picture_info& info = last_picture();
  ASSERT_EQ(info.tiles.size(), 2u);
  const std::vector<test::Frame> f = browser_->frames();
  ASSERT_EQ(f.size(), 1u);
  image_buffer img{};
  ASSERT_EQ(qe_read_png(f[0].payload.data(), long(f[0].payload.size()), &img), 1);
  ASSERT_EQ(img.width, info.w);
  ASSERT_EQ(img.height, info.h);
  for (size_t i = 0; i < parts.size(); ++i) {
    const QeRect& p = parts[i];
    const picture_tile& tile = info.tiles[i];
    EXPECT_EQ(tile.x, p.x);
    EXPECT_EQ(tile.y, 599 + 1 - (p.y + p.h));
    std::vector<uint8_t> screen(size_t(p.w) * size_t(p.h) * 4);
    ASSERT_NE(read_screen_pixels(p.x, p.y, p.w, p.h, screen.data(), 32), nullptr);
    std::set<uint32_t> colours;
    for (int32_t top = 0; top < p.h; ++top)
      for (int32_t x = 0; x < p.w; ++x) {
        // Screen rows bottom-up, the picture's top first.
        const uint8_t* s = screen.data() + (size_t(p.h - 1 - top) * size_t(p.w) + size_t(x)) * 4;
        const int32_t row = tile.py + top;
        const uint8_t* d = img.rows[img.top_down ? row : img.height - 1 - row] + size_t(tile.px + x) * 4;
        EXPECT_TRUE(s[0] == d[0] && s[1] == d[1] && s[2] == d[2]) << i << ": " << x << "," << top;
        colours.insert(uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16);
      }
    EXPECT_GT(colours.size(), 1u) << "part " << i << " shows one colour only";
  }
  qe_read_png(nullptr, 0, &img);
  clear_picture();
}

}  // namespace
}  // namespace qe
