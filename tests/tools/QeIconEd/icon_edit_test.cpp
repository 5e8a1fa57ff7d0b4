// The icon editor's model: pixel access, image operations, flood fill, the
// undo history, the file it writes and its command line.
#include "tools/QeIconEd/icon_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"

namespace qe::iconed {
namespace {

using test::Bytes;

// Every pixel different: colour (x + y) % 15, (x * 7 + y) % 5 == 0 transparent.
icon_image patterned() {
  icon_image icon = test::make_icon_image();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon_set_pixel(&icon, x, y, (x * 7 + y) % 5 == 0 ? 255 : (x + y) % 15);
  return icon;
}

Bytes planes(const icon_image& icon) {
  const auto* p = reinterpret_cast<const uint8_t*>(&icon);
  return Bytes(p + 126, p + sizeof icon);
}

TEST(IconPixel, ReadsAndWritesNibblesAndMaskBits) {
  icon_image icon = test::make_icon_image();
  icon.colour[0] = 0xA5;                                  // (0, 0) high nibble, (1, 0) low
  icon.colour[(2 + 32 * 31) / 2] = 0x30;                  // (2, 31): top row
  icon.mask[(5 + 32 * 3) / 8] |= 1 << ((5 + 32 * 3) % 8);  // least significant bit first
  struct Case {
    int x, y, expected;
  };
  for (const Case& c : {Case{0, 0, 10}, {1, 0, 5}, {2, 31, 3}, {5, 3, 255}, {6, 3, 0}, {32, 0, 255}, {0, -1, 255}})
    EXPECT_EQ(icon_get_pixel(&icon, c.x, c.y), c.expected) << c.x << "," << c.y;

  icon_set_pixel(&icon, 5, 3, 9);
  EXPECT_EQ(icon_get_pixel(&icon, 5, 3), 9);
  EXPECT_EQ(qe_get_bit(icon.mask, 5 + 32 * 3), 0);
  icon_set_pixel(&icon, 4, 3, 255);
  EXPECT_EQ(qe_get_bit(icon.mask, 4 + 32 * 3), 1);
  EXPECT_EQ(icon.colour[(4 + 32 * 3) / 2] >> 4, 15);  // only the low four bits of 255
  EXPECT_EQ(icon_get_pixel(&icon, 5, 3), 9);          // the neighbour in the same byte stays
}

TEST(IconOperations, MoveEveryPixelAndItsMask) {
  struct Case {
    const char* name;
    std::function<void(icon_image&)> op;
    std::function<std::pair<int, int>(int, int)> target;  // where (x, y) goes
  };
  const Case cases[] = {
      {"mirror left-right", mirror_left_right, [](int x, int y) { return std::pair{31 - x, y}; }},
      {"mirror top-bottom", mirror_top_bottom, [](int x, int y) { return std::pair{x, 31 - y}; }},
      {"rotate", rotate, [](int x, int y) { return std::pair{y, 31 - x}; }},
  };
  const icon_image before = patterned();
  for (const Case& c : cases) {
    icon_image icon = before;
    c.op(icon);
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        const auto [tx, ty] = c.target(x, y);
        ASSERT_EQ(icon_get_pixel(&icon, tx, ty), icon_get_pixel(&before, x, y)) << c.name << " " << x << "," << y;
      }
  }
  icon_image icon = before;
  for (int i = 0; i < 4; i++) rotate(icon);
  EXPECT_EQ(planes(icon), planes(before));
}

TEST(IconOperations, ShiftsFreeAColumnOrRowAsTransparent) {
  struct Case {
    Shift direction;
    int dx, dy;
  };
  const icon_image before = patterned();
  for (const Case& c : {Case{Shift::Left, -1, 0}, {Shift::Right, 1, 0}, {Shift::Up, 0, 1}, {Shift::Down, 0, -1}}) {
    icon_image icon = before;
    shift(icon, c.direction);
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        const int sx = x - c.dx, sy = y - c.dy;
        const bool inside = sx >= 0 && sx < 32 && sy >= 0 && sy < 32;
        ASSERT_EQ(icon_get_pixel(&icon, x, y), inside ? icon_get_pixel(&before, sx, sy) : 255)
            << int(c.direction) << " " << x << "," << y;
      }
  }
  icon_image icon = before;
  shift(icon, Shift::Left);
  for (int y = 0; y < 32; y++) EXPECT_EQ(icon_get_pixel(&icon, 31, y), 255);
}

TEST(IconOperations, ClearMakesEveryPixelTransparentColour15) {
  icon_image icon = patterned();
  clear_pixels(icon);
  for (int i = 0; i < 1024; i++) {
    ASSERT_EQ(test::icon_colour(icon, i), 15);
    ASSERT_EQ(icon_get_pixel(&icon, i % 32, i / 32), 255);
  }
}

