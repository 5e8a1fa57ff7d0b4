// Code tables: loading in both byte orders, lookups, multibyte conversion,
// malformed files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An installation with a Codetables directory holding the fixtures
// (tests/library/fixtures/make_codetables.py describes them).
class CodeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SARVINT9")) saved_ = old, had_ = true;
    setenv("SARVINT9", dir_.path().c_str(), 1);
    std::filesystem::create_directories(tables_);
    for (const char* name : {"dbcs.tbl", "dbcs_be.tbl"})
      std::filesystem::copy_file(qe::test::fixture(std::string("library/fixtures/") + name), tables_ + "/" + name);
    qe_set_encoding(nullptr, 0);
  }
  void TearDown() override {
    qe_set_encoding(nullptr, 0);
    had_ ? setenv("SARVINT9", saved_.c_str(), 1) : unsetenv("SARVINT9");
  }
  Bytes fixture() const { return qe::test::read_file(tables_ + "/dbcs.tbl"); }
  void write_table(const std::string& name, const Bytes& bytes) const {
    ASSERT_TRUE(qe::test::write_file(tables_ + "/" + name, bytes));
  }

  qe::test::TempDir dir_;
  std::string tables_ = dir_.path() + "/Codetables";
  std::string saved_;
  bool had_ = false;
};

struct TableDeleter {
  void operator()(code_table* t) const { qe_free_codetable(t); }
};
using TablePtr = std::unique_ptr<code_table, TableDeleter>;

TEST_F(CodeTable, BothByteOrdersGiveTheSameLookups) {
  TablePtr le(qe_load_codetable("dbcs"));
  TablePtr be(qe_load_codetable("dbcs_be.tbl"));
  ASSERT_TRUE(le);
  ASSERT_TRUE(be);
  struct Case {
    int local;
    int unicode;
  };
  // Pairs of the fixture, and codes it does not hold.
  const Case pairs[] = {{0xA1, 0xFF61}, {0xDF, 0xFF9F}, {0x8841, 0x4E00}, {0x88F8, 0x4E2D}, {0x8950, 0x4EC7}};
  for (const Case& c : pairs) {
    for (code_table* t : {le.get(), be.get()}) {
      EXPECT_EQ(qe_local_to_unicode(t, c.local), c.unicode) << std::hex << c.local;
      EXPECT_EQ(qe_unicode_to_local(t, c.unicode), c.local) << std::hex << c.unicode;
    }
  }
  const Case misses[] = {{0x8960, 0xFFFF}, {0xE4, 0xE4}, {'\\', '\\'}, {'A', 'A'}, {0x7F, 0x7F}};
  for (const Case& c : misses) {
    EXPECT_EQ(qe_local_to_unicode(le.get(), c.local), c.unicode);
    EXPECT_EQ(qe_unicode_to_local(le.get(), c.local), c.unicode);
  }
  for (int code = 0; code < 0x10000; ++code) {
    ASSERT_EQ(qe_local_to_unicode(le.get(), code), qe_local_to_unicode(be.get(), code)) << code;
    ASSERT_EQ(qe_unicode_to_local(le.get(), code), qe_unicode_to_local(be.get(), code)) << code;
  }
}

TEST_F(CodeTable, NoTableReturnsTheCode) {
  EXPECT_EQ(qe_local_to_unicode(nullptr, 0x88F8), 0x88F8);
  EXPECT_EQ(qe_unicode_to_local(nullptr, 0x4E2D), 0x4E2D);
  EXPECT_EQ(qe_multibyte_len("\x88\xF8"), 1);
}

