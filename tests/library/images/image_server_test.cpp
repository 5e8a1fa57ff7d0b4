// The image and icon calls that talk to the server, run through the request
// transport against a raw-protocol peer in its own process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "library/transport/api_area.h"
#include "library/images/bitmap_internal.h"
#include "library/transport/commands.h"
#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/images/image_request.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/child.h"
#include "tests/support/raw_peer.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

constexpr int32_t kChunkSlot = RawPeer::kChunkSlot;

// The peer answers the image commands as the server's handlers do and leaves
// what reached it in files of its work folder: "image" is what it hands out as
// the server's bitmap or hard copy; "bulk", "shared", "icon_area" and "memory"
// hold the bytes that arrived.
class ImagePeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int i, int32_t cmd, int32_t* s, request_header* first) override {
    switch (cmd) {
      case QE_CMD_set_bitmap:
        return take_bitmap(i, s, first);
      case QE_CMD_get_bitmap:
        return give_bitmap(i, s);
      case QE_CMD_get_bitmap_name:
        if (in_args(i, s[2], 8)) std::strcpy(at(s[2]), "pic.bmp");
        return 0;
      case QE_CMD_set_pixels:
        // A read gets every colour one higher than it was sent.
        for (int32_t r = 0; s[4] == 0 && r < s[3] && in_args(i, s[2] + 12 * r, 12); ++r) {
          char* colour = at(s[2] + 12 * r + 4);
          int32_t c;
          std::memcpy(&c, colour, 4);
          ++c;
          std::memcpy(colour, &c, 4);
        }
        return s[3];
      case QE_CMD_install_icon:
        take_icon(i, s);
        return 41;
      case QE_CMD_set_icon:
        if (in_args(i, s[2], QE_ICON_IMAGE_SIZE))
          write_file(file("icon_area"), Bytes(at(s[2]), at(s[2]) + QE_ICON_IMAGE_SIZE));
        if (in_args(i, s[3], 2)) note() << "name " << narrow(at(s[3])).size() << '\n';
        return 0;
      case QE_CMD_set_text:
        if (in_args(i, s[2], 2)) note() << "text " << narrow(at(s[2])) << '\n';
        return 0;
      case QE_CMD_hardcopy:
        if (in_args(i, s[4], 1)) write_file(at(s[4]), read_file(file("image")));
        return 0;
      case QE_CMD_get_work_area:
        if (in_args(i, s[2], 4) && in_args(i, s[3], 4)) {
          const int32_t width = 50, height = 200;
          std::memcpy(at(s[2]), &width, 4);
          std::memcpy(at(s[3]), &height, 4);
        }
        return 0;
      case QE_CMD_rs_name:
        return 4;
      default:
        return 0;
    }
  }

  int32_t take_bitmap(int i, int32_t* s, request_header* first) {
    const int32_t kind = s[2];
    const int64_t size = s[4] < 0 ? -int64_t{s[4]} : s[4];
    if (kind & 0x10000000) {  // the client names a module of its own
      if (in_args(i, s[3], 1)) note() << "module " << at(s[3]) << '\n';
      return 0;
    }
    if (kind & 0x1000000) {  // the data wait in "Shared_<task>"
      const std::string shared = "Shared_" + std::to_string(i);
      const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(shared.c_str()));
      if (!view) return -1;
      const size_t n = std::min(size_t(size), qe::image::module_size(shared.c_str()));
      write_file(file("shared"), Bytes(view, view + n));
      qe_shared_memory_close(shared.c_str());
      note() << "shared " << shared << ' ' << n << '\n';
      return 0;
    }
    if (size >= 1 && kind != 4) receive_chunks(i, s, first);
    return 0;
  }

  int32_t give_bitmap(int i, int32_t* s) {
    const Bytes image = read_file(file("image"));
    if (s[2] == 1) {  // only the header, in the argument area
      std::memcpy(s, image.data(), std::min<size_t>(image.size(), 54));
      return 54;
    }
    const std::string bmp = "BMP" + std::to_string(entry(i).pid);
    void* view = qe_create_shared_memory(bmp.c_str(), long(image.size()), 0);
    if (!view) return -1;
    std::memcpy(view, image.data(), image.size());
    qe_shared_memory_close(bmp.c_str());
    return int32_t(image.size());
  }

  void take_icon(int i, int32_t* s) {
    std::remove(file("icon_area").c_str());
    std::remove(file("memory").c_str());
    if (in_args(i, s[5], 768)) write_file(file("icon_area"), Bytes(at(s[5]), at(s[5]) + 768));
    if (const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open("MEMORY"))) {
      write_file(file("memory"), Bytes(view, view + qe::image::module_size("MEMORY")));
      qe_shared_memory_close("MEMORY");
    }
    if (in_args(i, s[0], 2)) note() << "name " << narrow(at(s[0])) << '\n';
  }

};

