#include "tools/QePhoto/photo_options.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

TEST(FixExtension, Table) {
  struct Case {
    const char* name;
    const char* ext;
    const char* out;
  };
  const Case cases[] = {
      {"a.png", ".jpg", "a.png.jpg"}, {"a.JPG", ".jpg", "a.jpg"},   {"a.jpeg", ".jpg", "a.jpg"},
      {"a.JPEG", ".jpg", "a.jpg"},    {"a.jpg", ".jpg", "a.jpg"},   {"x", ".bmp", "x.bmp"},
      {"ab.b", ".png", "ab.b.png"},   {"s.PNG", ".png", "s.png"},   {"s.BMP", ".bmp", "s.bmp"},
      {"photo", ".png", "photo.png"}, {"photo", ".gif", "photo"},
  };
  for (const Case& c : cases) EXPECT_EQ(fix_extension(c.name, c.ext), c.out) << c.name << " " << c.ext;
}

TEST(PhotoOptions, LaterOnesWin) {
  PhotoOptions o = parse_photo_options({"-bpp=8", "-f=\"/t/s.png\"", "-all"});
  EXPECT_EQ(o.file, "/t/s.png");
  EXPECT_EQ(o.depth, 32);  // PNG
  EXPECT_TRUE(o.all && o.direct());
  o = parse_photo_options({"-f=/t/s.png", "-bpp=4"});
  EXPECT_EQ(o.depth, 4);
  o = parse_photo_options({"-size=-10,20,300,400", "-size=1,2,3,4,5"});
  EXPECT_EQ((std::vector<int32_t>{o.x, o.y, o.width, o.height}), (std::vector<int32_t>{1, 2, 3, 4}));
  o = parse_photo_options({"-size=10,20"});
  EXPECT_EQ((std::vector<int32_t>{o.x, o.y, o.width, o.height}), (std::vector<int32_t>{10, 20, -1, -1}));
  EXPECT_TRUE(parse_photo_options({"x-?"}).usage);
  EXPECT_FALSE(parse_photo_options({"-exitx"}).exit_after_copy);
  EXPECT_FALSE(parse_photo_options({"-f=a.bmp"}).direct());
}

TEST(PhotoOptions, HostileNumbers) {
  PhotoOptions o = parse_photo_options({"-size=" + std::string(200, '9') + ",1,2,3"});
  EXPECT_EQ(o.x, 999999999);
  EXPECT_EQ(direct_rectangle(o, 640, 480).width, 640);  // off the screen: the whole screen
  for (const char* bad : {"-w=abc", "-w=", "-w=12x", "-w=99999999999999999999"}) {
    o = parse_photo_options({bad});
    EXPECT_TRUE(o.window_invalid && !o.window && o.direct()) << bad;
  }
  o = parse_photo_options({"-w=42"});
  EXPECT_EQ(o.window, 42);
  EXPECT_EQ(parse_photo_options({"-f=" + std::string(600, 'n')}).file.size(), 600u);
}

TEST(PhotoRect, DirectAndClipped) {
  PhotoOptions o = parse_photo_options({"-size=10,20,100,50"});
  const PhotoRect r = direct_rectangle(o, 640, 480);
  EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{10, 20, 100, 50}));
  o = parse_photo_options({"-size=600,20,100,50"});  // partly off the screen
  EXPECT_EQ(direct_rectangle(o, 640, 480).width, 640);
  o = parse_photo_options({"-size=10,20"});  // -1 sizes lie on the screen and copy nothing
  EXPECT_FALSE(clip_to_screen(direct_rectangle(o, 640, 480), 640, 480));

  struct Case {
    PhotoRect in;
    std::optional<std::vector<int32_t>> out;
  };
  const Case cases[] = {
      {{-10, -5, 30, 20}, std::vector<int32_t>{0, 0, 20, 15}},
      {{630, 470, 30, 20}, std::vector<int32_t>{630, 470, 10, 10}},
      {{0, 0, 0, 10}, std::nullopt},
      {{-50, 0, 40, 10}, std::nullopt},
      {{700, 0, 10, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r2 = clip_to_screen(c.in, 640, 480);
    EXPECT_EQ(r2 ? std::optional<std::vector<int32_t>>({r2->x, r2->y, r2->width, r2->height}) : std::nullopt, c.out);
  }
}

TEST(PhotoMode, DepthAndQuality) {
  EXPECT_EQ(photo_mode(24, 80), 24 | 80 << 8);
  EXPECT_EQ(photo_mode(24, 0), 24 | 1 << 8);
  EXPECT_EQ(shift_onto_screen(-20, 100, 640), 20);
  EXPECT_EQ(shift_onto_screen(600, 100, 640), -60);
  EXPECT_EQ(shift_onto_screen(10, 100, 640), 0);
  EXPECT_EQ(quality_text(80), "80%");
}

std::vector<uint8_t> bmp32(int w, int h) {
  std::vector<uint8_t> b(54 + size_t(w * h * 4));
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()));
  put(10, 54);
  put(14, 40);
  put(18, uint32_t(w));
  put(22, uint32_t(h));
  b[26] = 1;
  b[28] = 32;
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 4; ++k) b[54 + size_t(i * 4 + k)] = uint8_t(i * 10 + k);
  return b;
}

