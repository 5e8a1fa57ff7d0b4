// Picture files and the bitmap table: where names are looked for, what comes
// back on true-colour and 8-bit displays, pool pictures shared by reference,
// and files that must be refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/files.h"
#include "server/core/builtin_files.h"
#include "server/render/display_rec.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

using test::bmp24;
using test::bmp8;
using test::heap_copy;
using test::Rgb3;

const std::vector<Rgb3> kColours = {{255, 0, 0}, {10, 120, 230}, {0, 0, 255}};
const std::vector<uint8_t> kPixels = {0, 1, 2, 1};  // 2 x 2

std::vector<uint8_t> bytes_of(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

class BitmapFiles : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    setenv("SARVINT9", dir_.path().c_str(), 1);
    mkdir((dir_.path() + "/RSC").c_str(), 0700);
    mkdir(folder().c_str(), 0700);
    rsc_ = make_rsc("pictures");
  }
  void TearDown() override {
    if (display_open_) close_display();
    unsetenv("SARVINT9");
    ObjectModel::TearDown();
  }
  void open(const char* vga) {
    server_palette() = ServerPalette{};
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    display_open_ = true;
  }
  std::string folder() const { return dir_.path() + "/RSC/BITMAP"; }
  void install(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(test::write_file(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
  }
  // An image record naming `file`; its index.
  int32_t record_for(const char* file) {
    const int32_t i = add_image_rec();
    if (i >= 0) rsc().images[i].file_name = mem_strdup(file);
    return i;
  }
  test::TempDir dir_;
  int32_t rsc_ = -1;
  bool display_open_ = false;
};

TEST_F(BitmapFiles, NamesBecomePathsInTheInstallationOrAsGiven) {
  const std::string bitmaps = folder() + "/";
  const std::string too_long(256, 'n');
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"logo", bitmaps + "logo.bmp"},
      {"logo.png", bitmaps + "logo.png"},
      {"photo.jpg", bitmaps + "photo.jpg"},
      {"dir/pic", "dir/pic.bmp"},
      {"dir\\pic.bmp", "dir\\pic.bmp"},
      {"/a", "/a.bmp"},
      {"/a.", "/a..bmp"},  // shorter than 4 whatever its type
      {"", ""},
      {too_long.c_str(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bitmap_file_path(c.name), c.path) << c.name;
  EXPECT_EQ(bitmap_file_path(nullptr), "");
}

TEST_F(BitmapFiles, PicturesLoadFromFilesBuiltInFilesAndConvertedPng) {
  open("-vga=640x480");
  const std::vector<uint8_t> eight = bmp8(2, 2, kColours, kPixels);
  const std::vector<uint8_t> true_colour = bmp24(2, 1, {{1, 2, 3}, {200, 100, 50}});
  long png_size = 0;
  auto* png = static_cast<uint8_t*>(qe_convert_bmp_to_png(true_colour.data(), long(true_colour.size()), &png_size, 0));
  ASSERT_NE(png, nullptr);
  install(folder() + "/logo.bmp", eight);
  install(folder() + "/logo.png", bytes_of(png, size_t(png_size)));
  qe_free(png);
  mkdir(dir_.file("dir").c_str(), 0700);
  install(dir_.file("dir/pic.bmp"), true_colour);
  int32_t builtin_size = 0;
  auto* builtin = static_cast<uint8_t*>(get_builtin_file("Varnok.ico", 1, &builtin_size, 0, nullptr));
  ASSERT_NE(builtin, nullptr);
  const std::vector<uint8_t> builtin_bytes = bytes_of(builtin, size_t(builtin_size));
  mem_free(builtin);

  struct Case {
    std::string name;
    std::vector<uint8_t> expected;  // empty: a 2 x 1 24-bit BMP image
  } cases[] = {
      {"logo", eight},  // the 8-bit picture keeps its own colour table on this display
      {"logo.png", {}},
      {dir_.file("dir/pic"), true_colour},
      {"Varnok.ico", builtin_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* image = load_bitmap(-1, c.name.c_str(), 0);
    ASSERT_NE(image, nullptr);
    if (!c.expected.empty()) {
      EXPECT_EQ(bytes_of(image, c.expected.size()), c.expected);
    } else {
      BmpLayout l{};
      ASSERT_TRUE(read_bmp_layout(image, -1, &l));
      EXPECT_EQ(l.info.width, 2);
      EXPECT_EQ(std::abs(l.info.height), 1);
      EXPECT_GE(l.info.bit_count, 24);
    }
    mem_free(image);
  }
}

TEST_F(BitmapFiles, AJpegDecodesAtTheSizeOfTheShadowDisplayBeingDrawn) {
  open("-vga=640x480");
  const std::vector<uint8_t> square = bmp24(16, 16, std::vector<Rgb3>(256, Rgb3{90, 160, 30}));
  long size = 0;
  auto* jpeg = static_cast<uint8_t*>(qe_convert_bmp_to_jpeg(square.data(), long(square.size()), &size, 0));
  ASSERT_NE(jpeg, nullptr);
  install(folder() + "/photo.jpg", bytes_of(jpeg, size_t(size)));
  qe_free(jpeg);
  display_rec surface{};
  surface.width = surface.height = 8;
  for (display_rec* target : {&surface, static_cast<display_rec*>(nullptr)}) {
    cur_shadow_display = target;
    uint8_t* image = load_bitmap(-1, "photo.jpg", 0);
    cur_shadow_display = nullptr;
    ASSERT_NE(image, nullptr);
    BmpLayout l{};
    ASSERT_TRUE(read_bmp_layout(image, -1, &l));
    EXPECT_EQ(l.info.width, target ? 8 : 16);  // the size is not kept for later decodes
    mem_free(image);
  }
}

TEST_F(BitmapFiles, ARecordTakesItsPictureAndHearsOfItsDepth) {
  open("-vga=640x480");
  install(folder() + "/deep.bmp", test::bmp_headers(1, 1, 32, 0, 4, 0));
  const int32_t i = record_for("deep");
  rsc().images[i].flags = kImagePaletteHeld | kImageSharedModule | kImageMapNoFree;
  rsc().images[i].color_map = static_cast<uint8_t*>(mem_alloc(256));
  uint8_t* image = load_bitmap(i, "ignored", 0);
  ASSERT_NE(image, nullptr);
  const image_rec& r = rsc().images[i];
  EXPECT_EQ(r.pixels, image);
  EXPECT_EQ(r.flags, kImage32Bit);
  EXPECT_EQ(r.color_map, nullptr);
}

TEST_F(BitmapFiles, OnTheEightBitDisplayPixelsBecomeServerPaletteIndices) {
  open("-vga=640x480x8");
  install(folder() + "/logo.bmp", bmp8(2, 2, kColours, kPixels));
  const int32_t i = record_for("logo");
  uint8_t* image = load_bitmap(i, nullptr, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(rsc().images[i].flags & kImagePaletteHeld);
  BmpLayout l{};
  ASSERT_TRUE(read_bmp_layout(image, -1, &l));
  const ServerPalette& p = server_palette();
  for (size_t k = 0; k < kPixels.size(); ++k) {
    const uint8_t index = image[l.pixel_offset + int64_t(k / 2) * l.line_bytes + int64_t(k % 2)];
    const Rgb3 want = kColours[kPixels[k]];
    EXPECT_EQ(p.entries[index][2], want.r) << k;
    EXPECT_EQ(p.entries[index][1], want.g) << k;
    EXPECT_EQ(p.entries[index][0], want.b) << k;
  }
  // The unusual colour took an entry of its own, which closing gives back.
  const uint8_t taken = image[l.pixel_offset + 1];
  ASSERT_GE(taken, kFixedColors);
  EXPECT_EQ(p.use_counts[taken], 1);
  free_bitmap(image, nullptr, nullptr, 1);
  EXPECT_EQ(p.use_counts[taken], 0);
}

TEST_F(BitmapFiles, OnlyMappedPicturesHoldPaletteEntries) {
  open("-vga=640x480x8");
  install(folder() + "/logo.bmp", bmp8(2, 2, kColours, kPixels));
  install(folder() + "/deep.bmp", bmp24(1, 1, {{10, 120, 230}}));
  struct Case {
    const char* file;
    bool force_mode_1;  // state flag 24: entries in use, no new ones
    bool held;
    bool own_entry;     // the unusual colour took an entry of its own
  } cases[] = {
      {"logo", true, true, false},  // first: the palette has no such colour yet
      {"logo", false, true, true},
      {"deep", false, false, false},  // only 8-bit pictures are mapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.force_mode_1 ? " mode 1" : ""));
    if (c.force_mode_1) set_state_flag(24);
    const auto before = server_palette().use_counts;
    const int32_t i = record_for(c.file);
    uint8_t* image = load_bitmap(i, nullptr, 0);
    clear_state_flag(24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((rsc().images[i].flags & kImagePaletteHeld) != 0, c.held);
    if (c.held) {
      BmpLayout l{};
      ASSERT_TRUE(read_bmp_layout(image, -1, &l));
      EXPECT_EQ(image[l.pixel_offset + 1] >= kFixedColors, c.own_entry);
    }
    free_bitmap(image, nullptr, nullptr, rsc().images[i].flags & kImagePaletteHeld);
    rsc().images[i].pixels = nullptr;
    EXPECT_EQ(server_palette().use_counts, before);
  }
}

TEST_F(BitmapFiles, APoolPictureLivesUntilItsLastReference) {
  const int32_t id = add_pool_entry(QE_BITMAP_POOL, -1, nullptr);
  ASSERT_GE(id, 0);
  pool_entry& e = rsc().bitmap_pool[rsc().bitmap_pool_count - 1];
  const std::vector<uint8_t> stored = bmp8(2, 2, kColours, kPixels);
  e.data = heap_copy(stored);
  e.size = int32_t(stored.size());
  e.bmp = heap_copy(stored);
  e.ref_count = 2;
  pool_bitmap_refs += 2;
  const int32_t refs = pool_bitmap_refs;
  uint8_t* picture = e.bmp;
  const int32_t i = add_image_rec();
  rsc().images[i].pixels = picture;
  rsc().images[i].color_map = static_cast<uint8_t*>(mem_alloc(256));

  free_bitmap(picture, nullptr, nullptr, 0);  // a pool picture only loses a reference
  EXPECT_EQ(e.bmp, picture);
  EXPECT_EQ(e.ref_count, 1);
  EXPECT_EQ(rsc().images[i].pixels, picture);
  release_bitmap_ref(picture);
  EXPECT_EQ(e.bmp, nullptr);
  EXPECT_EQ(e.ref_count, 0);
  EXPECT_EQ(pool_bitmap_refs, refs - 2);
  EXPECT_EQ(rsc().images[i].pixels, nullptr);
  EXPECT_EQ(rsc().images[i].color_map, nullptr);
  ASSERT_NE(e.data, nullptr);
  EXPECT_EQ(bytes_of(static_cast<uint8_t*>(e.data), stored.size()), stored);
  release_bitmap_ref(picture);  // nothing left to drop
  EXPECT_EQ(pool_bitmap_refs, refs - 2);
}

TEST_F(BitmapFiles, APictureOfNoPoolIsFreedAtOnce) {
  long blocks = 0, after = 0;
  uint8_t* picture = heap_copy(bmp8(2, 2, kColours, kPixels));
  ASSERT_EQ(qe_alloc_check(nullptr, &blocks, nullptr, nullptr, nullptr, nullptr), 0);
  free_bitmap(picture, nullptr, nullptr, 0);
  ASSERT_EQ(qe_alloc_check(nullptr, &after, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(after, blocks - 1);
}

TEST_F(BitmapFiles, BadFilesGiveNothingAndLeaveNoFileOpen) {
  open("-vga=640x480");
  std::vector<uint8_t> short_rows = bmp8(2, 2, kColours, kPixels);
  short_rows.resize(short_rows.size() - 1);
  std::vector<uint8_t> many_colours = bmp8(2, 2, kColours, kPixels, 4, 5);  // 5 colours, 4 slots
  std::vector<uint8_t> wide = bmp8(2, 2, kColours, kPixels);
  test::put32(wide, 18, 0x40000000);  // rows far beyond the block
  std::vector<uint8_t> bad_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bad_png.resize(64, 0x55);
  install(folder() + "/short.bmp", short_rows);
  install(folder() + "/colours.bmp", many_colours);
  install(folder() + "/wide.bmp", wide);
  install(folder() + "/broken.png", bad_png);
  install(folder() + "/text.bmp", std::vector<uint8_t>(100, 'x'));
  install(folder() + "/empty.bmp", {});
  mkdir((folder() + "/folder.bmp").c_str(), 0700);  // opens, but reads nothing
  const std::string probe = folder() + "/short.bmp";
  const int first_free = qe_openA(probe.c_str(), 1024);
  ASSERT_GE(first_free, 0);
  qe_close(first_free);

  const std::string too_long(256, 'n');
  for (const char* name : {"", "missing", too_long.c_str(), "short", "colours", "wide", "broken.png", "text",
                           "empty", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load_bitmap(-1, name, 0), nullptr);
    const int32_t i = record_for(name);
    EXPECT_EQ(load_bitmap(i, nullptr, 0), nullptr);
    EXPECT_EQ(rsc().images[i].pixels, nullptr);
  }
  EXPECT_EQ(load_bitmap(-1, nullptr, 0), nullptr);
  EXPECT_EQ(load_bitmap(rsc().image_count, nullptr, 0), nullptr);
  const int again = qe_openA(probe.c_str(), 1024);
  EXPECT_EQ(again, first_free);
  qe_close(again);
}

}  // namespace
}  // namespace qe
