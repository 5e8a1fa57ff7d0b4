// Extraction cannot fill the disk: entries that expand too much are refused
// before anything is written, and an entry whose writes fail leaves nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/deflate.h"
#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

// A gzip member of `megabytes` MiB of zeros, made of one flushed deflate
// piece repeated (each piece stands alone, so copies decode in a row):
// about 1 kB per MiB, as a compressor makes it.
Bytes zero_bomb(int megabytes) {
  const Bytes mib(1 << 20, 0);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes piece(deflateBound(&z, mib.size()) + 64);
  z.next_in = const_cast<Bytef*>(mib.data());
  z.avail_in = uInt(mib.size());
  z.next_out = piece.data();
  z.avail_out = uInt(piece.size());
  deflate(&z, Z_FULL_FLUSH);
  piece.resize(z.total_out);
  deflateEnd(&z);
  Bytes out = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
  uLong crc = crc32(0, nullptr, 0);
  const uLong crc_mib = crc32(crc, mib.data(), uInt(mib.size()));
  for (int i = 0; i < megabytes; ++i) {
    out.insert(out.end(), piece.begin(), piece.end());
    crc = crc32_combine(crc, crc_mib, z_off_t(mib.size()));
  }
  out.insert(out.end(), {0x03, 0x00});  // the last, empty block
  put32(out, uint32_t(crc));
  put32(out, uint32_t(uint64_t(megabytes) << 20));
  return out;
}

struct Extracted {
  int result = -99;
  RecordingUi ui;
  bool left_anything = true;  // the destination holds an entry of the archive
};

// Extracts every entry of the archive "a.qez" into "out".
void extract_all(ArchiveSettings& s, Extracted* r, const TempDir& dir) {
  s.ui = &r->ui;
  ArchiveOpened a;
  ASSERT_TRUE(archive_open(s, dir.file("a.qez"), &a));
  const int file = qe_openA(dir.file("a.qez").c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) r->result = archive_extract_entry(s, file, e, dir.file("out"), "", 0);
  qe_close(file);
  std::error_code ec;
  r->left_anything = std::filesystem::exists(dir.file("out"), ec) && !std::filesystem::is_empty(dir.file("out"), ec);
}

// The 1 GiB entry of a 1 MB archive is refused by its record, before a byte
// is written; within the bound, with the bound lifted, or up to 64 MiB,
// entries expand.
TEST(QezBounds, ExpansionBeyondTheBoundIsRefusedUnlessAllowed) {
  const Bytes gib = zero_bomb(1024);
  ASSERT_LT(gib.size(), 1100000u);
  const Bytes four = zero_bomb(4);  // about 1000:1
  const Bytes big = zero_bomb(72);
  const Bytes text = text_bytes(std::string(20000, 'x'));
  const Bytes loose = zlib_deflate(text, 1, 31);  // well below 200:1
  const struct Case {
    const char* label;
    const Bytes& stored;
    int64_t size;
    long bound;
    bool extracted;
  } cases[] = {
      {"1 GiB from 1 MB", gib, int64_t(1) << 30, 200, false},
      {"72 MiB from 72 kB", big, 72 << 20, 200, false},
      {"72 MiB from 72 kB with a bound of 2000", big, 72 << 20, 2000, true},
      {"72 MiB from 72 kB, any expansion allowed", big, 72 << 20, 0, true},
      {"4 MiB from 4 kB: small entries expand freely", four, 4 << 20, 200, true},
      {"ordinary text", loose, int64_t(text.size()), 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HandArchive h;
    h.file("bomb.bin", c.stored, 0x600, int32_t(c.size));
    TempDir dir;
    ArchiveSettings s;
    s.expansion_bound = c.bound;
    Extracted r;
    write_file(dir.file("a.qez"), h.bytes());
    extract_all(s, &r, dir);
    if (c.extracted) {
      EXPECT_EQ(r.result, kExtractBinary);
      EXPECT_EQ(int64_t(std::filesystem::file_size(dir.file("out/bomb.bin"))), c.size);
      EXPECT_TRUE(r.ui.reports.empty());
    } else {
      EXPECT_EQ(r.result, kExtractSkipped);
      EXPECT_FALSE(r.left_anything);
      ASSERT_EQ(r.ui.reports.size(), 1u);
      EXPECT_EQ(r.ui.reports[0].first, ArchiveText::expansion_refused);
      EXPECT_EQ(r.ui.reports[0].second, "bomb.bin");
      EXPECT_EQ(s.errors, 1);
    }
  }
}

// An entry whose writes fail part way (a full disk, here a file size limit)
// is stopped and removed, not left cut short as the file; the error names it.
TEST(QezBounds, FailedWritesStopTheEntryAndLeaveNothing) {
  Bytes content(1 << 20);
  uint32_t seed = 1;
  for (uint8_t& b : content) b = uint8_t('a' + ((seed = seed * 1103515245 + 12345) >> 28));  // compresses 2:1
  const struct Case {
    const char* label;
    Bytes stored;
  } cases[] = {{"plain", content}, {"gzip", zlib_deflate(content, 1, 31)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    HandArchive h;
    h.file("big.bin", c.stored, 0x600, int32_t(content.size()));
    write_file(dir.file("a.qez"), h.bytes());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The limit fails writes with EFBIG instead of the signal.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{256 << 10, 256 << 10};
      setrlimit(RLIMIT_FSIZE, &limit);
      ArchiveSettings s;
      Extracted r;
      extract_all(s, &r, dir);
      const bool named = r.ui.reports.size() == 1 && r.ui.reports[0].first == ArchiveText::write_error &&
                         r.ui.reports[0].second == dir.file("out/big.bin");
      _exit((r.result == kExtractSkipped ? 0 : 1) | (r.left_anything ? 2 : 0) | (named ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int bits = WEXITSTATUS(status);
    EXPECT_FALSE(bits & 1) << "not reported as skipped";
    EXPECT_FALSE(bits & 2) << "a cut-short file is left";
    EXPECT_FALSE(bits & 4) << "not one write error naming the entry";
  }
}

}  // namespace
}  // namespace qe::test
