// The image and icon calls that talk to the server, checked against the requests
// they send and against recorded server answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/bitmap_internal.h"
#include "library/commands.h"
#include "library/modules.h"
#include "library/standin_images.h"
#include "tests/library/image_fixtures.h"
#include "tests/support/fixtures.h"

using namespace qe::test;
using qe::standin::Request;

namespace {

constexpr uint32_t kArea = qe::standin::kAreaAddress;

class ImageServer : public ::testing::Test {
 protected:
  void SetUp() override {
    qe::standin::requests().clear();
    qe::standin::installed_icons().clear();
    qe::standin::set_task(3, false);
    answer_ = [](const Request&, std::span<uint8_t>) { return 0; };
    qe::standin::set_server([this](const Request& r, std::span<uint8_t> area) { return answer_(r, area); });
  }
  void TearDown() override { qe::standin::set_server({}); }

  std::vector<Request>& sent() { return qe::standin::requests(); }
  static std::string bmp_module() { return "BMP" + std::to_string(getpid()); }
  static const uint8_t* at(std::span<uint8_t> area, intptr_t address) { return area.data() + (address - kArea); }

  qe::standin::Server answer_;
};

Bytes padded_bmp(size_t total) {
  Bytes bmp = make_bmp(100, 100, 24, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 9}; });
  bmp.resize(total, 0xEE);
  return bmp;
}

TEST_F(ImageServer, SetBitmapSendsUpTo50000BytesAsBulkData) {
  const Bytes bmp = padded_bmp(50001);
  ASSERT_EQ(qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50000), 0);
  ASSERT_EQ(sent().size(), 1u);
  const Request& r = sent()[0];
  EXPECT_EQ(r.command, QE_CMD_set_bitmap);
  EXPECT_EQ(r.args, (std::vector<intptr_t>{1, 2, 0, intptr_t(bmp.data()), 50000}));
  EXPECT_EQ(r.bulk, Bytes(bmp.begin(), bmp.begin() + 50000));
}

TEST_F(ImageServer, SetBitmapSendsLargerDataThroughSharedMemory) {
  const Bytes bmp = padded_bmp(50001);
  Bytes seen;
  answer_ = [&](const Request& r, std::span<uint8_t>) {
    const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open("Shared_3"));
    if (view) seen.assign(view, view + 50001);
    qe_shared_memory_close("Shared_3");
    return 77;
  };
  ASSERT_EQ(qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50001), 77);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].args, (std::vector<intptr_t>{1, 2, 0x1000000, 0, 50001}));
  EXPECT_TRUE(sent()[0].bulk.empty());
  EXPECT_EQ(seen, bmp);

  // A redirected task, and kinds other than 0, always go as bulk data.
  qe::standin::set_task(3, true);
  qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50001);
  EXPECT_EQ(sent().back().args[2], 0);
  EXPECT_EQ(sent().back().bulk.size(), 50001u);
  qe::standin::set_task(3, false);
  qe_set_bitmap(1, 2, QE_BMP_TRANS, bmp.data(), 50001);
  EXPECT_EQ(sent().back().args[2], QE_BMP_TRANS);
  EXPECT_EQ(sent().back().bulk.size(), 50001u);
}

TEST_F(ImageServer, SetBitmapRefusesSizesBelowTheHeader) {
  const Bytes bmp = padded_bmp(30054);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, bmp.data(), 30053), -1);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, bmp.data(), 20), -1);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, nullptr, 5), -1);
  EXPECT_EQ(qe_set_bitmap(QE_BITMAP_POOL, 2, 0, bmp.data(), 0), -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, nullptr, 0), 0);  // clears the bitmap
  EXPECT_EQ(sent().back().args, (std::vector<intptr_t>{1, 2, 0, 0, 0}));
}

