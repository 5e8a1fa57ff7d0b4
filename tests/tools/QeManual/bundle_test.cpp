// Picture bundles: a small archive with a directory, a plain, a gzip and an
// LZW picture and an entry without data, in both byte orders; damaged ones.
#include "tools/QeManual/bundle.h"

#include <gtest/gtest.h>

#include "tests/support/deflate.h"
#include "tests/support/fixtures.h"
#include "tests/support/lzw_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bmp(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  Bytes b(54 + size_t(row * height));
  const auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return b;
}

struct Entry {
  std::string name;
  int32_t size, mode, stored;
  Bytes data;
};

void word(Bytes& out, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
}

Bytes archive(const std::vector<Entry>& entries, bool big, int32_t count_change = 0) {
  Bytes dir;
  for (const Entry& e : entries) {
    dir.insert(dir.end(), e.name.begin(), e.name.end());
    dir.push_back(0);
    for (uint32_t v : {uint32_t(e.size), uint32_t(e.mode), 0u, 0u, 0u, uint32_t(e.stored)}) word(dir, v, big);
  }
  Bytes out;
  for (uint32_t v : {1u, uint32_t(entries.size() + size_t(count_change)), 16u, uint32_t(dir.size())}) word(out, v, big);
  out.insert(out.end(), dir.begin(), dir.end());
  for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::vector<Entry> fixture_entries() {
  const Bytes a = bmp(10, 8), b = bmp(12, 9), c = bmp(14, 7);
  const Bytes gz = qe::test::zlib_deflate(b, 9, 31);
  const Bytes lzw = qe::test::LzwWriter().encode(c);
  return {{"pics", 0, 0x40000, 0, {}},
          {"a.bmp", int32_t(a.size()), 0644, int32_t(a.size()), a},
          {"b.bmp", int32_t(b.size()), 0644, int32_t(gz.size()), gz},
          {"c.bmp", int32_t(c.size()), 0644, int32_t(lzw.size()), lzw},
          {"empty.bmp", 100, 0644, 0, {}}};
}

class BundleOrder : public ::testing::TestWithParam<bool> {};

TEST_P(BundleOrder, GivesEachPicturesHeader) {
  qe::test::TempDir dir;
  const Bytes image = archive(fixture_entries(), GetParam());
  ASSERT_TRUE(qe::test::write_file(dir.file("Book.qez"), std::vector<unsigned char>(image.begin(), image.end())));
  const auto bundle = qe::manual::read_bundle(dir.file("Book"));
  ASSERT_EQ(bundle.size(), 5u);
  struct Want {
    const char* path;
    int width, height;
  } wants[] = {{"/help/Book/EN/pics/a.bmp", 10, 8}, {"/help/Book/EN/pics/b.bmp", 12, 9}, {"c.bmp", 14, 7}};
  for (const Want& w : wants) {
    const qe::manual::BundleEntry* e = qe::manual::find_picture(bundle, w.path);
    ASSERT_NE(e, nullptr) << w.path;
    qe_bitmap_infoheader info{};
    ASSERT_TRUE(qe::manual::picture_info(*e, &info)) << w.path;
    EXPECT_EQ(info.width, w.width) << w.path;
    EXPECT_EQ(info.height, w.height) << w.path;
  }
  EXPECT_TRUE(qe::manual::find_picture(bundle, "pics/b.bmp")->compressed());
  EXPECT_EQ(qe::manual::find_picture(bundle, "pics/empty.bmp"), nullptr);
  EXPECT_EQ(qe::manual::find_picture(bundle, "nowhere.bmp"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Orders, BundleOrder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Swapped" : "Machine"; });

// Bundles whose counts, names or sizes pass the file are not read.
TEST(DamagedBundle, IsSkipped) {
  qe::test::TempDir dir;
  const auto entries = fixture_entries();
  std::vector<std::pair<const char*, Bytes>> cases;
  cases.emplace_back("count", archive(entries, false, 3));
  Bytes sizes = archive(entries, false);
  sizes.resize(sizes.size() - 10);  // the last picture's data pass the end
  cases.emplace_back("stored", sizes);
  Bytes name = archive({{"unterminated", 1, 0644, 1, {'x'}}}, false);
  name.resize(16 + 5);
  name[12] = 5;  // the directory ends inside the name
  cases.emplace_back("name", name);
  cases.emplace_back("short", Bytes{1, 0, 0});
  Bytes huge = archive(entries, false);
  huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0x7F;
  cases.emplace_back("directory", huge);
  for (const auto& [what, bytes] : cases) {
    ASSERT_TRUE(qe::test::write_file(dir.file("Bad.qez"), std::vector<unsigned char>(bytes.begin(), bytes.end())));
    EXPECT_TRUE(qe::manual::read_bundle_file(dir.file("Bad.qez")).empty()) << what;
  }
}

TEST(DamagedBundle, PicturesThatAreNoBitmapsGiveNoHeader) {
  qe::manual::BundleEntry text{"a.bmp", false, 300, 300, Bytes(300, 'x')};
  qe_bitmap_infoheader info{};
  EXPECT_FALSE(qe::manual::picture_info(text, &info));
  const Bytes gz = qe::test::zlib_deflate(Bytes(300, 'x'), 9, 31);
  qe::manual::BundleEntry packed{"b.bmp", false, 300, int32_t(gz.size()), gz};
  EXPECT_FALSE(qe::manual::picture_info(packed, &info));
  qe::manual::BundleEntry broken{"c.bmp", false, 300, 20, Bytes(20, 0xAB)};
  EXPECT_FALSE(qe::manual::picture_info(broken, &info));
  Bytes wide = bmp(4, 4);
  wide[18] = 0xFF, wide[19] = 0xFF, wide[20] = 0xFF, wide[21] = 0x7F;
  EXPECT_FALSE(qe::manual::bmp_info(wide.data(), wide.size(), &info));
}

}  // namespace