TEST(Bmp32To24, RowsPaddedToFourBytes) {
  std::vector<uint8_t> b = bmp32(3, 2);
  ASSERT_TRUE(bmp32_to_24(b));
  EXPECT_EQ(b[28], 24);
  ASSERT_EQ(b.size(), 54u + 12u * 2);  // 9 bytes a row, padded to 12
  EXPECT_EQ(b[2], b.size());
  EXPECT_EQ(b[34], 24);
  // Pixel 4 (row 1, column 1) keeps blue, green, red.
  EXPECT_EQ(b[54 + 12 + 3], 40);
  EXPECT_EQ(b[54 + 12 + 5], 42);
  EXPECT_EQ(b[54 + 9], 0);
  std::vector<uint8_t> cut = bmp32(3, 2);
  cut.resize(60);
  EXPECT_FALSE(bmp32_to_24(cut));
  std::vector<uint8_t> b24 = bmp32(1, 1);
  b24[28] = 24;
  EXPECT_FALSE(bmp32_to_24(b24));
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

// The form's format selector, the names it makes and a station's names.
TEST(PhotoFormNames, SelectorExtensionsAndStations) {
  struct Entry {
    int entry, depth, format;
    const char* ext;
  };
  for (const Entry& e : {Entry{0, 8, 0, ".bmp"}, Entry{1, 24, 0, ".bmp"}, Entry{2, 24, 11, ".jpg"},
                         Entry{3, 24, 10, ".png"}, Entry{7, 24, 0, ".bmp"}}) {
    const SelectedFormat f = selected_format(e.entry);
    EXPECT_EQ(f.depth, e.depth) << e.entry;
    EXPECT_EQ(f.format, e.format) << e.entry;
    EXPECT_STREQ(f.extension, e.ext) << e.entry;
  }
  // A known extension is replaced from its last dot; other names stay.
  EXPECT_EQ(replace_extension("/d/a.b/shot.bmp", ".png"), "/d/a.b/shot.png");
  EXPECT_EQ(replace_extension("/d/a.b/shot", ".png"), "/d/a.b/shot");
  EXPECT_EQ(replace_extension("x.jpeg", ".bmp"), "x.bmp");
  // From the file selector: short names and names of no image format grow.
  EXPECT_EQ(chosen_name("a.b", ".jpg"), "a.b.jpg");
  EXPECT_EQ(chosen_name("/tmp/notes.txt", ".png"), "/tmp/notes.txt.png");
  EXPECT_EQ(chosen_name("/tmp/s.PNG", ".bmp"), "/tmp/s.PNG");
  struct Station {
    const char* name;
    bool remote;
  };
  for (const Station& s : {Station{"host>/tmp/a.bmp", true}, Station{"host>c:/a.bmp", true},
                           Station{"/tmp/a>b.bmp", false}, Station{">/a.bmp", false}, Station{"host>", false},
                           Station{"a.bmp >/tmp/x", false}, Station{"h/>/x", false}, Station{"", false}}) {
    EXPECT_EQ(is_station_name(s.name), s.remote) << s.name;
  }
}

}  // namespace
}  // namespace qe
