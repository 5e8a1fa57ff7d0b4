// Symbol files: images back to back by their own lengths.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures.h"
#include "tests/tools/QeDesign/design_fixtures.h"
#include "tools/QeDesign/design_model.h"
#include "tools/QeDesign/symbol_file.h"

namespace {

using namespace qe::qedesign;

// The built-in vector symbols mixed with 766-byte icons.
SymbolTable mixed_symbols() {
  SymbolTable t;
  const qe_design& b = builtin_design();
  for (int i = 0; i < kSymbols; ++i) {
    if (i % 3 == 0) t[size_t(i)] = qe::test::marked_icon(uint8_t(i));
    else t[size_t(i)].assign(b.symbols[i].data, b.symbols[i].data + b.symbols[i].size);
  }
  return t;
}

TEST(SymbolFile, ThirtySevenImagesRoundTripByteForByte) {
  const SymbolTable t = mixed_symbols();
  const std::vector<uint8_t> bytes = write_symbols(t);
  const std::vector<Image> back = read_symbols(bytes.data(), bytes.size());
  ASSERT_EQ(back.size(), size_t(kSymbols));
  SymbolTable again;
  for (int i = 0; i < kSymbols; ++i) {
    EXPECT_EQ(back[size_t(i)], t[size_t(i)]) << i;
    again[size_t(i)] = back[size_t(i)];
  }
  EXPECT_EQ(write_symbols(again), bytes);
}

TEST(SymbolFile, IconInALargerBufferIsWrittenWithItsRealLength) {
  SymbolTable t;
  t[0] = qe::test::marked_icon(7);
  t[0].resize(QE_DESIGN_ICON_SIZE + 2, 0xEE);
  EXPECT_EQ(write_symbols(t).size(), size_t(QE_DESIGN_ICON_SIZE));
}

// However the file ends, only whole images come back.
TEST(SymbolFile, CutFilesYieldTheCompleteImagesBeforeTheCut) {
  const SymbolTable t = mixed_symbols();
  const std::vector<uint8_t> bytes = write_symbols(t);
  size_t whole = 0, end = 0;
  for (int i = 0; i < kSymbols; ++i) {
    const size_t next = end + t[size_t(i)].size();
    for (size_t cut : {end + 1, next - 1}) {
      const std::vector<Image> back = read_symbols(bytes.data(), cut);
      ASSERT_EQ(back.size(), whole) << i << " cut at " << cut;
    }
    end = next;
    ++whole;
  }
}

TEST(SymbolFile, ImageWithoutLengthIsAnIconWithTheDefaultHeader) {
  std::vector<uint8_t> bytes(QE_DESIGN_ICON_SIZE + 100, 0x33);
  std::memset(bytes.data(), 0, 126);  // no header that gives a length
  const std::vector<Image> back = read_symbols(bytes.data(), bytes.size());
  ASSERT_EQ(back.size(), 1u);  // the 100 bytes behind it are too few for another
  EXPECT_EQ(back[0], qe::test::marked_icon(0x33));
}

TEST(SymbolFile, LyingHeadersStopTheWalk) {
  std::vector<uint8_t> one = qe::test::marked_icon(1);
  std::vector<uint8_t> bytes = one;
  std::vector<uint8_t> liar = qe::test::marked_icon(2);
  liar[14] = 0xFF;  // the entry's data size reaches far beyond the file
  liar[15] = 0xFF;
  liar[16] = 0xFF;
  bytes.insert(bytes.end(), liar.begin(), liar.end());
  const std::vector<Image> back = read_symbols(bytes.data(), bytes.size());
  ASSERT_GE(back.size(), 1u);
  EXPECT_EQ(back[0], one);
  for (const Image& i : back) EXPECT_LE(i.size(), bytes.size());
  EXPECT_TRUE(read_symbols(nullptr, 10).empty());
}

TEST(SymbolFile, ExtraImagesBeyondTheTableAreIgnored) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kSymbols + 3; ++i) {
    const std::vector<uint8_t> icon = qe::test::marked_icon(uint8_t(i));
    bytes.insert(bytes.end(), icon.begin(), icon.end());
  }
  EXPECT_EQ(read_symbols(bytes.data(), bytes.size()).size(), size_t(kSymbols));
}

TEST(SymbolFile, SaveNamesGetTheExtensionWhenLongerThanSix) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"/d/abcdefg", "/d/abcdefg.sym"}, Case{"/d/a.sym", "/d/a.sym"}, Case{"abc", "abc"},
                       Case{"/d/s.SYM", "/d/s.SYM.sym"}})
    EXPECT_EQ(with_sym_suffix(c.in), c.out) << c.in;
}

TEST(SymbolFile, FilesAreWrittenAndReadWhole) {
  qe::test::TempDir dir;
  const std::vector<uint8_t> bytes = write_symbols(mixed_symbols());
  ASSERT_TRUE(write_file_bytes(dir.file("s.sym"), bytes));
  std::vector<uint8_t> back;
  ASSERT_TRUE(read_file_bytes(dir.file("s.sym"), 1 << 20, &back));
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(read_file_bytes(dir.file("s.sym"), 1000, &back));
  EXPECT_EQ(back.size(), 1000u);
  EXPECT_FALSE(write_file_bytes(dir.file("missing/s.sym"), bytes));
  EXPECT_FALSE(read_file_bytes(dir.path(), 1000, &back));  // a directory
}

}  // namespace
