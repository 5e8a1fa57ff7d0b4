// Encodings of the companion text files: detection, the rewrite after a save
// in each kind of target encoding, malformed files, and the offered list.
#include "editors/resed/text_encodings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/text/text.h"
#include "tests/support/fixtures.h"

namespace {

using qe::resed::text_file_encoding;
using qe::resed::text_file_reencode;

std::string pad_line(const std::string& start) {
  std::string line = start;
  line.append(78 - line.size(), ' ');
  return line + "*/\n";
}

const std::string kBoxEdge = "/" + std::string(78, '*') + "/\n";

// The header box as the server writes it; its closing line starts at 324.
std::u16string server_box() {
  std::string box = kBoxEdge + pad_line("/*    Filename:    test.txt") + pad_line("/*    Date:        18.12.2026") +
                    pad_line("/*    Rsc-format:  3");
  return std::u16string(box.begin(), box.end());
}

std::u16string closing_and_texts(const std::u16string& texts) {
  return std::u16string(kBoxEdge.begin(), kBoxEdge.end()) + texts;
}

std::string utf16_file(const std::u16string& text, bool big_endian = false) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// An installation holding the library's double-byte test table as "big5".
class TextEncodings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("SARVINT9")) saved_ = old, had_ = true;
    setenv("SARVINT9", dir_.path().c_str(), 1);
    std::filesystem::create_directories(dir_.file("Codetables"));
    std::filesystem::copy_file(qe::test::fixture("library/fixtures/dbcs.tbl"), dir_.file("Codetables/big5.tbl"));
    qe_set_encoding(nullptr, 0);
  }
  void TearDown() override {
    qe_set_encoding(nullptr, 0);
    had_ ? setenv("SARVINT9", saved_.c_str(), 1) : unsetenv("SARVINT9");
  }
  std::string put(const std::string& name, const std::string& bytes) const {
    EXPECT_TRUE(qe::test::write_file(dir_.file(name), bytes));
    return dir_.file(name);
  }
  std::string contents(const std::string& name) const {
    const std::vector<unsigned char> b = qe::test::read_file(dir_.file(name));
    return std::string(b.begin(), b.end());
  }

  qe::test::TempDir dir_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(TextEncodings, DetectionByMarkOrEncodingLine) {
  const std::string box = ascii(server_box());
  const std::string koi_line = pad_line("/*    Encoding:    koi8r");
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"utf-8 mark wins over its line", "\xEF\xBB\xBF" + box + koi_line, "utf-8"},
      {"8-bit header naming koi8r", box + koi_line + kBoxEdge, "koi8r"},
      {"8-bit without a line", box + kBoxEdge, "ascii"},
      {"big-endian mark", "\xFE\xFF\x00/", "unicode"},
      {"little-endian mark", "\xFF\xFE/\x00", "unicode"},
      {"empty file", "", "ascii"},
      {"line with nothing after it", box + "/*    Encoding:", "ascii"},
      {"text glued to the colon is skipped", "/* Encoding:xx   cp1251 */", "cp1251"},
      {"tab separated", "Encoding:\t\tshiftjis\t*/", "shiftjis"},
      {"word cut at 28", "Encoding: " + std::string(40, 'k'), std::string(28, 'k')},
      {"line past the first 1,999 bytes", std::string(1999, ' ') + koi_line, "ascii"},
  };
  for (const Case& c : cases) {
    put("probe.txt", c.bytes);
    EXPECT_EQ(text_file_encoding(dir_.file("probe"), "txt"), c.expected) << c.what;
  }
}

TEST_F(TextEncodings, DetectionNamesTheCompanionFile) {
  put("res.hin", "\xEF\xBB\xBF");
  EXPECT_EQ(text_file_encoding(dir_.file("res.rsc"), "hin"), "utf-8");
  EXPECT_EQ(text_file_encoding(dir_.file("res.RSC"), "hin"), "utf-8");
  EXPECT_EQ(text_file_encoding(dir_.file("res.rsc"), "txt"), "");
  EXPECT_EQ(text_file_encoding(dir_.file("missing"), "txt"), "");
}