TEST_F(ImageServer, SetBitmapConvertsPngAndMeasuresIconFiles) {
  std::vector<Bytes> rows(3, Bytes(6, 0x40));
  const Bytes png = make_png(2, 3, PNG_COLOR_TYPE_RGB, 8, rows);
  ASSERT_EQ(qe_set_bitmap(4, 5, QE_IMAGE_PNG, png.data(), long(png.size())), 0);
  const Request& r = sent().back();
  EXPECT_EQ(r.args[2], QE_BMP_BITMAP);
  ASSERT_EQ(qe_get_image_type(r.bulk.data()), QE_IMAGE_BMP);
  EXPECT_EQ(long(r.bulk.size()), r.args[4]);
  EXPECT_EQ(bmp_pixel(r.bulk.data(), 1, 2), (Rgb{0x40, 0x40, 0x40}));
  // Data that do not decode go as they are.
  const Bytes broken(png.begin(), png.begin() + 30);
  qe_set_bitmap(4, 5, QE_IMAGE_PNG, broken.data(), long(broken.size()));
  EXPECT_EQ(sent().back().args[2], QE_IMAGE_PNG);
  EXPECT_EQ(sent().back().bulk, broken);

  const icon_image icon = make_icon_image();
  qe_set_bitmap(4, 5, QE_IMAGE_ICON_FILE, &icon, 0);
  EXPECT_EQ(sent().back().args[4], 766);
  EXPECT_EQ(sent().back().bulk.size(), 766u);
}

TEST_F(ImageServer, SetBitmapSizeAndShared) {
  qe_set_bitmap_size(1, 2, 640, 480);
  EXPECT_EQ(sent().back().args, (std::vector<intptr_t>{1, 2, 4, 0, 640 << 16 | 480}));
  EXPECT_TRUE(sent().back().bulk.empty());

  const Bytes bmp = padded_bmp(30054);
  void* view = qe_create_shared_memory("Pic", long(bmp.size()), 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bmp.data(), bmp.size());
  Bytes name;
  answer_ = [&](const Request& r, std::span<uint8_t> area) {
    if (r.command == QE_CMD_set_bitmap && r.args[2] == 0x10000000) {
      const auto* text = reinterpret_cast<const char*>(at(area, r.args[3]));
      name.assign(text, text + std::strlen(text));
    }
    return 0;
  };
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, 0, "Pic", 30054), 0);
  EXPECT_EQ(sent().back().args[4], -30054);
  EXPECT_EQ(std::string(name.begin(), name.end()), "Pic");
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, 0, "Pic", 99), -1);  // checked against the header
  // Another kind goes through qe_set_bitmap with the module's contents.
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, QE_BMP_TRANS, "Pic", 30054), 0);
  EXPECT_EQ(sent().back().bulk, bmp);
  qe_shared_memory_close("Pic");
  qe_free_shared_memory("Pic");
}

TEST_F(ImageServer, GetBitmapReadsThroughTheBmpModule) {
  const Bytes bmp = padded_bmp(30054);
  int32_t answer_length = int32_t(bmp.size());
  answer_ = [&](const Request& r, std::span<uint8_t>) -> int32_t {
    if (r.command != QE_CMD_get_bitmap) return -1;
    void* view = qe_create_shared_memory(bmp_module().c_str(), long(bmp.size()), 0);
    std::memcpy(view, bmp.data(), bmp.size());
    qe_shared_memory_close(bmp_module().c_str());
    return answer_length;
  };
  struct Case {
    int32_t object;
    intptr_t number, selector;
  } cases[] = {
      {5, 5, 0},
      {-1, -1, 0},
      {0x07000003, 3, 7 << 24},
      {0x0D020004, 4, (13 << 8 | 2) << 16},
      {0x05000004, 4, 0},
      {0x1800FFFF, -1, 24 << 24},
      {0x20000001, 1, 32 << 24},
  };
  for (const auto& c : cases) {
    long size = 0;
    HeapBlock got(qe_get_bitmap(2, c.object, nullptr, &size));
    ASSERT_NE(got.p, nullptr);
    EXPECT_EQ(sent().back().args, (std::vector<intptr_t>{2, c.number, c.selector, 0})) << std::hex << c.object;
    EXPECT_EQ(size, long(bmp.size()));
    EXPECT_EQ(std::memcmp(got.p, bmp.data(), bmp.size()), 0);
    EXPECT_EQ(qe_shared_memory_open(bmp_module().c_str()), nullptr);  // deleted again
  }
  // Into the caller's buffer, at most the size it holds.
  Bytes buffer(100, 0);
  long size = 100;
  EXPECT_EQ(qe_get_bitmap(2, 5, buffer.data(), &size), buffer.data());
  EXPECT_EQ(size, 100);
  EXPECT_EQ(buffer, Bytes(bmp.begin(), bmp.begin() + 100));
  // An answer longer than the module: only the module is read.
  answer_length = int32_t(bmp.size()) + 5000;
  HeapBlock longer(qe_get_image(2, 5, &size));
  EXPECT_EQ(size, long(bmp.size()));
  // Depths of graphic objects.
  answer_length = int32_t(bmp.size());
  HeapBlock graphic(qe_get_bitmap_from_graphic(2, 9, nullptr, &size, 24));
  EXPECT_EQ(sent().back().args[2], 24 << 24);
  EXPECT_EQ(qe_get_bitmap_from_graphic(2, 9, nullptr, &size, 16), nullptr);
  // A failing server.
  answer_ = [](const Request&, std::span<uint8_t>) { return int32_t(QE_FAILURE); };
  EXPECT_EQ(qe_get_image(2, 5, &size), nullptr);
}

