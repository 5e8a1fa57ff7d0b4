// The colour, cursor and font calls as requests, the font cache in front of
// command 68, and the installed font families.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/images/icon.h"
#include "library/objects/colors.h"
#include "library/objects/font_cache.h"
#include "library/objects/objects.h"
#include "platform/font.h"
#include "tests/platform/font_files.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

using Slots = std::vector<int32_t>;

// Besides recording: requests with data beyond their slots show the area's
// first kNoted bytes in a note.
constexpr int kNoted = 1200;

class ColorPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int, int32_t cmd, int32_t* s, request_header*) override {
    if (cmd != QE_CMD_alloc_cursor && cmd != QE_CMD_alloc_colors && cmd != QE_CMD_load_font) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(s);
    char hex[3];
    note() << "area ";
    for (int i = 0; i < kNoted; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", b[i]);
      note() << hex;
    }
    note() << '\n';
    return 0;
  }
};

QE_RAW_PEER_CHILD(color_peer, ColorPeer)

std::vector<uint8_t> area_of(const Seen& s) {
  std::vector<uint8_t> out;
  for (const std::string& n : s.notes)
    if (n.rfind("area ", 0) == 0)
      for (size_t b = 5; b + 1 < n.size(); b += 2) out.push_back(uint8_t(std::stoi(n.substr(b, 2), nullptr, 16)));
  return out;
}

class ColorRequests : public RawPeerTest {
 protected:
  void SetUp() override {
    start("color_peer", "colorclient");
    qe::objects::forget_font_cache();
  }
  // A metric record whose every word is its index times 3, then 0x55 bytes.
  static std::vector<uint8_t> metric() {
    std::vector<uint8_t> m(QE_FONT_METRIC_SIZE);
    for (size_t i = 0; i < m.size(); i += 4) {
      const int32_t w = int32_t(i / 4) * 3;
      std::memcpy(m.data() + i, &w, 4);
    }
    return m;
  }
};

TEST_F(ColorRequests, PlainCallsCarryTheirSlots) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    Slots slots;
  };
  const Case cases[] = {
      {"object colour", [] { return qe_set_obj_color(1, 2, 0x33); }, QE_CMD_set_color, {1, 2, 0x33}},
      {"colour", [] { return qe_set_color(1, 2, 0x34); }, QE_CMD_set_color, {1, 2, 0x34}},
      {"transparency", [] { return qe_set_transparency(1, 2, 0x1234, 7); }, QE_CMD_set_color, {1, 2, 0x01071234}},
      {"transparency bytes", [] { return qe_set_transparency(1, 2, 0x71234, 0x107); }, QE_CMD_set_color,
       {1, 2, 0x01071234}},
      {"palette entry", [] { return qe_set_color_nr(9, 0x1ff, 0x100, 0x80); }, QE_CMD_set_color_nr, {9, 0xff, 0, 0x80}},
      {"allocate", [] { return qe_alloc_color(10, 20, 30); }, QE_CMD_alloc_color, {10, 20, 30}},
      {"free", [] { return qe_free_color(151); }, QE_CMD_free_color, {151}},
      {"free font", [] { return qe_free_font(136); }, QE_CMD__qe_free_font, {136}},
      {"object font", [] { return qe_set_obj_font(1, 2, 14, 0x20); }, QE_CMD_set_obj_font, {1, 2, 14, 0x20}},
      {"free cursor", [] { return qe_free_cursor(3); }, QE_CMD_alloc_cursor, {3, 0, -1, -1}},
      {"get colour", [] { return qe_get_color(1, 2); }, QE_CMD_get_color, {1, 2}},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, c.cmd) << c.what;
    EXPECT_EQ(r.slots, c.slots) << c.what;
  }
  // Queued ones wait for the next answered request.
  qe_set_color(1, 2, 3);
  qe_set_color_nr(1, 2, 3, 4);
  qe_free_color(5);
  EXPECT_TRUE(take().empty());
  qe_flush();
  EXPECT_EQ(take().size(), 3u);

  const int32_t rgb[3] = {0x11, 0x22, 0x33};
  reply(QE_CMD_get_color_nr, 1, rgb, sizeof rgb);
  int red = 0, green = 0, blue = 0;
  EXPECT_EQ(qe_get_color_nr(200, &red, &green, &blue), 0);
  EXPECT_EQ(red, 0x11);
  EXPECT_EQ(green, 0x22);
  EXPECT_EQ(blue, 0x33);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{200, r.args + 4, r.args + 8, r.args + 12}));

  qe_load_fontW(u"DejaVu Sans", 16, 0x20);
  r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_load_font);
  EXPECT_EQ(r.slots, (Slots{r.args + 12, 16, 0x20}));
  r.bytes = area_of(r);
  EXPECT_EQ(r.text_at(3), "DejaVu Sans");
  qe_load_fontA("Liberation Mono", 12, 0);
  r = take_one();
  r.bytes = area_of(r);
  EXPECT_EQ(r.text_at(3), "Liberation Mono");
}