QE_RAW_PEER_CHILD(image_peer, ImagePeer)

class ImageServer : public RawPeerTest {
 protected:
  void SetUp() override { start("image_peer", "imager"); }

  void hand_out(const Bytes& image) { write_file(dir_.file("image"), image); }
  static std::string bmp_module() { return "BMP" + std::to_string(getpid()); }

  // Makes the display look redirected (entry 0 a display link) or not.
  static void redirect(bool on) {
    task_entry& server = qe_get_task_table()[0];
    const char* name = on ? "QeLinkC" : "Sarvint9";
    std::memset(server.name, 0, sizeof server.name);
    for (int k = 0; name[k]; ++k) server.name[k] = qe_wchar(name[k]);
    std::snprintf(server.redirect, sizeof server.redirect, "%s", on ? "1234" : "");
  }
};

Bytes padded_bmp(size_t total) {
  Bytes bmp = make_bmp(100, 100, 24, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 9}; });
  bmp.resize(total, 0xEE);
  return bmp;
}

// The first three slots and the size slot of a set_bitmap request (slot 3
// carries the chunk address or nothing).
std::vector<int32_t> without_data(const Seen& s) {
  if (s.slots.size() != 5) return s.slots;
  return {s.slots[0], s.slots[1], s.slots[2], s.slots[4]};
}

TEST_F(ImageServer, SetBitmapSendsUpTo50000BytesAsBulkDataAndMoreThroughSharedMemory) {
  Bytes bmp = padded_bmp(50001);
  for (size_t k = 54; k < bmp.size(); k++) bmp[k] = uint8_t(k * 7 + k / 251);
  ASSERT_EQ(qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50000), 0);
  Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_bitmap);
  // The data slot names the chunk buffer; each chunk holds D - 177 bytes.
  EXPECT_EQ(r.slots, (std::vector<int32_t>{1, 2, 0, r.args + 4 * kChunkSlot, 50000}));
  EXPECT_EQ(r.notes, (Notes{"chunk 15823 1", "chunk 15823 1", "chunk 15823 1", "chunk 2531 0"}));
  EXPECT_EQ(received("bulk"), Bytes(bmp.begin(), bmp.begin() + 50000));

  answer(77);
  ASSERT_EQ(qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50001), 77);
  r = take_one();
  EXPECT_EQ(without_data(r), (std::vector<int32_t>{1, 2, 0x1000000, 50001}));
  EXPECT_EQ(r.notes, Notes{"shared Shared_1 50001"});
  EXPECT_EQ(received("shared"), bmp);

  // A redirected task, and kinds other than 0, always go as bulk data.
  usual_answers();
  redirect(true);
  EXPECT_EQ(qe_set_bitmap(1, 2, QE_BMP_BITMAP, bmp.data(), 50001), 0);
  redirect(false);
  r = take_one();
  EXPECT_EQ(without_data(r), (std::vector<int32_t>{1, 2, 0, 50001}));
  EXPECT_EQ(received("bulk"), bmp);
  EXPECT_EQ(qe_set_bitmap(1, 2, QE_BMP_TRANS, bmp.data(), 50001), 0);
  r = take_one();
  EXPECT_EQ(without_data(r), (std::vector<int32_t>{1, 2, QE_BMP_TRANS, 50001}));
  EXPECT_EQ(r.notes.size(), 4u);
  EXPECT_EQ(received("bulk"), bmp);
}