TEST(FloodFill, ChangesExactlyTheFourConnectedRegion) {
  // A ring of colour 1 around a 3 x 3 hole of colour 2 at (10..12, 10..12); a
  // diagonal neighbour (13, 13) of colour 2 lies outside the ring's reach.
  icon_image icon = test::make_icon_image();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon_set_pixel(&icon, x, y, 2);
  for (int i = 9; i <= 13; i++)
    for (const auto& [x, y] : {std::pair{i, 9}, std::pair{i, 13}, std::pair{9, i}, std::pair{13, i}})
      icon_set_pixel(&icon, x, y, 1);
  const icon_image before = icon;
  ASSERT_TRUE(flood_fill(icon, 11, 11, 255));
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      const bool hole = x >= 10 && x <= 12 && y >= 10 && y <= 12;
      ASSERT_EQ(icon_get_pixel(&icon, x, y), hole ? 255 : icon_get_pixel(&before, x, y)) << x << "," << y;
    }
  // Transparent counts as a colour of its own.
  const icon_image filled = icon;
  EXPECT_FALSE(flood_fill(icon, 11, 11, 255));
  EXPECT_FALSE(flood_fill(icon, 0, 0, 2));
  EXPECT_EQ(planes(icon), planes(filled));
  ASSERT_TRUE(flood_fill(icon, 11, 11, 7));
  EXPECT_EQ(icon_get_pixel(&icon, 12, 12), 7);
  EXPECT_EQ(icon_get_pixel(&icon, 14, 14), 2);
}

TEST(History, KeepsNinetyNineStatesAndRedoesWhatWasUndone) {
  History h;
  icon_image icon = test::make_icon_image();
  EXPECT_FALSE(h.undo(icon) || h.redo(icon));
  for (int i = 0; i < 100; i++) {
    icon.colour[0] = uint8_t(i);
    h.push(icon);
  }
  EXPECT_EQ(h.undo_size(), 99u);
  icon.colour[0] = 200;
  int undone = 0;
  while (h.undo(icon)) undone++;
  EXPECT_EQ(undone, 99);
  EXPECT_EQ(icon.colour[0], 1);  // state 0, the oldest, was dropped
  ASSERT_TRUE(h.redo(icon));
  EXPECT_EQ(icon.colour[0], 2);
  while (h.redo(icon)) {}
  EXPECT_EQ(icon.colour[0], 200);
  h.undo(icon);
  h.push(icon);  // a new step forgets what could be redone
  EXPECT_FALSE(h.can_redo());
}

TEST(IconFile, SuffixRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a.ico"}, {"b.ICO", "b.ICO"}, {".ico", ".ico.ico"}, {"c.ico", "c.ico"}, {"d.Ico", "d.Ico.ico"}, {"", ".ico"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(with_icon_suffix(in), out) << in;
}

// An icon in file layout whose transparent pixels are black.
icon_image windows_fixture() {
  icon_image icon = patterned();
  qe_swap_icon_format(&icon, 1);
  return icon;
}

TEST(IconFile, WindowsLayoutLoadsConvertedAndSavesBackIdentically) {
  test::TempDir dir;
  const icon_image fixture = windows_fixture();
  ASSERT_TRUE(write_icon_file(dir.file("w.ico"), fixture));
  icon_image loaded;
  ASSERT_EQ(qe_load_iconA(&loaded, dir.file("w.ico").c_str()), 1);  // presets the Windows layout
  EXPECT_EQ(planes(loaded), planes(patterned()));

  const icon_image standard = test::make_icon_image();
  ASSERT_TRUE(write_icon_file(dir.file("out.ico"), file_image(standard, loaded, Layout::Windows)));
  const Bytes saved = test::read_file(dir.file("out.ico"));
  ASSERT_EQ(saved.size(), 766u);
  EXPECT_EQ(Bytes(saved.begin() + 126, saved.end()), planes(fixture));

  const icon_image system = file_image(standard, loaded, Layout::System);
  EXPECT_EQ(qe_get_bit(system.mask, 0), 1);  // (0, 0) is transparent, least significant bit first
  EXPECT_EQ(test::icon_colour(system, 0), 15);
}

TEST(IconFile, UncreatableFileFailsAndStaysModified) {
  test::TempDir dir;
  EXPECT_FALSE(write_icon_file(dir.file("missing/x.ico"), patterned()));
  EXPECT_FALSE(write_icon_file(dir.path(), patterned()));
  bool modified = true;
  EXPECT_FALSE(save_icon_file(dir.file("missing/x.ico"), blank_icon(), patterned(), Layout::System, modified));
  EXPECT_TRUE(modified);
  EXPECT_TRUE(save_icon_file(dir.file("x.ico"), blank_icon(), patterned(), Layout::System, modified));
  EXPECT_FALSE(modified);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("x.ico").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 766);
}

TEST(IconFile, TooLongFileIsRefused) {
  test::TempDir dir;
  Bytes bytes(767, 0);
  const icon_image icon = windows_fixture();
  std::memcpy(bytes.data(), &icon, 766);
  ASSERT_TRUE(test::write_file(dir.file("long.ico"), bytes));
  icon_image loaded;
  EXPECT_EQ(qe_load_iconA(&loaded, dir.file("long.ico").c_str()), -1);
}

TEST(IconEdOptions, Table) {
  Options o = parse_options({"-dm=m42", "-rs=42", "a.ico", "-ns"});
  EXPECT_EQ(o.module, "m42");
  EXPECT_EQ(o.notify, 42);
  EXPECT_EQ(o.path, "a.ico");
  EXPECT_TRUE(o.no_system_menu && !o.usage);
  for (const char* bad : {"-rs=", "-rs=x", "-rs=-5", "-rs=99999999999"}) EXPECT_EQ(parse_options({bad}).notify, 0) << bad;
  EXPECT_TRUE(parse_options({"-?"}).usage);
  EXPECT_EQ(parse_options({"x", "y"}).path, "x");
}

}  // namespace
}  // namespace qe::iconed