TEST_F(CodeTable, MultibyteConversionThroughTheCurrentTable) {
  for (const char* name : {"dbcs", "dbcs_be"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(qe_set_encoding(name, QE_ENABLE_MULTIBYTE), 1);
    ASSERT_TRUE(qe::multibyte_active());
    struct Case {
      std::string bytes;
      std::u16string units;
    };
    const Case to16[] = {
        {"A\x88\xF8\xA1", u"A\x4E2D\xFF61"},
        {"\x89\x60", u"\x0089\x0060"},           // 2-byte code without pair: byte by byte
        {"\x88", u"\x0088"},                     // lead byte at the end
        {"\x88\x05" "123", u"\x0088\xFFFF" u"123"},  // an inline code is no second byte
        {"\x1F\x88", u"\x001F\x0088"},
    };
    for (const Case& c : to16) {
      std::u16string got(c.bytes.size() + 1, u'\0');
      const int n = ansi_to_unicode(c.bytes.c_str(), got.data());
      EXPECT_EQ(n, static_cast<int>(c.units.size()));
      EXPECT_EQ(got.c_str(), c.units);
    }
    const Case to8[] = {
        {"A\x88\xF8\xA1", u"A\x4E2D\xFF61"},
        {"?\xE4\x80", u"\x0100\x00E4\x20AC"},  // no pair: "?"; below 256: itself; the euro
        {"\x05" "123", u"\xFFFF" u"123"},
    };
    for (const Case& c : to8) {
      std::string got(3 * c.units.size() + 1, '\0');
      const int n = unicode_to_ansi(c.units.c_str(), got.data());
      EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
      EXPECT_EQ(got.c_str(), c.bytes);
    }
  }
}

TEST_F(CodeTable, MultibyteLength) {
  ASSERT_EQ(qe_set_encoding("dbcs", 0), 1);
  EXPECT_FALSE(qe::multibyte_active());  // without the flag the single-byte path converts
  struct Case {
    const char* text;
    int length;
  };
  const Case cases[] = {{"", 0},      {"A", 1},        {"\x1F\x88", 1},    {"\x88\xF8", 2},    {"\x88", 1},
                        {"\xA1\xA2", 1}, {"\x88\x04", 1}, {"\x88\x05", 1}};
  for (const Case& c : cases) EXPECT_EQ(qe_multibyte_len(c.text), c.length) << c.text;
  EXPECT_EQ(qe_multibyte_len(nullptr), 0);
}

TEST_F(CodeTable, SetEncodingKeepsTheOldTableOnFailure) {
  ASSERT_EQ(qe_set_encoding("dbcs", 1), 1);
  code_table* loaded = qe::current_code_table();
  EXPECT_EQ(qe_set_encoding("missing", 1), 0);
  EXPECT_EQ(qe::current_code_table(), loaded);
  EXPECT_EQ(qe_set_encoding((dir_.path() + "/none").c_str(), 1), 0);
  EXPECT_EQ(qe::current_code_table(), loaded);
  EXPECT_EQ(qe_set_encoding("utf-8", 0), 1);
  EXPECT_EQ(qe::current_code_table(), nullptr);
  EXPECT_EQ(qe_set_encoding("dbcs", 0), 1);
  EXPECT_EQ(qe_set_utf8(-1), 0);
  EXPECT_EQ(qe_set_encoding("", 0), 0);
  EXPECT_EQ(qe::current_code_table(), nullptr);
}

// A name with '/' is a path to the table, outside the code-table directory too.
TEST_F(CodeTable, SetEncodingTakesAPath) {
  const std::string outside = dir_.path() + "/outside";
  std::filesystem::copy_file(tables_ + "/dbcs.tbl", outside + ".tbl");
  TablePtr direct(qe_load_codetable(outside.c_str()));
  ASSERT_TRUE(direct);
  for (const std::string& path : {outside, outside + ".tbl"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(qe_set_encoding(nullptr, 0), 0);
    EXPECT_EQ(qe_set_encoding(path.c_str(), 0), 1);
    ASSERT_NE(qe::current_code_table(), nullptr);
    for (int code : {0x88F8, 0xA1A2, 0x1F88, 0xFF})
      EXPECT_EQ(qe_local_to_unicode(nullptr, code), qe_local_to_unicode(direct.get(), code)) << code;
  }
}

TEST_F(CodeTable, MalformedFilesAreRefused) {
  const Bytes good = fixture();
  auto with = [&](size_t offset, std::initializer_list<unsigned char> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(offset));
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header cut", Bytes(good.begin(), good.begin() + 60)},
      {"pairs cut by one byte", Bytes(good.begin(), good.end() - 1)},
      {"pairs missing", Bytes(good.begin(), good.begin() + 88)},
      {"a byte too many", [&] { Bytes b = good; b.push_back(0); return b; }()},
      {"pair count beyond 16-bit codes", with(36, {0x01, 0x00, 0x01, 0x00})},
      {"pair count huge", with(36, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"eleven lead-byte ranges", with(44, {11, 0, 0, 0})},
      {"negative range count", with(44, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"range of length 0", with(54, {0})},
      {"range of length 5", with(58, {5})},
  };
  for (const Case& c : cases) {
    write_table("bad.tbl", c.bytes);
    EXPECT_EQ(qe_load_codetable("bad"), nullptr) << c.what;
  }
  write_table("good.tbl", good);
  TablePtr table(qe_load_codetable("good"));
  EXPECT_TRUE(table);
}

// The table search starts from the span in the header; every pair must be
// found for any count with the span the tools write.
TEST_F(CodeTable, SearchFindsEveryPair) {
  for (uint32_t n : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 100u, 255u, 256u, 257u, 511u, 512u, 1000u}) {
    uint32_t span = 2;
    while (span <= n) span *= 2;
    Bytes b(88 + 4 * n, 0);
    b[0] = 1;
    std::memcpy(&b[36], &n, 4);
    std::memcpy(&b[40], &span, 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t local = static_cast<uint16_t>(0x100 + 3 * i), unicode = static_cast<uint16_t>(0xF000 - 5 * i);
      std::memcpy(&b[88 + 4 * i], &local, 2);
      std::memcpy(&b[90 + 4 * i], &unicode, 2);
    }
    write_table("n.tbl", b);
    TablePtr t(qe_load_codetable("n"));
    ASSERT_TRUE(t) << n;
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(qe_local_to_unicode(t.get(), 0x100 + 3 * i), static_cast<int>(0xF000 - 5 * i)) << n << " " << i;
      ASSERT_EQ(qe_unicode_to_local(t.get(), 0xF000 - 5 * i), static_cast<int>(0x100 + 3 * i)) << n << " " << i;
    }
    EXPECT_EQ(qe_local_to_unicode(t.get(), 0x101), 0xFFFF);
    EXPECT_EQ(qe_local_to_unicode(t.get(), 0x100 + 3 * n), 0xFFFF);
  }
}

// A header whose span does not fit its pairs only misses codes.
TEST_F(CodeTable, WrongSpanStaysInsideThePairs) {
  Bytes b = fixture();
  for (uint32_t span : {0u, 1u, 3u, 0x80000000u, 0xFFFFFFFFu}) {
    std::memcpy(&b[40], &span, 4);
    write_table("span.tbl", b);
    TablePtr t(qe_load_codetable("span"));
    ASSERT_TRUE(t);
    for (int code = 0x80; code < 0x10000; code += 7) {
      (void)qe_local_to_unicode(t.get(), code);
      (void)qe_unicode_to_local(t.get(), code);
    }
  }
}

}  // namespace