// Each target encoding over a server-written UTF-16 file: the bytes written
// (header, encoding line before the closing box line, texts) and the
// encoding the next save finds.
TEST_F(TextEncodings, RewriteAfterSave) {
  const std::u16string chinese = u"1 \"\u4E00\u4E2D\"\n";
  const std::u16string latin = u"1 \"Gr\u00FC\u00DFe\"\n";
  const std::u16string euro = u"1 \"5 \u20AC\"\n";
  const std::string head = ascii(server_box());
  struct Case {
    const char* encoding;
    std::u16string texts;
    int result;
    std::string expected;  // empty: the file stays as it was
    const char* detected;
  };
  const Case cases[] = {
      {"utf-8", chinese, 1,
       "\xEF\xBB\xBF" + head + pad_line("/*    Encoding:    utf-8") + kBoxEdge + "1 \"\xE4\xB8\x80\xE4\xB8\xAD\"\n", "utf-8"},
      {"utf-8", u"1 \"\u4E2D \u20AC\"\n", 1,
       "\xEF\xBB\xBF" + head + pad_line("/*    Encoding:    utf-8") + kBoxEdge + "1 \"\xE4\xB8\xAD \xE2\x82\xAC\"\n",
       "utf-8"},
      {"big5", chinese, 1, head + pad_line("/*    Encoding:    big5") + kBoxEdge + "1 \"\x88\x41\x88\xF8\"\n", "big5"},
      {"unicode", latin, 1, head + kBoxEdge + "1 \"Gr\xFC\xDF" "e\"\n", "ascii"},
      {"", latin, 1, head + kBoxEdge + "1 \"Gr\xFC\xDF" "e\"\n", "ascii"},
      {"", euro, 1, head + kBoxEdge + "1 \"5 \x80\"\n", "ascii"},
      {"ascii", chinese, 0, "", "unicode"},
      {"koi8r", chinese, 0, "", "unicode"},  // no such table here
  };
  for (const Case& c : cases) {
    const std::string original = utf16_file(server_box() + closing_and_texts(c.texts));
    put("res.txt", original);
    EXPECT_EQ(text_file_reencode(dir_.file("res.rsc"), "txt", c.encoding), c.result) << c.encoding;
    EXPECT_EQ(contents("res.txt"), c.expected.empty() ? original : c.expected) << c.encoding;
    EXPECT_EQ(text_file_encoding(dir_.file("res"), "txt"), c.detected) << c.encoding;
    EXPECT_EQ(qe_set_utf8(-1), 0) << "encoding left active after " << c.encoding;
  }
}

TEST_F(TextEncodings, BigEndianFileConvertsLikeItsTwin) {
  const std::u16string text = server_box() + closing_and_texts(u"1 \"\u4E2D\"\n");
  put("le.txt", utf16_file(text));
  put("be.txt", utf16_file(text, true));
  ASSERT_EQ(text_file_reencode(dir_.file("le"), "txt", "utf-8"), 1);
  ASSERT_EQ(text_file_reencode(dir_.file("be"), "txt", "utf-8"), 1);
  EXPECT_EQ(contents("be.txt"), contents("le.txt"));
}

// Files the rewrite cannot place its line in, or that are not UTF-16 text:
// a clear result and the old bytes unchanged.
TEST_F(TextEncodings, MalformedFilesStayWhole) {
  const std::u16string short_box = u"/*****/\n1 \"\u4E2D\"\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
    int result;
  };
  const Case cases[] = {
      {"no header box", utf16_file(std::u16string(300, u'x') + u"\u4E2D"), "utf-8", -1},
      {"shorter than 200 characters", utf16_file(short_box), "utf-8", -1},
      {"odd length after the mark", utf16_file(server_box() + closing_and_texts(u"\u4E2D")) + "x", "utf-8", -1},
      {"only a mark", "\xFF\xFE", "utf-8", -1},
      {"8-bit text", ascii(server_box()) + kBoxEdge, "utf-8", 0},
      {"8-bit form would read as a mark", utf16_file(u"\u00FF\u00FEx"), "", 0},
      {"8-bit form would read as utf-8", utf16_file(u"\u00EF\u00BB\u00BFx"), "unicode", 0},
      {"asterisks without a slash only", utf16_file(std::u16string(250, u' ') + u"x*****\n\u4E2D"), "big5", -1},
  };
  for (const Case& c : cases) {
    put("bad.txt", c.bytes);
    EXPECT_EQ(text_file_reencode(dir_.file("bad"), "txt", c.encoding), c.result) << c.what;
    EXPECT_EQ(contents("bad.txt"), c.bytes) << c.what;
  }
  EXPECT_EQ(text_file_reencode(dir_.file("missing"), "txt", "utf-8"), -1);
}

TEST_F(TextEncodings, FailedWriteKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  std::filesystem::create_directories(dir_.file("ro"));
  const std::string original = utf16_file(server_box() + closing_and_texts(u"1 \"\u4E2D\"\n"));
  put("ro/res.txt", original);
  std::filesystem::permissions(dir_.file("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(text_file_reencode(dir_.file("ro/res"), "txt", "utf-8"), -1);
  std::filesystem::permissions(dir_.file("ro"), std::filesystem::perms::owner_all);
  EXPECT_EQ(contents("ro/res.txt"), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("ro")), {}), 1) << "a temporary file was left";
}

TEST_F(TextEncodings, ListStartsWithTheFixedEntriesAndSortsTheCodePages) {
  for (const char* name : {"koi8r", "unknown"}) {
    const qe::resed::encoding_list list = qe::resed::encoding_list_build(name);
    ASSERT_EQ(list.lines.size(), 18u);
    EXPECT_EQ(qe::resed::encoding_table_name(0), "ascii");
    EXPECT_EQ(qe::resed::encoding_table_name(1), "unicode");
    EXPECT_EQ(qe::resed::encoding_table_name(2), "utf-8");
    EXPECT_EQ(list.lines[0], u"\x10 Off");
    EXPECT_TRUE(std::is_sorted(list.lines.begin() + 3, list.lines.end())) << name;
    // An index into the list is an index into the table.
    EXPECT_EQ(qe::resed::encoding_table_name(list.preselect), std::string(name) == "koi8r" ? "koi8r" : "ascii");
  }
  EXPECT_EQ(qe::resed::encoding_table_name(18), "");
  EXPECT_EQ(qe::resed::encoding_table_name(-1), "");
}

}  // namespace