TEST_F(ColorRequests, ColourArraysAndCursorShapes) {
  int32_t colours[4] = {0x010203, 0x040506, 0x070809, 0x0a0b0c};
  const int32_t answered[4] = {0x01020396, 0x04050697, 0x070809ff, 0x7e7e7e7e};
  reply(QE_CMD_alloc_colors, 3, answered, sizeof answered);
  answers(QE_CMD_alloc_colors, {2});
  EXPECT_EQ(qe_alloc_colors(0, 3, colours), 2);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{0, 3, r.args + 12}));
  std::vector<uint8_t> sent = area_of(r);
  ASSERT_GE(sent.size(), 24u);
  int32_t first_sent[3];
  std::memcpy(first_sent, sent.data() + 12, 12);
  EXPECT_EQ(std::vector<int32_t>(first_sent, first_sent + 3), (std::vector<int32_t>{0x010203, 0x040506, 0x070809}));
  // The two answered values come back; the third and fourth stay.
  EXPECT_EQ(std::vector<int32_t>(colours, colours + 4),
            (std::vector<int32_t>{0x01020396, 0x04050697, 0x070809, 0x0a0b0c}));
  qe_free_colors(2, colours);
  EXPECT_EQ(take_one().slots[0], -1);
  qe_set_colors(2, colours);
  EXPECT_EQ(take_one().slots[0], 1);

  std::vector<uint8_t> shape(QE_ICON_IMAGE_SIZE);
  for (size_t i = 0; i < shape.size(); ++i) shape[i] = uint8_t(i * 5 + 3);
  answers(QE_CMD_alloc_cursor, {12});
  EXPECT_EQ(qe_alloc_cursor(shape.data(), 7, 8), 12);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{-1, r.args + 16, 7, 8}));
  sent = area_of(r);
  ASSERT_GE(sent.size(), 16 + shape.size());
  EXPECT_TRUE(std::equal(shape.begin(), shape.end(), sent.begin() + 16));
  qe_change_cursor(12, shape.data(), 1, 2);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{12, r.args + 16, 1, 2}));
  qe_change_cursor(12, nullptr, 1, 2);
  EXPECT_EQ(take_one().slots, (Slots{12, 0, 1, 2}));
}

TEST_F(ColorRequests, FontSizesAreCachedMetricsToo) {
  const int32_t sizes[2] = {17, 9};
  reply(QE_CMD_get_font_size, 2, sizes, sizeof sizes);
  // The peer answers command 68 in this order, call by call.
  answers(QE_CMD_get_font_size, {1, -1, 1, -1, 3});
  int a = 0, b = 0;
  EXPECT_EQ(qe_get_font_size(16, 136, &a, &b, nullptr), 1);
  EXPECT_EQ(a, 17);
  EXPECT_EQ(b, 9);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{16, 136, r.args + 8, r.args + 12, 0}));
  // The same height and font again: from the cache.
  a = b = 0;
  EXPECT_EQ(qe_get_font_size(16, 136, &a, &b, nullptr), 1);
  EXPECT_EQ(a, 17);
  EXPECT_EQ(b, 9);
  EXPECT_TRUE(take().empty());
  // Another height asks; a failed answer is not kept and the next call asks again.
  EXPECT_EQ(qe_get_font_size(20, 136, &a, &b, nullptr), -1);
  EXPECT_EQ(qe_get_font_size(20, 136, &a, &b, nullptr), 1);
  EXPECT_EQ(qe_get_font_size(20, 136, &a, &b, nullptr), 1);
  EXPECT_EQ(take().size(), 2u);

  // The metric record from reply slot 5, cached too.
  const std::vector<uint8_t> m = metric();
  reply(QE_CMD_get_font_size, 5, m.data(), m.size());
  std::vector<uint8_t> got(QE_FONT_METRIC_SIZE, 0);
  EXPECT_EQ(qe_get_font_metric(12, 144, got.data()), -1);
  EXPECT_EQ(qe_get_font_metric(12, 144, got.data()), 3);
  EXPECT_EQ(got, m);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].slots, (Slots{12, 144, seen[1].args + 8, seen[1].args + 12, seen[1].args + 20}));
  std::fill(got.begin(), got.end(), 0);
  EXPECT_EQ(qe_get_font_metric(12, 144, got.data()), 3);
  EXPECT_EQ(got, m);
  // With a table: words 3 and 0 and the 256 bytes from byte 48, from the cached record.
  std::vector<uint8_t> table(QE_FONT_TABLE_SIZE + 4, 0xEE);
  EXPECT_EQ(qe_get_font_size(12, 144, &a, &b, table.data()), 3);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(std::equal(m.begin() + 48, m.begin() + 48 + QE_FONT_TABLE_SIZE, table.begin()));
  EXPECT_EQ(table[QE_FONT_TABLE_SIZE], 0xEE);
  EXPECT_TRUE(take().empty());

  // Refused: no buffer, a height below 8, font -1.
  EXPECT_EQ(qe_get_font_metric(12, 144, nullptr), -1);
  EXPECT_EQ(qe_get_font_metric(5, 144, got.data()), -1);
  EXPECT_EQ(qe_get_font_metric(12, -1, got.data()), -1);
  EXPECT_EQ(qe_get_font_size(5, 144, &a, &b, table.data()), -1);
  EXPECT_TRUE(take().empty());
}