TEST_F(ImageServer, SetBitmapRefusesSizesBelowTheHeader) {
  const Bytes bmp = padded_bmp(30054);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, bmp.data(), 30053), -1);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, bmp.data(), 20), -1);
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, nullptr, 5), -1);
  EXPECT_EQ(qe_set_bitmap(QE_BITMAP_POOL, 2, 0, bmp.data(), 0), -1);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(qe_set_bitmap(1, 2, 0, nullptr, 0), 0);  // clears the bitmap
  const Seen r = take_one();
  EXPECT_EQ(r.slots, (std::vector<int32_t>{1, 2, 0, 0, 0}));
  EXPECT_TRUE(r.notes.empty());
}

TEST_F(ImageServer, SetBitmapConvertsPngAndMeasuresIconFiles) {
  std::vector<Bytes> rows(3, Bytes(6, 0x40));
  const Bytes png = make_png(2, 3, PNG_COLOR_TYPE_RGB, 8, rows);
  ASSERT_EQ(qe_set_bitmap(4, 5, QE_IMAGE_PNG, png.data(), long(png.size())), 0);
  Seen r = take_one();
  const Bytes converted = received("bulk");
  EXPECT_EQ(r.slots[2], QE_BMP_BITMAP);
  ASSERT_EQ(qe_get_image_type(converted.data()), QE_IMAGE_BMP);
  EXPECT_EQ(int32_t(converted.size()), r.slots[4]);
  EXPECT_EQ(bmp_pixel(converted.data(), 1, 2), (Rgb{0x40, 0x40, 0x40}));
  // Data that do not decode go as they are.
  const Bytes broken(png.begin(), png.begin() + 30);
  qe_set_bitmap(4, 5, QE_IMAGE_PNG, broken.data(), long(broken.size()));
  EXPECT_EQ(take_one().slots[2], QE_IMAGE_PNG);
  EXPECT_EQ(received("bulk"), broken);

  const icon_image icon = make_icon_image();
  qe_set_bitmap(4, 5, QE_IMAGE_ICON_FILE, &icon, 0);
  EXPECT_EQ(take_one().slots[4], 766);
  EXPECT_EQ(received("bulk").size(), 766u);
}

TEST_F(ImageServer, SetBitmapSizeAndShared) {
  qe_set_bitmap_size(1, 2, 640, 480);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (std::vector<int32_t>{1, 2, 4, 0, 640 << 16 | 480}));
  EXPECT_TRUE(r.notes.empty());

  const Bytes bmp = padded_bmp(30054);
  void* view = qe_create_shared_memory("Pic", long(bmp.size()), 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bmp.data(), bmp.size());
  // Something queued first: the name still travels in the request that is sent.
  _qe_set_fkt(QE_CMD_set_attr, 4, intptr_t{1}, intptr_t{2}, intptr_t{3}, intptr_t{4});
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, 0, "Pic", 30054), 0);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].slots, (std::vector<int32_t>{1, 2, 0x10000000, seen[1].args + 20, -30054}));
  EXPECT_EQ(seen[1].notes, Notes{"module Pic"});
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, 0, "Pic", 99), -1);  // checked against the header
  // Another kind goes through qe_set_bitmap with the module's contents.
  EXPECT_EQ(qe_set_bitmap_shared(1, 2, QE_BMP_TRANS, "Pic", 30054), 0);
  EXPECT_EQ(received("bulk"), bmp);
  qe_shared_memory_close("Pic");
  qe_free_shared_memory("Pic");
}