TEST_F(ImageServer, GetBitmapInfoheaderNeeds54Bytes) {
  const Bytes bmp = padded_bmp(30054);
  int32_t length = 54;
  answer_ = [&](const Request&, std::span<uint8_t> area) {
    std::memcpy(area.data(), bmp.data(), 54);
    return length;
  };
  qe_bitmap_infoheader info{};
  EXPECT_EQ(qe_get_bitmap_infoheader(1, 2, &info), 40);
  EXPECT_EQ(sent().back().args, (std::vector<intptr_t>{1, 2, 1, 0}));
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.bit_count, 24);
  length = 53;
  EXPECT_EQ(qe_get_bitmap_infoheader(1, 2, &info), -1);
}

TEST_F(ImageServer, PixelsTravelInRounds) {
  std::vector<qe_pixel> pixels(3000);
  for (int i = 0; i < 3000; i++) pixels[size_t(i)] = {int16_t(i), int16_t(-i), i * 3, {1, 2, 3}, 0};
  std::vector<int> counts;
  answer_ = [&](const Request& r, std::span<uint8_t> area) {
    counts.push_back(int(r.args[3]));
    uint8_t* records = area.data() + (r.args[2] - kArea);
    for (int i = 0; i < r.args[3]; i++) {
      int32_t colour;
      std::memcpy(&colour, records + 12 * i + 4, 4);
      colour += r.args[4] ? 0 : 1;
      std::memcpy(records + 12 * i + 4, &colour, 4);
    }
    return int32_t(r.args[3]);
  };
  // (16,000 - 100) / 12 records a round.
  EXPECT_EQ(qe_set_pixels(1, 2, pixels.data(), 3000), 350);
  EXPECT_EQ(counts, (std::vector<int>{1325, 1325, 350}));
  EXPECT_EQ(sent().back().args[4], 1);
  EXPECT_EQ(pixels[2999].color, 2999 * 3);
  EXPECT_EQ(qe_get_pixels(1, 2, pixels.data(), 3000), 350);
  EXPECT_EQ(sent().back().args[4], 0);
  EXPECT_EQ(pixels[0].color, 1);
  EXPECT_EQ(pixels[2999].color, 2999 * 3 + 1);
  EXPECT_EQ(pixels[1400].x, 1400);
  // -1 ends the loop.
  counts.clear();
  answer_ = [&](const Request& r, std::span<uint8_t>) {
    counts.push_back(int(r.args[3]));
    return -1;
  };
  EXPECT_EQ(qe_set_pixels(1, 2, pixels.data(), 3000), -1);
  EXPECT_EQ(counts.size(), 1u);
}

TEST_F(ImageServer, BitmapNameComesBackInBothWidths) {
  answer_ = [](const Request& r, std::span<uint8_t> area) {
    std::strcpy(reinterpret_cast<char*>(area.data()) + (r.args[2] - kArea), "pic.bmp");
    return 0;
  };
  char name[260];
  EXPECT_EQ(qe_get_bitmap_nameA(1, 2, name), 0);
  EXPECT_STREQ(name, "pic.bmp");
  qe_wchar wide[260];
  EXPECT_EQ(qe_get_bitmap_nameW(1, 2, wide), 0);
  EXPECT_EQ(std::u16string(wide), u"pic.bmp");
  answer_ = [](const Request&, std::span<uint8_t>) { return int32_t(QE_FAILURE); };
  qe_get_bitmap_nameA(1, 2, name);
  EXPECT_STREQ(name, "");
}

// An icon file whose directory states `total` bytes.
Bytes icon_of_size(size_t total) {
  Bytes ico(total, 0x33);
  std::memset(ico.data(), 0, 22);
  ico[2] = 1;
  ico[4] = 1;
  ico[6] = ico[7] = 32;
  le32(&ico[14], uint32_t(total - 22));
  le32(&ico[18], 22);
  return ico;
}

