// The API book's text file reader: encodings, line ends, quote bytes, control
// characters, parts of a file, line positions; a file is never rewritten.
#include "tools/QeManual/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using qe::manual::Text;
using qe::manual::TextLines;

std::string utf16le(const std::u16string& s, bool mark = true) {
  std::string b = mark ? std::string("\xFF\xFE") : std::string();
  for (char16_t c : s) b += char(c & 0xFF), b += char(c >> 8);
  return b;
}
std::string utf16be(const std::u16string& s) {
  std::string b("\xFE\xFF");
  for (char16_t c : s) b += char(c >> 8), b += char(c & 0xFF);
  return b;
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  int64_t first, count;
  std::vector<Text> lines;
  std::vector<int64_t> positions;
};

class TextReader : public ::testing::TestWithParam<ReaderCase> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(TextReader, GivesTheLinesAndTheirPositions) {
  const ReaderCase& c = GetParam();
  const std::string path = dir_.file("Sarvint9.hlp");
  ASSERT_TRUE(qe::test::write_file(path, c.bytes));
  TextLines got;
  ASSERT_TRUE(qe::manual::read_text_lines(path, c.first, c.count, &got));
  EXPECT_EQ(got.lines, c.lines);
  EXPECT_EQ(got.positions, c.positions);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextReader,
    ::testing::Values(
        ReaderCase{"Utf16Le", utf16le(u"ab\r\nc\u00e9\n"), 0, -1, {u"ab", u"c\u00e9"}, {0, 3}},
        ReaderCase{"Utf16Be", utf16be(u"ab\rcd"), 0, -1, {u"ab", u"cd"}, {0, 3}},
        ReaderCase{"Utf8", "\xEF\xBB\xBFx\xC3\xA9y\nz\n", 0, -1, {u"x\u00e9y", u"z"}, {0, 7}},
        // The library's single-byte conversion; 0x84 and 0x93 are the double quote.
        ReaderCase{"EightBit", "\x80 \x84q\x93\n", 0, -1, {u"\u0080 \"q\""}, {0}},
        ReaderCase{"LineEnds", "a\rb\nc\r\nd\n\re", 0, -1, {u"a", u"b", u"c", u"d", u"", u"e"}, {0, 1, 3, 5, 8, 9}},
        ReaderCase{"EmptyLinesKept", "\n\nx", 0, -1, {u"", u"", u"x"}, {0, 0, 1}},
        ReaderCase{"TabKept", "\tq\n", 0, -1, {u"\tq"}, {0}},
        // A control character ends a line that holds characters, and the text on an empty line.
        ReaderCase{"ControlEndsLine", "ab\x01" "cd\n\x02zz\n", 0, -1, {u"ab", u"cd"}, {0, 2}},
        ReaderCase{"ControlEndsFile", "ab\n\x1A" "garbage\n", 0, -1, {u"ab"}, {0}},
        ReaderCase{"NulEndsFile", std::string("ab\n\0zz", 6), 0, -1, {u"ab"}, {0}},
        // From the line end at 3, four characters: the part starts with the empty line of that line end.
        ReaderCase{"Part", "one\ntwo\nthree\n", 3, 4, {u"", u"two"}, {3, 3}},
        ReaderCase{"PartToTheEnd", "one\ntwo\nthree", 7, -1, {u"", u"three"}, {7, 7}},
        ReaderCase{"PartOutsideReadsWhole", "one\ntwo", 99, 2, {u"one", u"two"}, {0, 3}},
        ReaderCase{"PartUtf16", utf16le(u"ab\ncd\n"), 3, 3, {u"", u"cd"}, {3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextReaderFile, MissingFileFails) {
  TextLines got;
  EXPECT_FALSE(qe::manual::read_text_lines("/nonexistent/dir/Sarvint9.con", &got));
}

// A CR LF file of a read-only installation is read and left as it was.
TEST(TextReaderFile, ReadOnlyCrLfFileIsLeftByteForByte) {
  qe::test::TempDir dir;
  mkdir(dir.file("ro").c_str(), 0700);
  const std::string path = dir.file("ro/Sarvint9.hlp");
  const std::string bytes = "qe_a()    x\r\nline\r\nqe_b()    y\r\n";
  ASSERT_TRUE(qe::test::write_file(path, bytes));
  chmod(path.c_str(), 0400);
  chmod(dir.file("ro").c_str(), 0500);
  TextLines got;
  ASSERT_TRUE(qe::manual::read_text_lines(path, &got));
  EXPECT_EQ(got.lines, (std::vector<Text>{u"qe_a()    x", u"line", u"qe_b()    y"}));
  EXPECT_EQ(got.positions, (std::vector<int64_t>{0, 11, 17}));
  const std::vector<unsigned char> after = qe::test::read_file(path);
  EXPECT_EQ(std::string(after.begin(), after.end()), bytes);
  chmod(dir.file("ro").c_str(), 0700);
}

// The reader takes 65000 characters at a time: a UTF-8 sequence that the
// boundary cuts arrives whole, and the positions go on counting bytes.
TEST(TextReaderFile, Utf8SequenceAcrossAChunkArrivesWhole) {
  qe::test::TempDir dir;
  const std::string path = dir.file("big.hlp");
  std::string bytes = "\xEF\xBB\xBF";
  bytes += std::string(64995, 'a');
  bytes += "\xE2\x82\xAC\xE2\x82\xAC\nend\n";  // the first euro sign spans bytes 64998 .. 65000
  ASSERT_TRUE(qe::test::write_file(path, bytes));
  TextLines got;
  ASSERT_TRUE(qe::manual::read_text_lines(path, &got));
  ASSERT_EQ(got.lines.size(), 2u);
  EXPECT_EQ(got.lines[0], Text(64995, u'a') + u"\u20ac\u20ac");
  EXPECT_EQ(got.lines[1], u"end");
  EXPECT_EQ(got.positions[1], int64_t(bytes.size() - 5));
}

// Long lines of a damaged file are read whole without trouble.
TEST(TextReaderFile, LongLinesOfManyChunks) {
  qe::test::TempDir dir;
  const std::string path = dir.file("long.hlp");
  ASSERT_TRUE(qe::test::write_file(path, utf16le(Text(150000, u'x') + u"\n" + Text(20000, u'y'))));
  TextLines got;
  ASSERT_TRUE(qe::manual::read_text_lines(path, &got));
  ASSERT_EQ(got.lines.size(), 2u);
  EXPECT_EQ(got.lines[0].size(), 150000u);
  EXPECT_EQ(got.lines[1].size(), 20000u);
}

}  // namespace