TEST_F(ImageServer, GetBitmapReadsThroughTheBmpModule) {
  const Bytes bmp = padded_bmp(30054);
  hand_out(bmp);
  struct Case {
    int32_t object;
    int32_t number, selector;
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
    EXPECT_EQ(take_one().slots, (std::vector<int32_t>{2, c.number, c.selector, 0})) << std::hex << c.object;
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
  answer(int32_t(bmp.size()) + 5000);
  HeapBlock longer(qe_get_image(2, 5, &size));
  EXPECT_EQ(size, long(bmp.size()));
  usual_answers();
  // Depths of graphic objects.
  HeapBlock graphic(qe_get_bitmap_from_graphic(2, 9, nullptr, &size, 24));
  EXPECT_NE(graphic.p, nullptr);
  take();
  EXPECT_EQ(qe_get_bitmap_from_graphic(2, 9, nullptr, &size, 16), nullptr);
  EXPECT_TRUE(take().empty());
  // A failing server.
  answer(int32_t(QE_FAILURE));
  EXPECT_EQ(qe_get_image(2, 5, &size), nullptr);
}

TEST_F(ImageServer, GetBitmapInfoheaderNeeds54Bytes) {
  hand_out(padded_bmp(30054));
  qe_bitmap_infoheader info{};
  EXPECT_EQ(qe_get_bitmap_infoheader(1, 2, &info), 40);
  // The headers come back over the request's own slots.
  const Seen sent = take_one();
  EXPECT_EQ(sent.slots, (std::vector<int32_t>{1, 2, 1, sent.args}));
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.bit_count, 24);
  answer(53);
  EXPECT_EQ(qe_get_bitmap_infoheader(1, 2, &info), -1);
}

TEST_F(ImageServer, PixelsTravelInRounds) {
  std::vector<qe_pixel> pixels(3000);
  for (int i = 0; i < 3000; i++) pixels[size_t(i)] = {int16_t(i), int16_t(-i), i * 3, {1, 2, 3}, 0};
  auto rounds = [&](int32_t direction) {
    std::vector<int32_t> counts;
    for (const Seen& s : take()) {
      EXPECT_EQ(s.cmd, QE_CMD_set_pixels);
      EXPECT_EQ(s.slots[4], direction);
      counts.push_back(s.slots[3]);
    }
    return counts;
  };
  // (16,000 - 100) / 12 records a round.
  EXPECT_EQ(qe_set_pixels(1, 2, pixels.data(), 3000), 350);
  EXPECT_EQ(rounds(1), (std::vector<int32_t>{1325, 1325, 350}));
  EXPECT_EQ(pixels[2999].color, 2999 * 3);
  EXPECT_EQ(qe_get_pixels(1, 2, pixels.data(), 3000), 350);
  EXPECT_EQ(rounds(0), (std::vector<int32_t>{1325, 1325, 350}));
  EXPECT_EQ(pixels[0].color, 1);
  EXPECT_EQ(pixels[2999].color, 2999 * 3 + 1);
  EXPECT_EQ(pixels[1400].x, 1400);
  EXPECT_EQ(pixels[1400].flags[2], 3);
  // -1 ends the loop.
  answer(-1);
  EXPECT_EQ(qe_set_pixels(1, 2, pixels.data(), 3000), -1);
  EXPECT_EQ(rounds(1).size(), 1u);
}

