// Pointer shapes told to the browsers: user cursors go with their picture and
// hot spot, and the design cursor's rebuild names its size as it stood.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "server/win32/cursors.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/web/display_support.h"
// After the server's headers: its pool macros clash with their enumerators.
#include "library/images/bitmap.h"

namespace qe {
namespace {

constexpr int32_t kTask = 1;

// A 766-byte icon image in the server's layout, every pixel transparent
// until put; (x, y) counts from the top left as the cursor shows it.
struct Image {
  std::array<uint8_t, 766> bytes{};
  Image() {
    for (size_t i = 126; i < 766; ++i) bytes[i] = 0xff;
  }
  Image& put(int x, int y, int colour) {
    const int i = (31 - y) * 32 + x;
    bytes[size_t(638 + i / 8)] &= uint8_t(~(1u << (i % 8)));
    uint8_t& b = bytes[size_t(126 + i / 2)];
    b = uint8_t((i & 1) ? (b & 0xf0) | colour : (b & 0x0f) | colour << 4);
    return *this;
  }
  const uint8_t* data() const { return bytes.data(); }
};

class WebCursors : public test::FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    web_ = std::make_unique<test::WebDisplayState>();
    browser_ = std::make_unique<test::PeerBrowser>();
  }
  void TearDown() override {
    browser_.reset();
    web_.reset();
    FormOpen::TearDown();
  }
  // The frames since the last call: the text after the command number, and
  // the binary frame ahead of it.
  std::vector<std::pair<std::string, std::string>> commands() {
    std::vector<std::pair<std::string, std::string>> out;
    std::string picture;
    for (const test::Frame& f : browser_->frames()) {
      if (f.opcode == 2) {
        picture = f.payload;
        continue;
      }
      const size_t a = f.payload.find(" A=\"");
      out.emplace_back(a == std::string::npos ? f.payload : f.payload.substr(a + 4), picture);
      picture.clear();
    }
    return out;
  }
  std::unique_ptr<test::WebDisplayState> web_;
  std::unique_ptr<test::PeerBrowser> browser_;
};

TEST_F(WebCursors, UserCursorsGoWithTheirPictureAndHotSpot) {
  const Image image = Image().put(0, 0, 0).put(1, 0, 15).put(31, 31, 0);
  struct Case {
    int32_t hot_x, hot_y;  // as given, y bottom-up
    std::string want;
  } cases[] = {
      {-1, -1, "cursor\" form=\"22\" R=\"16,16,32,32\"/>"},
      {3, 5, "cursor\" form=\"23\" R=\"3,26,32,32\"/>"},
      {0, 31, "cursor\" form=\"24\" R=\"0,0,32,32\"/>"},
  };
  int32_t number = 22;
  for (const Case& c : cases) {
    ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), c.hot_x, c.hot_y), number);
    (void)commands();
    ASSERT_EQ(set_cursor_form(number), 0);
    const auto got = commands();
    ASSERT_EQ(got.size(), 1u) << c.want;
    EXPECT_EQ(got[0].first, c.want);
    // The whole image, unmerged, transparent where the mask says.
    image_buffer img{};
    ASSERT_EQ(qe_read_png(got[0].second.data(), long(got[0].second.size()), &img), 1) << c.want;
    EXPECT_EQ(img.width, 32);
    EXPECT_EQ(img.height, 32);
    ASSERT_EQ(img.bit_count, 32);
    auto px = [&](int x, int y) { return img.rows[img.top_down ? y : 31 - y] + x * 4; };
    EXPECT_EQ(px(0, 0)[3], 255);
    EXPECT_EQ(px(0, 0)[0] | px(0, 0)[1] | px(0, 0)[2], 0);
    EXPECT_EQ(px(1, 0)[3], 255);
    EXPECT_EQ(px(1, 0)[0] & px(1, 0)[1] & px(1, 0)[2], 255);
    EXPECT_EQ(px(31, 31)[3], 255);
    EXPECT_EQ(px(2, 0)[3], 0);
    qe_read_png(nullptr, 0, &img);
    // The picture waits for the browser's acknowledgement.
    EXPECT_EQ(pending_commands().size(), 1u);
    discard_pending_commands();
    ++number;
  }
  // Standard shapes have no picture.
  ASSERT_EQ(set_cursor_form(3), 0);
  const auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "cursor\" form=\"3\"/>");
  EXPECT_TRUE(got[0].second.empty());
  EXPECT_TRUE(pending_commands().empty());
}

TEST_F(WebCursors, FreedUserCursorLeavesNoPicture) {
  const Image image = Image().put(4, 4, 0);
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 22);
  ASSERT_EQ(alloc_cursor(kTask, 22, nullptr, 0, 0), 22);
  // The number is free again: the display refuses it and nothing is told.
  (void)commands();
  EXPECT_EQ(set_cursor_form(22), -1);
  EXPECT_TRUE(commands().empty());
  const CursorRecord* r = cursor_record(22);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 0);
}

TEST_F(WebCursors, DesignCursorRebuildNamesItsSizeAsItStood) {
  const Image image = Image().put(4, 4, 0);
  // Opening the display built it: 32 x 32.
  (void)commands();
  ASSERT_EQ(alloc_cursor(kTask, 20, image.data(), 2, 3), 20);
  const auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "cursor\" N=\"W-1\" form=\"-1\" R=\"0,0,32,32\"/>");
  EXPECT_TRUE(pending_commands().empty());
}

}  // namespace
}  // namespace qe
