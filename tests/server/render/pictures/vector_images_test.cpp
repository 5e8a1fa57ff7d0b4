// Vector objects rendered to pictures: the headers of both forms, the render
// sizes of icons, the flags around the call, refusals, and copies of object
// images.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/vector_images.h"
#include "server/render/standin_object_draw.h"
#include "server/vector/figure_render.h"
#include "tests/server/render/pictures/picture_fixtures.h"

namespace qe::test {
namespace {

class VectorImages : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_recording() = true;
    object_draw_calls().clear();
    // The sizes of the surfaces the figures are drawn on.
    vector_object_observer = [this](const VectorObjectCall& c) {
      if (c.d) surfaces_.insert({c.d->width, c.d->height});
    };
  }
  void TearDown() override {
    vector_object_observer = nullptr;
    standin_recording() = false;
    object_draw_calls().clear();
    error_word = 0;
  }
  PictureWindow window;
  std::set<std::pair<int32_t, int32_t>> surfaces_;
};

std::vector<uint8_t> le(std::initializer_list<uint32_t> words, int bytes) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(w >> (8 * i)));
  return out;
}
void append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

TEST_F(VectorImages, IconModeWritesTheIconAndInfoHeaders) {
  const std::vector<uint8_t> vo = vector_fixture(32, 32, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  long size = 0;
  uint8_t* ico = render_vector_to_bitmap(vo.data(), long(vo.size()), 32, 32, &size, true);
  ASSERT_NE(ico, nullptr);
  std::vector<uint8_t> want = le({0, 1, 1}, 2);   // reserved, type 1, one image
  append(want, {32, 32, 0, 0});                    // width, height, no colour table
  append(want, le({1, 32}, 2));                    // planes, bits
  append(want, le({4096 + 40, 22}, 4));            // image bytes, offset
  append(want, le({40, 32, 32}, 4));               // info header: size, width, height
  append(want, le({1, 32}, 2));
  append(want, le({0, 4096, 0, 0, 0, 0}, 4));      // no compression, image size
  ASSERT_EQ(want.size(), 62u);
  EXPECT_EQ(std::vector<uint8_t>(ico, ico + 62), want);
  EXPECT_EQ(size, 62 + 4096);
  mem_free(ico);
}

TEST_F(VectorImages, PlainModeWritesABmpHeader) {
  const std::vector<uint8_t> vo = vector_fixture(40, 30, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  long size = 0;
  uint8_t* bmp = render_vector_to_bitmap(vo.data(), long(vo.size()), 40, 30, &size, false);
  ASSERT_NE(bmp, nullptr);
  std::vector<uint8_t> want = {'B', 'M'};
  append(want, le({54 + 4800, 0, 54, 40, 40, 30}, 4));
  append(want, le({1, 32}, 2));
  append(want, le({0, 4800, 0, 0, 0, 0}, 4));
  EXPECT_EQ(std::vector<uint8_t>(bmp, bmp + 54), want);
  EXPECT_EQ(size, 54 + 4800);
  EXPECT_EQ(surfaces_, (std::set<std::pair<int32_t, int32_t>>{{40, 30}}));
  mem_free(bmp);
}

TEST_F(VectorImages, TheFiguresArePaintedOverAClearPicture) {
  // A filled rectangle over the left half of a 40 x 20 object: opaque there, clear beside it.
  const std::vector<uint8_t> vo = vector_fixture(
      40, 20, {vector_element{QE_GPOS, 0, 0, 0, 0, 0}, vector_element{QE_GFRECT, 0, 0, 0, 19, 19}});
  long size = 0;
  uint8_t* bmp = render_vector_to_bitmap(vo.data(), long(vo.size()), 40, 20, &size, false);
  ASSERT_NE(bmp, nullptr);
  const auto alpha = [&](int x, int y) { return bmp[54 + (y * 40 + x) * 4 + 3]; };
  int opaque_left = 0, opaque_right = 0;
  for (int y = 2; y < 18; ++y) {
    for (int x = 2; x < 18; ++x) opaque_left += alpha(x, y) == 255;
    for (int x = 22; x < 38; ++x) opaque_right += alpha(x, y) != 0;
  }
  EXPECT_EQ(opaque_left, 16 * 16);
  EXPECT_EQ(opaque_right, 0);
  mem_free(bmp);
}

TEST_F(VectorImages, IconRenderSizes) {
  const vector_element rect{QE_GRECT, 0, 0, 0, 4, 4}, text{QE_GTEXT, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    int32_t width, extent;
    bool text;
    int32_t render;
  } cases[] = {
      {"small icon of a large object: four times", 16, 100, false, 64},
      {"32 and more: the width", 32, 100, false, 32},
      {"large icon", 64, 300, false, 64},
      {"object as large as the icon", 16, 16, false, 16},
      {"with text it doubles", 16, 16, true, 32},
      {"text, but the object is smaller than the doubled size", 8, 20, true, 32},
      {"text, object large enough", 8, 40, true, 64},
      {"text above 48 stays", 16, 100, true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.clear();
    const std::vector<uint8_t> vo = vector_fixture(c.extent, c.extent / 2, {c.text ? text : rect, rect});
    ASSERT_FALSE(vo.empty());
    long size = 0;
    uint8_t* ico = render_vector_to_bitmap(vo.data(), long(vo.size()), c.width, c.width, &size, true);
    ASSERT_NE(ico, nullptr);
    EXPECT_EQ(surfaces_, (std::set<std::pair<int32_t, int32_t>>{{c.render, c.render}}));
    EXPECT_EQ(size, 62 + c.width * c.width * 4);
    mem_free(ico);
  }
}

// A text after a rectangle is laid out in that rectangle, which is not drawn on its
// own: with characters the text's figure is drawn in the box; without any nothing is.
TEST_F(VectorImages, ATextLastTakesTheRectangleBeforeItAsItsBox) {
  const vector_element rect{QE_GRECT, 0, 0, 0, 4, 4}, empty{QE_GTEXT, 0, 0, 0, 0, 0};
  auto* chars = static_cast<char*>(qe_alloc(2));
  chars[0] = 'A', chars[1] = 0;
  const vector_element text{QE_GTEXT, 0, 0, 0, qe_vector_handle_add(chars), 0};
  struct Case {
    const char* name;
    vector_element last;
    std::set<std::pair<int32_t, int32_t>> surfaces;
  } cases[] = {
      {"a text with characters is drawn at the doubled size", text, {{32, 32}}},
      {"an empty text leaves its box undrawn", empty, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfaces_.clear();
    const std::vector<uint8_t> vo = vector_fixture(16, 8, {rect, c.last});
    ASSERT_FALSE(vo.empty());
    long size = 0;
    uint8_t* ico = render_vector_to_bitmap(vo.data(), long(vo.size()), 16, 16, &size, true);
    EXPECT_EQ(surfaces_, c.surfaces);
    mem_free(ico);
  }
}

TEST_F(VectorImages, FlagsAreSetForTheCallAndPutBack) {
  const std::vector<uint8_t> vo = vector_fixture(20, 20, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  for (int f : {185, 186, 235}) set_state_flag(f);
  clear_state_flag(257);
  clear_state_flag(283);
  mem_free(render_vector_to_bitmap(vo.data(), long(vo.size()), 20, 20, nullptr, false));
  for (int f : {185, 186, 235}) EXPECT_EQ(test_state_flag(f), 1) << f;
  EXPECT_EQ(test_state_flag(257), 0);
  EXPECT_EQ(test_state_flag(283), 0);
  for (int f : {185, 186, 235}) clear_state_flag(f);
}

TEST_F(VectorImages, Refusals) {
  const std::vector<uint8_t> vo = vector_fixture(20, 20, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  const std::string garbage = "not a vector object at all, just text";
  struct Case {
    const char* name;
    const uint8_t* data;
    long size;
    int32_t w, h;
  } cases[] = {
      {"width 0", vo.data(), long(vo.size()), 0, 16},
      {"height -1", vo.data(), long(vo.size()), 16, -1},
      {"garbage", reinterpret_cast<const uint8_t*>(garbage.data()), long(garbage.size()), 16, 16},
      {"cut short", vo.data(), 30, 16, 16},
      {"null", nullptr, 100, 16, 16},
  };
  for (const Case& c : cases)
    for (bool icon : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (icon ? " icon" : ""));
      long size = 5;
      EXPECT_EQ(render_vector_to_bitmap(c.data, c.size, c.w, c.h, &size, icon), nullptr);
      EXPECT_EQ(size, 0);
    }
  EXPECT_TRUE(surfaces_.empty());
}

}  // namespace
}  // namespace qe::test
