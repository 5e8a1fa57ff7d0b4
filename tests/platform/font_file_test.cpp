// Process-private font files and raw font tables; damaged files are refused.
#include <gtest/gtest.h>

#include <random>

#include "platform/font.h"
#include "tests/platform/font_files.h"
#include "tests/support/fixtures.h"

using namespace qe::platform;
using qe::test::as_file;
using qe::test::write_file;

namespace {

constexpr uint32_t tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

class FontFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qe::test::use_test_font_config()); }
  qe::test::TempDir dir_;
};

bool listed(const std::string& family) {
  for (const auto& f : font_families())
    if (f.name == family) return true;
  return false;
}

std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t n) {
  b.resize(std::min(n, b.size()));
  return b;
}

TEST_F(FontFile, DamagedFilesAreRefused) {
  const auto ttf = qe::test::make_ttf("QeDamaged", 'a', false);
  const auto fnt = qe::test::make_fnt("QeDamaged");
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(4096);
  for (auto& b : noise) b = uint8_t(rng());
  std::vector<uint8_t> bad_face = fnt;
  bad_face[105] = 0xff, bad_face[106] = 0xff;  // face name beyond the file
  std::vector<uint8_t> bad_table = ttf;
  bad_table[12 + 16 * 2 + 12] = 0x7f;           // a table length far beyond the file
  std::vector<uint8_t> vector_fnt = fnt;
  vector_fnt[66] = 1;                           // vector FNT: not a bitmap font

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"noise", noise},
      {"ttf header only", cut(ttf, 12)},
      {"ttf cut in the directory", cut(ttf, 12 + 16 * 3)},
      {"ttf cut in the tables", cut(ttf, ttf.size() / 2)},
      {"ttf missing its last byte", cut(ttf, ttf.size() - 5)},
      {"ttf table beyond the end", bad_table},
      {"fnt header only", cut(fnt, 118)},
      {"fnt cut in the glyphs", cut(fnt, fnt.size() / 2)},
      {"fnt face name beyond the end", bad_face},
      {"vector fnt", vector_fnt},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.file("bad.font");
    ASSERT_TRUE(write_file(path, as_file(c.bytes)));
    EXPECT_EQ(font_add_file(path), 0) << c.what;
    EXPECT_FALSE(font_remove_file(path)) << c.what;
  }
  EXPECT_FALSE(listed("QeDamaged"));
  EXPECT_EQ(font_add_file(dir_.file("missing.ttf")), 0);
  EXPECT_EQ(font_add_file(dir_.path()), 0);
  EXPECT_EQ(font_add_file(""), 0);
}

TEST_F(FontFile, AddingCountsUpAndRemovingDown) {
  const std::string path = dir_.file("count.ttf");
  ASSERT_TRUE(write_file(path, as_file(qe::test::make_ttf("QeCounted", 'a', false))));
  EXPECT_EQ(font_add_file(path), 1);
  EXPECT_EQ(font_add_file(path), 1);
  EXPECT_TRUE(listed("QeCounted"));
  EXPECT_TRUE(font_remove_file(path));
  EXPECT_TRUE(listed("QeCounted"));
  EXPECT_TRUE(font_remove_file(path));
  EXPECT_FALSE(listed("QeCounted"));
  EXPECT_FALSE(font_remove_file(path));
}

TEST_F(FontFile, WindowsPathsAreAccepted) {
  const std::string path = dir_.file("win.fnt");
  ASSERT_TRUE(write_file(path, as_file(qe::test::make_fnt("QeWinPath"))));
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  EXPECT_EQ(font_add_file(windows), 1);
  EXPECT_TRUE(listed("QeWinPath"));
  EXPECT_TRUE(font_remove_file(path));
}

TEST_F(FontFile, AFontOutlivesTheRemovalOfItsFile) {
  const std::string path = dir_.file("gone.ttf");
  ASSERT_TRUE(write_file(path, as_file(qe::test::make_ttf("QeGone", 'a', false))));
  ASSERT_EQ(font_add_file(path), 1);
  FontRequest r;
  r.face = "QeGone";
  r.height = -20;
  auto f = Font::create(r);
  ASSERT_TRUE(f);
  ASSERT_TRUE(font_remove_file(path));
  EXPECT_EQ(f->face(), "QeGone");
  EXPECT_EQ(f->text_extent(u"aa").w, 24);
  const CoverageMask m = f->coverage_mask(u"a");
  ASSERT_TRUE(m.alpha);
  EXPECT_EQ(m.box, (Rect{0, 2, 10, 16}));
}

TEST_F(FontFile, RawTablesAndWholeFiles) {
  FontRequest r;
  r.face = "Arial";
  r.height = -12;
  auto f = Font::create(r);
  ASSERT_TRUE(f);
  std::vector<uint8_t> head;
  ASSERT_TRUE(f->file_data(tag("head"), &head));
  ASSERT_EQ(head.size(), 54u);
  EXPECT_EQ(head[12] << 24 | head[13] << 16 | head[14] << 8 | head[15], 0x5F0F3CF5);
  std::vector<uint8_t> os2;
  ASSERT_TRUE(f->file_data(tag("OS/2"), &os2));
  EXPECT_GE(os2.size(), 78u);
  std::vector<uint8_t> none;
  EXPECT_FALSE(f->file_data(tag("zzzz"), &none));
  std::vector<uint8_t> whole;
  ASSERT_TRUE(f->file_data(0, &whole));
  const auto on_disk = qe::test::read_file(f->file());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), on_disk.begin(), on_disk.end()));

  // A bitmap font has no tables, only its file.
  const std::string path = dir_.file("raw.fnt");
  const auto fnt = qe::test::make_fnt("QeRaw");
  ASSERT_TRUE(write_file(path, as_file(fnt)));
  ASSERT_EQ(font_add_file(path), 1);
  r.face = "QeRaw";
  auto b = Font::create(r);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->file_data(tag("head"), &none));
  ASSERT_TRUE(b->file_data(0, &whole));
  EXPECT_EQ(whole, fnt);
  EXPECT_TRUE(font_remove_file(path));
}

}  // namespace
