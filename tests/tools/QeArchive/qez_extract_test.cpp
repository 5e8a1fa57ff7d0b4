// Extraction: line-end conversion of text entries (also across pieces),
// overwrite answers, and the file's time.
#include <gtest/gtest.h>

#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

constexpr size_t kPiece = 32 * 1024;

// Every CR LF, lone CR and lone LF as the target.
Bytes with_line_ends(const Bytes& in, const std::string& target) {
  Bytes out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' || in[i] == '\n') {
      out.insert(out.end(), target.begin(), target.end());
      if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// Archives one file and extracts it with the flags; the result and the bytes.
struct OneFile {
  int result = -99;
  Bytes out;
};

OneFile round_trip(const Bytes& content, bool compress, int flags, ArchiveSettings* settings = nullptr) {
  TempDir dir;
  write_file(dir.file("f.txt"), content);
  ArchiveSettings local;
  local.expansion_bound = 0;  // the fillers expand far beyond the default bound
  ArchiveSettings& s = settings ? *settings : local;
  s.no_compress = !compress;
  const archive_rec rec = archive_named(dir.file("a.qez"));
  OneFile r;
  if (write_archive(s, rec, {{"f.txt", dir.file("f.txt")}}) != 1) return r;
  ArchiveOpened a;
  if (!archive_open(s, rec.name, &a)) return r;
  const int file = qe_openA(rec.name.c_str(), QE_FILE_READ);
  r.result = archive_extract_entry(s, file, a.table.entries[0], dir.file("out"), "", flags);
  qe_close(file);
  r.out = read_file(dir.file("out/f.txt"));
  return r;
}

Bytes filler(size_t n, uint8_t c = 'a') { return Bytes(n, c); }

TEST(QezExtract, CrLfTextTurnsIntoLfAndBack) {
  Bytes crlf;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    crlf.insert(crlf.end(), line.begin(), line.end());
  }
  for (bool compress : {false, true}) {
    const OneFile lf = round_trip(crlf, compress, kExtractLineEnds | kExtractToLf);
    EXPECT_EQ(lf.result, kExtractText);
    EXPECT_EQ(lf.out, with_line_ends(crlf, "\n"));
    const OneFile back = round_trip(lf.out, compress, kExtractLineEnds | kExtractToCrLf);
    EXPECT_EQ(back.out, crlf);
    EXPECT_EQ(round_trip(crlf, compress, kExtractToLf).out, crlf) << "no conversion without 0x04";
  }
}

TEST(QezExtract, LineEndsAcrossPieceBoundaries) {
  struct Case {
    const char* label;
    Bytes content;
    const char* target;
    int flag;
  };
  Bytes split = filler(40000);  // a CR LF split between the first two pieces
  split[10] = '\r', split[11] = '\n';
  split[kPiece - 1] = '\r', split[kPiece] = '\n';
  Bytes after_other = filler(40000);  // an LF that begins a piece after a plain byte
  after_other[10] = '\r', after_other[11] = '\n';
  after_other[kPiece] = '\n';
  after_other[kPiece + 40] = '\r', after_other[kPiece + 41] = '\n';
  Bytes lone_cr_end = filler(40000);  // a lone CR ending a piece
  lone_cr_end[10] = '\r';
  lone_cr_end[kPiece - 1] = '\r';
  const Case cases[] = {
      {"split CR LF to LF", split, "\n", kExtractToLf},
      {"split CR LF to CR", split, "\r", kExtractToCr},
      {"LF after a plain piece end to CR", after_other, "\r", kExtractToCr},
      {"LF after a plain piece end to CR LF", after_other, "\r\n", kExtractToCrLf},
      {"lone CR at a piece end to LF", lone_cr_end, "\n", kExtractToLf},
  };
  for (const Case& c : cases)
    for (bool compress : {false, true}) {
      const OneFile r = round_trip(c.content, compress, kExtractLineEnds | c.flag);
      EXPECT_EQ(r.result, kExtractText) << c.label;
      EXPECT_EQ(r.out, with_line_ends(c.content, c.target)) << c.label << (compress ? " compressed" : " plain");
    }
}

