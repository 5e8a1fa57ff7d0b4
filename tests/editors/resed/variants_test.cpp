// The language variants' pure parts: where the variants lie, the comparison
// of object descriptions, the files' comparison and copy, the change list.
#include "editors/resed/variants/variants.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using qe::Object;
using namespace qe::resed;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fake .rsc: a 100-byte header with format word `format` at 52, then a body.
std::string rsc_bytes(uint32_t format, const std::string& body) {
  std::string bytes(100, '\0');
  std::memcpy(bytes.data() + 52, &format, 4);
  return bytes + body;
}

uint32_t word_at(const std::string& bytes, size_t at) {
  uint32_t w = 0;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

// ---- Where the variants lie ----

class VariantsLayout : public ::testing::Test {
 protected:
  void make(const std::string& rel) {
    const std::string path = dir.file(rel);
    for (size_t at = dir.path().size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
      mkdir(path.substr(0, at).c_str(), 0700);
    ASSERT_TRUE(qe::test::write_file(path, std::string("x")));
  }
  std::vector<std::string> found(const std::string& master, int* result = nullptr) {
    std::vector<VariantCandidate> c;
    const int r = variants_find(dir.file(master), nullptr, &c);
    if (result) *result = r;
    std::vector<std::string> out;
    for (const VariantCandidate& v : c) out.push_back(v.path.substr(dir.path().size() + 1));
    return out;
  }
  qe::test::TempDir dir;
};

TEST_F(VariantsLayout, MasterBesideLanguageDirectoriesListsBothAndInItOnlyTheOther) {
  make("p/app.rsc");
  make("p/de/app.rsc");
  make("p/fr/app.rsc");
  make("p/fr/other.rsc");
  make("p/notalang/app.rsc");
  EXPECT_EQ(found("p/app"), (std::vector<std::string>{"p/de/app", "p/fr/app"}));
  EXPECT_EQ(found("p/de/app"), (std::vector<std::string>{"p/fr/app"}));
}

TEST_F(VariantsLayout, WithoutLanguageDirectoriesOrVariantsNothingIsFound) {
  make("q/sub/app.rsc");
  int r = 1;
  EXPECT_TRUE(found("q/sub/app", &r).empty());
  EXPECT_EQ(r, 0);
  make("s/de/else.rsc");
  EXPECT_TRUE(found("s/app", &r).empty());
  EXPECT_EQ(r, 1);
}

TEST_F(VariantsLayout, UnreadableDirectoriesFindNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  make("u/de/app.rsc");
  chmod(dir.file("u").c_str(), 0);
  int r = 1;
  EXPECT_TRUE(found("u/app", &r).empty());
  EXPECT_LE(r, 0);
  chmod(dir.file("u").c_str(), 0700);
}

// ---- Object descriptions ----

Object button() {
  Object o{};
  o.typ = 2;
  o.name = 40;
  o.x = 10, o.y = 20, o.width = 80, o.height = 26;
  o.text = 3;
  o.help = -1;
  return o;
}

Object window() {
  Object o{};
  o.typ = 13;
  o.name = 2;
  o.x = 40, o.y = 40, o.width = 300, o.height = 200;
  o.text = 1;
  o.help = -1;
  return o;
}

TEST(ObjectsDiffer, Table) {
  struct Case {
    const char* what;
    Object a;
    void (*change)(Object&);
    bool dialog;
    int differ;
  };
  const Case cases[] = {
      {"same button", button(), [](Object&) {}, false, 0},
      {"other name", button(), [](Object& o) { o.name = 41; }, false, 1},
      {"other position of a button", button(), [](Object& o) { o.position = 2; }, false, 1},
      {"moved button", button(), [](Object& o) { o.x = 11; }, false, 1},
      {"moved button in a dialog", button(), [](Object& o) { o.x = 11; }, true, 0},
      {"other colour", button(), [](Object& o) { o.color = 5; }, false, 1},
      {"top bits of attr", button(), [](Object& o) { o.attr |= 0xC0000000u; }, false, 0},
      {"ext word", button(), [](Object& o) { o.ext = 7; }, false, 0},
      {"steps both at most 0", button(), [](Object& o) { o.v_step = -1; }, false, 0},
      {"a step above 0", button(), [](Object& o) { o.v_step = 2; }, false, 1},
      {"other text index only", button(), [](Object& o) { o.text = 9; }, false, 0},
      {"only one has help", button(), [](Object& o) { o.help = 4; }, false, 1},
      {"both have help", [] { Object o = button(); o.help = 2; return o; }(), [](Object& o) { o.help = 5; }, false, 0},
      {"moved window", window(), [](Object& o) { o.x = 99, o.y = 98; }, false, 1},
      {"moved window placed by attr 0x200", [] { Object o = window(); o.attr = 0x200; return o; }(),
       [](Object& o) { o.x = 99, o.y = 98; }, false, 0},
      {"moved window centred (attr 2)", [] { Object o = window(); o.attr = 0x2; return o; }(),
       [](Object& o) { o.y = 1; }, false, 0},
      {"wider window placed by attr", [] { Object o = window(); o.attr = 0x200; return o; }(),
       [](Object& o) { o.width = 301; }, false, 1},
      {"window help ignored", window(), [](Object& o) { o.help = 3; }, false, 0},
      {"untitled window's bit 0x10", [] { Object o = window(); o.text = -1; o.elements = 0x10; return o; }(),
       [](Object& o) { o.elements = 0; }, false, 0},
      {"window's refer_to_nr", window(), [](Object& o) { o.refer_to_nr = 3; }, false, 1},
      {"list's v_length", [] { Object o = button(); o.typ = 6; return o; }(), [](Object& o) { o.v_length = 9; }, false,
       0},
      {"text's v_length", [] { Object o = button(); o.typ = 1; return o; }(), [](Object& o) { o.v_length = 9; }, false,
       1},
      {"menu moved", [] { Object o = button(); o.typ = 15; return o; }(), [](Object& o) { o.x = 3, o.color = 4; },
       false, 0},
  };
  for (const Case& c : cases) {
    Object b = c.a;
    c.change(b);
    EXPECT_EQ(objects_differ(c.dialog, c.a, b) != 0, c.differ != 0) << c.what;
  }
}

// ---- Files ----

TEST(RscFiles, DifferOnlyByWhatFollowsTheHeader) {
  qe::test::TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c"), tiny = dir.file("tiny");
  ASSERT_TRUE(qe::test::write_file(a + ".rsc", rsc_bytes(7, "body")));
  std::string other_header = rsc_bytes(7, "body");
  other_header[56] = 9;  // language
  other_header[84] = 3;  // edition
  ASSERT_TRUE(qe::test::write_file(b + ".rsc", other_header));
  ASSERT_TRUE(qe::test::write_file(c + ".rsc", rsc_bytes(7, "bodY")));
  ASSERT_TRUE(qe::test::write_file(tiny + ".rsc", std::string(40, 'x')));
  EXPECT_EQ(rsc_files_differ(a, b), 0);
  EXPECT_NE(rsc_files_differ(a, c), 0);
  EXPECT_NE(rsc_files_differ(a, tiny), 0);
  EXPECT_NE(rsc_files_differ(a, dir.file("missing")), 0);
  EXPECT_EQ(rsc_files_differ(tiny, tiny), 0);
}

TEST(RscFiles, CompanionCopySetsTheLanguageInTheFilesOrder) {
  qe::test::TempDir dir;
  const std::string master = dir.file("m"), swapped = dir.file("s"), variant = dir.file("v");
  ASSERT_TRUE(qe::test::write_file(master + ".rsc", rsc_bytes(0x107, "body")));
  ASSERT_TRUE(qe::test::write_file(swapped + ".rsc", rsc_bytes(0x07010000, "body")));
  ASSERT_TRUE(qe::test::write_file(master + ".def", std::string("#define X 1\n")));

  ASSERT_EQ(rsc_companion_copy(master, variant, "rsc", 0x0407), 0);
  std::string copied = slurp(variant + ".rsc"), original = slurp(master + ".rsc");
  EXPECT_EQ(word_at(copied, 56), 0x0407u);
  copied.replace(56, 4, original, 56, 4);
  EXPECT_EQ(copied, original);

  ASSERT_EQ(rsc_companion_copy(swapped, variant, "rsc", 0x0407), 0);
  EXPECT_EQ(word_at(slurp(variant + ".rsc"), 56), 0x07040000u);

  ASSERT_EQ(rsc_companion_copy(master, variant, "def", -1), 0);
  EXPECT_EQ(slurp(variant + ".def"), "#define X 1\n");
}

TEST(RscFiles, AFailedCopyLeavesTheVariantWhole) {
  qe::test::TempDir dir;
  const std::string master = dir.file("m"), tiny = dir.file("t");
  mkdir(dir.file("de").c_str(), 0700);
  const std::string variant = dir.file("de/m");
  ASSERT_TRUE(qe::test::write_file(master + ".rsc", rsc_bytes(7, "new body")));
  ASSERT_TRUE(qe::test::write_file(tiny + ".rsc", std::string(60, 'x')));
  const std::string before = rsc_bytes(7, "old body");
  ASSERT_TRUE(qe::test::write_file(variant + ".rsc", before));

  EXPECT_EQ(rsc_companion_copy(dir.file("missing"), variant, "rsc", 1), -1);
  EXPECT_EQ(rsc_companion_copy(tiny, variant, "rsc", 1), -1);  // no header to set the language in
  if (geteuid() != 0) {
    chmod(dir.file("de").c_str(), 0500);  // no temporary file beside the variant
    EXPECT_EQ(rsc_companion_copy(master, variant, "rsc", 1), -1);
    chmod(dir.file("de").c_str(), 0700);
  }
  EXPECT_EQ(slurp(variant + ".rsc"), before);
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("de"))) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

// ---- The change list ----

TEST(ChangeList, KeysOnceEachAndPastTheOldLimit) {
  std::vector<int32_t> list;
  EXPECT_EQ(changes_add(-2, list), 1);
  EXPECT_EQ(changes_add(-2, list), 1);
  EXPECT_EQ(changes_add(5, list), 2);
  for (int32_t k = 0; k < 2000; ++k) changes_add(k, list);
  EXPECT_EQ(list.size(), 2001u);
  EXPECT_EQ(list[0], -2);
  EXPECT_EQ(list[1], 5);
}

}  // namespace