TEST_F(ImageServer, InstallIconInlineUpTo768BytesElseThroughMemoryModule) {
  const Bytes small = icon_of_size(768), large = icon_of_size(769);
  Bytes image_area, module_bytes;
  answer_ = [&](const Request& r, std::span<uint8_t> area) {
    if (r.args[5] < kArea || r.args[5] >= intptr_t(kArea + area.size() - 768)) return 41;
    image_area.assign(at(area, r.args[5]), at(area, r.args[5]) + 768);
    if (const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open("MEMORY"))) {
      module_bytes.assign(view, view + 769);
      qe_shared_memory_close("MEMORY");
    }
    return 41;
  };
  EXPECT_EQ(qe_install_iconA(intptr_t("disk"), QE_ICON_FROM_DATA, 10, 20, 0, small.data(), 0, 0, 0, 0), 41);
  const Request& r = sent().back();
  EXPECT_EQ(r.command, QE_CMD_install_icon);
  ASSERT_EQ(r.args.size(), 11u);
  EXPECT_EQ(r.args[5], kArea + 4 * 36);
  EXPECT_EQ(image_area, small);
  EXPECT_TRUE(module_bytes.empty());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.area.data() + (r.args[0] - kArea))), u"disk");
  EXPECT_EQ(r.args[9], 0);

  EXPECT_EQ(qe_install_iconA(intptr_t("disk"), QE_ICON_FROM_DATA, 10, 20, 0, large.data(), 0, 0, intptr_t("t"), 7),
            41);
  EXPECT_EQ(module_bytes, large);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(image_area.data())), u"MEMORY");
  EXPECT_EQ(sent().back().args[10], 7);  // a value, not a text
  EXPECT_EQ(qe_shared_memory_open("MEMORY"), nullptr);  // deleted after the answer
  EXPECT_EQ(qe::standin::installed_icons(), (std::vector<int32_t>{41, 41}));

  // Changing passes -1 for the position and is not listed.
  qe_change_iconA(intptr_t(12), QE_ICON_AS_GIVEN, reinterpret_cast<const void*>(intptr_t(0x5000)), 1, 2, 0, 0);
  EXPECT_EQ(sent().back().args, (std::vector<intptr_t>{12, 0x12, -1, -1, -1, 0x5000, 1, 2, 0, 0, 0}));
  EXPECT_EQ(qe::standin::installed_icons().size(), 2u);
  // Kind 0: the file name goes into the image area.
  qe_install_iconA(intptr_t("n"), QE_ICON_FROM_FILE, 0, 0, 0, "icons/disk.ico", 0, 0, 0, 0);
  EXPECT_EQ(image_area[0], 'i');
  EXPECT_EQ(image_area[2], 'c');
}

TEST_F(ImageServer, SetIcon) {
  std::vector<Bytes> rows(1, Bytes(3, 0));
  const Bytes png = make_png(1, 1, PNG_COLOR_TYPE_RGB, 8, rows);
  EXPECT_EQ(qe_set_iconA(1, 2, png.data(), "x"), -1);
  EXPECT_EQ(qe_set_iconA(1, 2, nullptr, "x"), -1);
  EXPECT_TRUE(sent().empty());

  const icon_image icon = make_icon_image();
  const std::string long_name(120, 'n');
  qe_set_iconA(1, 2, &icon, long_name.c_str());
  const Request& r = sent().back();
  EXPECT_EQ(r.command, QE_CMD_set_icon);
  EXPECT_EQ(r.args, (std::vector<intptr_t>{1, 2, kArea + 200, kArea + 20, 0}));
  EXPECT_EQ(std::memcmp(r.area.data() + 200, &icon, 766), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.area.data() + 20)).size(), 89u);

  // Other icon files: the name as text, the image as kind 12.
  const Bytes ico = icon_of_size(900);
  qe_set_iconA(1, 2, ico.data(), "big");
  ASSERT_GE(sent().size(), 3u);
  EXPECT_EQ(sent()[sent().size() - 2].command, QE_CMD_set_text);
  EXPECT_EQ(sent().back().args[2], QE_IMAGE_ICON_FILE);
  EXPECT_EQ(sent().back().args[4], 900);
}

