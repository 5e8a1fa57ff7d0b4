// The empty icon image, its two mask layouts and the size checks an icon
// file or image block must pass before the server keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/images/icon.h"
#include "server/core/memory.h"
#include "server/render/icon_records.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

// The first 126 bytes of an empty icon, written out by hand: directory and
// entry, the info header, then blue, green, red, 0 of the 16 colours.
const uint8_t kEmptyHead[126] = {
    0, 0, 1, 0, 1, 0,                                       // reserved, icon, one image
    32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0,  // 744 bytes at 22
    40, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0xC0, 2, 0, 0,  // 704
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0,       0, 0, 191, 0,     0, 191, 0, 0,     0, 178, 178, 0,
    191, 0, 0, 0,     191, 0, 191, 0,   191, 191, 0, 0,   128, 128, 128, 0,
    191, 191, 191, 0, 0, 0, 255, 0,     0, 255, 0, 0,     0, 248, 248, 0,
    255, 0, 0, 0,     255, 0, 255, 0,   255, 255, 0, 0,   255, 255, 255, 0};

TEST(IconRecords, EmptyIconMatchesTheHandMadeImage) {
  std::vector<uint8_t> expected(kIconImageBytes, 0);
  std::memcpy(expected.data(), kEmptyHead, sizeof kEmptyHead);
  uint8_t* made = create_empty_icon();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(made, made + kIconImageBytes), expected);
  EXPECT_EQ(checked_icon_size(made, kIconBufferBytes), long(kIconImageBytes));
  mem_free(made);
}

// Masked pixels carry colour 15 in memory: the file form and back give the
// same bytes, and the file form has the mask bit first in the high bit.
TEST(IconRecords, FileAndMemoryFormsConvertWithoutLoss) {
  icon_image icon;
  init_empty_icon(reinterpret_cast<uint8_t*>(&icon));
  for (int i = 0; i < 1024; ++i) {
    const bool masked = i % 3 == 0 || i < 8;
    const int colour = masked ? 15 : i % 15;
    icon.colour[i / 2] |= uint8_t(i % 2 ? colour : colour << 4);
    if (masked) icon.mask[i / 8] |= uint8_t(1 << (i % 8));
  }
  const icon_image memory = icon;
  EXPECT_TRUE(icon_pixel_masked(reinterpret_cast<const uint8_t*>(&memory), 3));
  EXPECT_FALSE(icon_pixel_masked(reinterpret_cast<const uint8_t*>(&memory), 10));
  qe_swap_icon_format(&icon, 1);
  EXPECT_EQ(icon.mask[1], 0b01001001);  // pixels 9, 12, 15 masked; pixel 8 is the high bit
  EXPECT_EQ(icon.colour[6] >> 4, 0);    // pixel 12 masked: colour 0 in a file
  qe_swap_icon_format(&icon, 0);
  EXPECT_EQ(std::memcmp(&icon, &memory, sizeof icon), 0);
}

TEST(IconRecords, IconFilesAreCheckedAgainstTheirSize) {
  uint8_t icon[kIconBufferBytes];
  init_empty_icon(icon);
  struct Case {
    const char* what;
    size_t size;      // bytes the data has
    uint32_t offset;  // the directory's image offset
    uint8_t count;    // images in the directory
    long expected;
  } cases[] = {
      {"whole", kIconImageBytes, 22, 1, long(kIconImageBytes)},
      {"one byte short", kIconImageBytes - 1, 22, 1, 0},
      {"image past its end", kIconImageBytes, 30, 1, 0},
      {"image inside its directory", kIconImageBytes, 6, 1, 0},
      {"directory longer than the data", 40, 22, 3, 0},
      {"too short for a header", 12, 22, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(icon, icon + kIconImageBytes);
    data[4] = c.count;
    data[18] = uint8_t(c.offset);
    data.resize(c.size);
    EXPECT_EQ(checked_icon_size(data.data(), data.size()), c.expected) << c.what;
  }
  const uint8_t text[] = "neither an icon file nor a vector object";
  EXPECT_EQ(checked_icon_size(text, sizeof text), 0);
}

// The tree-list symbols come from the folder in file layout and are kept in
// memory layout; a missing or foreign file leaves its slot as it was.
TEST(IconRecords, TreeListIconsAreReadFromTheFolderOrLeftEmpty) {
  test::TempDir dir;
  icon_image closed;
  init_empty_icon(reinterpret_cast<uint8_t*>(&closed));
  closed.colour[0] = 0xF4;  // pixel 0 transparent with colour 15, pixel 1 colour 4
  closed.mask[0] = 0x01;
  icon_image file = closed;
  qe_swap_icon_format(&file, 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&file);
  ASSERT_TRUE(test::write_file(dir.file("Closed.ico"), std::vector<unsigned char>(bytes, bytes + sizeof file)));
  ASSERT_TRUE(test::write_file(dir.file("Opened.ico"), std::string("not an icon")));
  std::vector<uint8_t> buffers[3];
  uint8_t* slots[3];
  for (int i = 0; i < 3; ++i) {
    buffers[i].assign(kIconBufferBytes, 0xAA);
    slots[i] = buffers[i].data();
  }
  load_tree_list_icons(dir.path(), slots);
  const std::vector<uint8_t> untouched(kIconBufferBytes, 0xAA);
  EXPECT_EQ(buffers[0], untouched);  // no Normal.ico
  EXPECT_EQ(std::memcmp(slots[1], &closed, kIconImageBytes), 0);
  EXPECT_EQ(buffers[2], untouched);
}

}  // namespace
}  // namespace qe