TEST(QezExtract, BinaryFilesAreNeverConverted) {
  Bytes binary = text_bytes("a\r\nb\nc\rd");
  binary.push_back(0);
  for (bool compress : {false, true}) {
    const OneFile r = round_trip(binary, compress, kExtractLineEnds | kExtractToLf);
    EXPECT_EQ(r.result, kExtractBinary);
    EXPECT_EQ(r.out, binary);
  }
}

// The answer decides whether a file is written; its kind alone decides its
// line ends (a binary file is never converted, whatever the answer).
TEST(QezExtract, OverwriteAnswersOverBothKinds) {
  Bytes binary = text_bytes("new\r\nbin\r");
  binary.push_back(0);
  const struct Kind {
    const char* label;
    Bytes content;
    Bytes written;  // with line-end conversion to LF
    int result;     // when written without "overwrite all"
  } kinds[] = {{"text", text_bytes("new\r\nline\r"), text_bytes("new\nline\n"), kExtractText},
               {"binary", binary, binary, kExtractBinary}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.label);
    TempDir dir;
    write_file(dir.file("f"), k.content);
    RecordingUi ui;
    ArchiveSettings s;
    s.ui = &ui;
    const archive_rec rec = archive_named(dir.file("a.qez"));
    ASSERT_EQ(write_archive(s, rec, {{"f", dir.file("f")}}), 1);
    ArchiveOpened a;
    ASSERT_TRUE(archive_open(s, rec.name, &a));
    const int file = qe_openA(rec.name.c_str(), QE_FILE_READ);
    std::filesystem::create_directories(dir.file("out"));
    const Bytes old = text_bytes("old\n");
    const struct {
      OverwriteAnswer answer;
      int result;
      bool written;
    } answers[] = {{OverwriteAnswer::skip, kExtractSkipped, false},
                   {OverwriteAnswer::cancel, kExtractCancel, false},
                   {OverwriteAnswer::overwrite_all, kExtractOverwriteAll, true},
                   {OverwriteAnswer::overwrite, k.result, true}};
    const int flags = kExtractAskOverwrite | kExtractLineEnds | kExtractToLf;
    for (const auto& c : answers) {
      write_file(dir.file("out/f"), old);
      ui.overwrite = c.answer;
      EXPECT_EQ(archive_extract_entry(s, file, a.table.entries[0], dir.file("out"), "", flags), c.result)
          << int(c.answer);
      EXPECT_EQ(read_file(dir.file("out/f")), c.written ? k.written : old) << int(c.answer);
    }
    // Without the flag an existing file is replaced unasked.
    write_file(dir.file("out/f"), old);
    ui.overwrite = OverwriteAnswer::cancel;
    EXPECT_EQ(archive_extract_entry(s, file, a.table.entries[0], dir.file("out"), "", flags & ~kExtractAskOverwrite),
              k.result);
    EXPECT_EQ(read_file(dir.file("out/f")), k.written);
    qe_close(file);
  }
}

TEST(QezExtract, CommonPrefixIsRemovedAndTheTimeSet) {
  HandArchive h;
  h.dir("top/sub");
  h.file("f.txt", text_bytes("x\n"), 0x600);
  TempDir dir;
  write_file(dir.file("a.qez"), h.bytes());
  ArchiveSettings s;
  ArchiveOpened a;
  ASSERT_TRUE(archive_open(s, dir.file("a.qez"), &a));
  const int file = qe_openA(dir.file("a.qez").c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) archive_extract_entry(s, file, e, dir.file("out"), "top", 0);
  qe_close(file);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  ASSERT_EQ(qe_getstatA(dir.file("out/sub/f.txt").c_str(), nullptr, nullptr, nullptr, nullptr, &year, &month, &day,
                        &hour, &minute, nullptr),
            0);
  EXPECT_EQ(year << 16 | month << 8 | day, kDate);
  EXPECT_EQ(hour << 8 | minute, kTime);
}

}  // namespace
}  // namespace qe::test