TEST_F(ImageServer, BitmapNameComesBackInBothWidths) {
  char name[260];
  EXPECT_EQ(qe_get_bitmap_nameA(1, 2, name), 0);
  EXPECT_STREQ(name, "pic.bmp");
  qe_wchar wide[260];
  EXPECT_EQ(qe_get_bitmap_nameW(1, 2, wide), 0);
  EXPECT_EQ(std::u16string(wide), u"pic.bmp");
  answer(int32_t(QE_FAILURE));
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
  EXPECT_EQ(qe_install_iconA(intptr_t("disk"), QE_ICON_FROM_DATA, 10, 20, 0, small.data(), 0, 0, 0, 0), 41);
  Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_install_icon);
  ASSERT_EQ(r.slots.size(), 11u);
  EXPECT_EQ(r.slots[5], r.args + 4 * 36);
  EXPECT_EQ(received("icon_area"), small);
  EXPECT_TRUE(received("memory").empty());
  EXPECT_EQ(r.notes, Notes{"name disk"});
  EXPECT_EQ(r.slots[9], 0);

  EXPECT_EQ(qe_install_iconA(intptr_t("disk"), QE_ICON_FROM_DATA, 10, 20, 0, large.data(), 0, 0, intptr_t("t"), 7),
            41);
  r = take_one();
  EXPECT_EQ(received("memory"), large);
  const Bytes image_area = received("icon_area");
  ASSERT_EQ(image_area.size(), 768u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(image_area.data())), u"MEMORY");
  EXPECT_EQ(r.slots[10], 7);  // a value, not a text
  EXPECT_EQ(qe_shared_memory_open("MEMORY"), nullptr);  // deleted after the answer

  // Changing passes -1 for the position and is not remembered.
  qe_change_iconA(intptr_t(12), QE_ICON_AS_GIVEN, reinterpret_cast<const void*>(intptr_t(0x5000)), 1, 2, 0, 0);
  EXPECT_EQ(take_one().slots, (std::vector<int32_t>{12, 0x12, -1, -1, -1, 0x5000, 1, 2, 0, 0, 0}));
  // Kind 0: the file name goes into the image area.
  qe_install_iconA(intptr_t("n"), QE_ICON_FROM_FILE, 0, 0, 0, "icons/disk.ico", 0, 0, 0, 0);
  take();
  EXPECT_EQ(received("icon_area")[0], 'i');
  EXPECT_EQ(received("icon_area")[2], 'c');

  // Leaving frees the three installed icons.
  qe_deinit_appl();
  std::vector<std::vector<int32_t>> freed;
  for (const Seen& s : take())
    if (s.cmd == 21) freed.push_back(s.slots);
  EXPECT_EQ(freed, (std::vector<std::vector<int32_t>>(3, {41})));
}

TEST_F(ImageServer, SetIcon) {
  std::vector<Bytes> rows(1, Bytes(3, 0));
  const Bytes png = make_png(1, 1, PNG_COLOR_TYPE_RGB, 8, rows);
  EXPECT_EQ(qe_set_iconA(1, 2, png.data(), "x"), -1);
  EXPECT_EQ(qe_set_iconA(1, 2, nullptr, "x"), -1);
  qe_flush();
  EXPECT_TRUE(take().empty());

  // Sicon waits in the queue with its image and name.
  const icon_image icon = make_icon_image();
  const std::string long_name(120, 'n');
  EXPECT_EQ(qe_set_iconA(1, 2, &icon, long_name.c_str()), 0);
  qe_flush();
  const Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_icon);
  EXPECT_EQ(r.slots, (std::vector<int32_t>{1, 2, r.args + 200, r.args + 20, 0}));
  EXPECT_EQ(received("icon_area"), Bytes(reinterpret_cast<const uint8_t*>(&icon),
                                         reinterpret_cast<const uint8_t*>(&icon) + QE_ICON_IMAGE_SIZE));
  EXPECT_EQ(r.notes, Notes{"name 89"});

  // Other icon files: the name as text, the image as kind 12.
  const Bytes ico = icon_of_size(900);
  qe_set_iconA(1, 2, ico.data(), "big");
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_set_text);
  EXPECT_EQ(seen[0].notes, Notes{"text big"});
  EXPECT_EQ(seen[1].slots[2], QE_IMAGE_ICON_FILE);
  EXPECT_EQ(seen[1].slots[4], 900);
  EXPECT_EQ(received("bulk"), ico);
}