TEST_F(ColorRequests, ObjectFontsGoThroughTheCache) {
  const int32_t object_font[2] = {18, 152};
  reply(QE_CMD_get_obj_font, 2, object_font, sizeof object_font);
  const int32_t sizes[2] = {21, 11};
  reply(QE_CMD_get_font_size, 2, sizes, sizeof sizes);
  answers(QE_CMD_get_font_size, {1});
  int height = 0, font = 0, a = 0, b = 0;
  EXPECT_EQ(qe_get_obj_font(1, 2, &height, &font, &a, &b, nullptr), 1);
  EXPECT_EQ(height, 18);
  EXPECT_EQ(font, 152);
  EXPECT_EQ(a, 21);
  EXPECT_EQ(b, 11);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].slots, (Slots{1, 2, seen[0].args + 8, seen[0].args + 12}));
  EXPECT_EQ(seen[1].slots[0], 18);
  EXPECT_EQ(seen[1].slots[1], 152);

  const std::vector<uint8_t> m = metric();
  reply(QE_CMD_get_font_size, 5, m.data(), m.size());
  std::vector<uint8_t> got(QE_FONT_METRIC_SIZE, 0);
  EXPECT_EQ(qe_get_obj_font_metric(1, 2, got.data()), 1);
  EXPECT_EQ(got, m);
  EXPECT_EQ(take().size(), 2u);
  // A failed object query goes no further.
  answers(QE_CMD_get_obj_font, {-1});
  EXPECT_EQ(qe_get_obj_font(1, 9, &height, &font, &a, &b, nullptr), -1);
  EXPECT_EQ(qe_get_obj_font_metric(1, 9, got.data()), -1);
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_get_obj_font, QE_CMD_get_obj_font}));
}

TEST_F(ColorRequests, RefusedArgumentsSendNothing) {
  EXPECT_EQ(qe_load_fontW(nullptr, 12, 0), -1);
  EXPECT_EQ(qe_load_fontA(nullptr, 12, 0), -1);
  EXPECT_EQ(qe_alloc_colors(0, 3, nullptr), -1);
  EXPECT_EQ(qe_free_colors(3, nullptr), -1);
  int32_t colours[2] = {};
  EXPECT_EQ(qe_alloc_colors(0, -1, colours), -1);
  qe_flush();
  EXPECT_TRUE(take().empty());
}

TEST(FontList, InstalledFamiliesSortedByteByByte) {
  ASSERT_TRUE(use_test_font_config());
  int count = 0;
  qe_font_list_rec* list = qe_fs_get_fontlist(&count);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(count, 1);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.emplace_back(list[i].name);
    EXPECT_EQ(list[i].reserved0, 0);
    EXPECT_EQ(list[i].reserved2, 0);
    qe_free(list[i].name);
  }
  qe_free(list);
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0);
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif"})
    EXPECT_NE(std::find(names.begin(), names.end(), family), names.end()) << family;
  size_t families = 0;
  for (const auto& f : qe::platform::font_families()) families += f.name[0] != '@';
  EXPECT_EQ(names.size(), families);
}

}  // namespace