TEST_F(ImageServer, SaveBitmapWritesBmpPngAndFixesTheOffsetOf8BitBitmaps) {
  TempDir dir;
  Bytes palette(1024 + 2, 0);
  for (int i = 0; i < 256; i++) palette[size_t(4 * i + 1)] = uint8_t(i);
  Bytes bmp = make_bmp(3, 2, 8, {}, palette, [](int x, int y) { return x + 10 * y; });
  answer_ = [&](const Request&, std::span<uint8_t>) {
    void* view = qe_create_shared_memory(bmp_module().c_str(), long(bmp.size()), 0);
    std::memcpy(view, bmp.data(), bmp.size());
    qe_shared_memory_close(bmp_module().c_str());
    return int32_t(bmp.size());
  };
  ASSERT_EQ(qe_save_bitmapA(1, 2, dir.file("out.bmp").c_str()), 0);
  const Bytes file = read_file(dir.file("out.bmp"));
  ASSERT_EQ(file.size(), bmp.size() - 2);
  qe_bitmap_fileheader header;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(file.data()), &header, &info);
  EXPECT_EQ(header.offset, 1078u);
  EXPECT_EQ(qe::image::le32(file.data() + 2), uint32_t(file.size()));
  EXPECT_EQ(bmp_pixel(file.data(), 2, 1).g, 12);

  ASSERT_EQ(qe_save_bitmapA(1, 2, dir.file("out.png").c_str()), 0);
  EXPECT_EQ(qe_get_image_type(read_file(dir.file("out.png")).data()), QE_IMAGE_PNG);

  answer_ = [](const Request&, std::span<uint8_t>) { return int32_t(QE_FAILURE); };
  EXPECT_EQ(qe_save_bitmapA(1, 2, dir.file("none.bmp").c_str()), -1);
}

TEST_F(ImageServer, HardcopyConvertsWhatTheServerWrote) {
  TempDir dir;
  const Bytes shot = make_bmp(4, 2, 24, [](int x, int) { return x % 2 ? Rgb{1, 2, 3} : Rgb{200, 100, 0}; });
  answer_ = [&](const Request& r, std::span<uint8_t> area) {
    write_file(reinterpret_cast<const char*>(at(area, r.args[4])), shot);
    return 0;
  };
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, dir.file("a.bmp").c_str()), 0);
  EXPECT_EQ(sent().back().args[5], -1);
  qe_bitmap_infoheader info;
  EXPECT_EQ(qe_get_bitmap_infoheader_from_fileA(dir.file("a.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.bit_count, 8);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 32, dir.file("b.bmp").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("b.bmp")), shot);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 24 | 90 << 8, dir.file("c.jpg").c_str()), 0);
  EXPECT_EQ(qe_get_image_type(read_file(dir.file("c.jpg")).data()), QE_IMAGE_JPEG);

  const size_t before = sent().size();
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, "host>/tmp/x.bmp"), -1);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, nullptr), -1);
  EXPECT_EQ(sent().size(), before);
}

TEST_F(ImageServer, PreviewOfALargeBmpSetsTheFitAttributes) {
  TempDir dir;
  const Bytes bmp = padded_bmp(30054);
  write_file(dir.file("p.bmp"), bmp);
  answer_ = [](const Request& r, std::span<uint8_t> area) {
    if (r.command == QE_CMD_get_work_area) {
      const int32_t w = 50, h = 200;
      std::memcpy(area.data() + 8, &w, 4);
      std::memcpy(area.data() + 12, &h, 4);
    }
    return r.command == QE_CMD_rs_name ? 4 : 0;
  };
  EXPECT_EQ(qe_bitmap_previewA(dir.file("p.bmp").c_str(), 0, 7, 1, 2), 0);
  std::vector<std::pair<int, std::vector<intptr_t>>> got;
  for (const auto& r : sent()) got.emplace_back(r.command, r.args);
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(got[1], (std::pair<int, std::vector<intptr_t>>{QE_CMD_rs_change, {7, 3}}));
  EXPECT_EQ(got[2], (std::pair<int, std::vector<intptr_t>>{QE_CMD_change_typ, {1, 2, 33}}));
  EXPECT_EQ(got[3].second, (std::vector<intptr_t>{1, 2, 0x2000000, 1}));
  EXPECT_EQ(got[4].second, (std::vector<intptr_t>{1, 2, 0, 0, 0}));
  EXPECT_EQ(got[6].second, (std::vector<intptr_t>{1, 2, 0x2092, 1}));
  EXPECT_EQ(got[7].second, (std::vector<intptr_t>{1, 2, 0x2000000, 0}));
  EXPECT_EQ(sent()[8].bulk, bmp);
  EXPECT_EQ(got.back(), (std::pair<int, std::vector<intptr_t>>{QE_CMD_rs_change, {4, 3}}));
}

}  // namespace