TEST_F(ImageServer, SaveBitmapWritesBmpPngAndFixesTheOffsetOf8BitBitmaps) {
  TempDir dir;
  Bytes palette(1024 + 2, 0);
  for (int i = 0; i < 256; i++) palette[size_t(4 * i + 1)] = uint8_t(i);
  hand_out(make_bmp(3, 2, 8, {}, palette, [](int x, int y) { return x + 10 * y; }));
  ASSERT_EQ(qe_save_bitmapA(1, 2, dir.file("out.bmp").c_str()), 0);
  const Bytes file = read_file(dir.file("out.bmp"));
  ASSERT_EQ(file.size(), received("image").size() - 2);
  qe_bitmap_fileheader header;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(file.data()), &header, &info);
  EXPECT_EQ(header.offset, 1078u);
  EXPECT_EQ(qe::image::le32(file.data() + 2), uint32_t(file.size()));
  EXPECT_EQ(bmp_pixel(file.data(), 2, 1).g, 12);

  ASSERT_EQ(qe_save_bitmapA(1, 2, dir.file("out.png").c_str()), 0);
  EXPECT_EQ(qe_get_image_type(read_file(dir.file("out.png")).data()), QE_IMAGE_PNG);

  answer(int32_t(QE_FAILURE));
  EXPECT_EQ(qe_save_bitmapA(1, 2, dir.file("none.bmp").c_str()), -1);
}

TEST_F(ImageServer, HardcopyConvertsWhatTheServerWrote) {
  TempDir dir;
  const Bytes shot = make_bmp(4, 2, 24, [](int x, int) { return x % 2 ? Rgb{1, 2, 3} : Rgb{200, 100, 0}; });
  hand_out(shot);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, dir.file("a.bmp").c_str()), 0);
  const Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_hardcopy);
  EXPECT_EQ(r.slots, (std::vector<int32_t>{0, 0, 4, 2, r.args + 28, -1, 0}));
  qe_bitmap_infoheader info;
  EXPECT_EQ(qe_get_bitmap_infoheader_from_fileA(dir.file("a.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.bit_count, 8);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 32, dir.file("b.bmp").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("b.bmp")), shot);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 24 | 90 << 8, dir.file("c.jpg").c_str()), 0);
  EXPECT_EQ(qe_get_image_type(read_file(dir.file("c.jpg")).data()), QE_IMAGE_JPEG);
  take();

  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, "host>/tmp/x.bmp"), -1);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, nullptr), -1);
  redirect(true);
  EXPECT_EQ(qe_hardcopyA(0, 0, 4, 2, 8, dir.file("d.bmp").c_str()), -1);
  redirect(false);
  EXPECT_TRUE(take().empty());
}

TEST_F(ImageServer, PreviewOfALargeBmpSetsTheFitAttributes) {
  TempDir dir;
  const Bytes bmp = padded_bmp(30054);
  write_file(dir.file("p.bmp"), bmp);
  EXPECT_EQ(qe_bitmap_previewA(dir.file("p.bmp").c_str(), 0, 7, 1, 2), 0);
  qe_flush();
  const auto seen = take();
  std::vector<std::pair<int32_t, std::vector<int32_t>>> got;
  for (const auto& s : seen) got.emplace_back(s.cmd, s.slots);
  ASSERT_EQ(got.size(), 10u);
  using Call = std::pair<int32_t, std::vector<int32_t>>;
  EXPECT_EQ(got[0], (Call{QE_CMD_rs_name, {}}));
  EXPECT_EQ(got[1], (Call{QE_CMD_rs_change, {7, 1}}));
  EXPECT_EQ(got[2], (Call{QE_CMD_change_typ, {1, 2, 33}}));
  EXPECT_EQ(got[3], (Call{QE_CMD_set_attr, {1, 2, 0x2000000, 1}}));
  EXPECT_EQ(got[4], (Call{QE_CMD_set_bitmap, {1, 2, 0, 0, 0}}));
  EXPECT_EQ(got[5].first, QE_CMD_get_work_area);
  // The work area (50 x 200) is smaller than the bitmap's 100 x 100: fit it.
  EXPECT_EQ(got[6], (Call{QE_CMD_set_attr, {1, 2, 0x2092, 1}}));
  EXPECT_EQ(got[7], (Call{QE_CMD_set_attr, {1, 2, 0x2000000, 0}}));
  EXPECT_EQ(got[8].first, QE_CMD_set_bitmap);
  EXPECT_EQ(received("bulk"), bmp);
  EXPECT_EQ(got[9], (Call{QE_CMD_rs_change, {4, 1}}));
}

}  // namespace
