// Reading archives from outside: the other byte order, OS-9 modules, the LZW
// data of older writers, naming, entries that point outside the destination,
// and damaged files.
#include <gtest/gtest.h>

#include <functional>

#include "library/compression/gzip.h"
#include "tests/support/lzw_writer.h"
#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

const Bytes kHello = text_bytes("hello from a hand-made archive\n");
const Bytes kOther = text_bytes("second\n");

HandArchive sample(bool big) {
  HandArchive h;
  h.big = big;
  h.file("hello.txt", kHello, kTextLf << kTextKindShift | 0x600);
  h.dir("a/b");
  h.file("other.txt", kOther);
  return h;
}

// Opens the archive bytes and extracts every entry; the extracted files by path.
struct Extracted {
  bool opened = false;
  std::vector<std::string> paths;
  std::map<std::string, Bytes> files;
};

Extracted extract_all(const Bytes& archive, ArchiveSettings& s, const TempDir& dir, int flags = 0,
                      const std::string& into = "out") {
  Extracted r;
  const std::string path = dir.file("x.qez");
  write_file(path, archive);
  ArchiveOpened a;
  r.opened = archive_open(s, path, &a);
  if (!r.opened) return r;
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) {
    r.paths.push_back(e.path);
    archive_extract_entry(s, file, e, dir.file(into), "", flags);
  }
  qe_close(file);
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir.file(into)))
    if (f.is_regular_file())
      r.files[std::filesystem::relative(f.path(), dir.file(into)).string()] = read_file(f.path().string());
  return r;
}

TEST(QezReader, BigEndianTwinReadsLikeTheOriginal) {
  TempDir d1, d2;
  ArchiveSettings s;
  const Bytes little = sample(false).bytes(), big = sample(true).bytes();
  ASSERT_EQ(big[3], 1);
  const Extracted a = extract_all(little, s, d1), b = extract_all(big, s, d2);
  ASSERT_TRUE(a.opened && b.opened);
  EXPECT_EQ(a.paths, b.paths);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.files.at("hello.txt"), kHello);
  EXPECT_EQ(a.files.at("a/b/other.txt"), kOther);
}

TEST(QezReader, DirectoryEntryPlacesItsFilesOrNotWithoutPaths) {
  TempDir d1, d2;
  ArchiveSettings s;
  const Extracted with = extract_all(sample(false).bytes(), s, d1);
  EXPECT_EQ(with.paths, (std::vector<std::string>{"a/b", "a/b/other.txt", "hello.txt"}));
  EXPECT_EQ(with.files.count("a/b/other.txt"), 1u);
  const Extracted flat = extract_all(sample(false).bytes(), s, d2, kExtractNoPaths);
  EXPECT_EQ(flat.files.size(), 2u);
  EXPECT_EQ(flat.files.at("other.txt"), kOther);
}

// An OS-9 module around the archive: sync bytes, size word at 4 and the data
// offset at 48 (os9) or 36 (os9000), in either byte order.
Bytes module_around(const Bytes& archive, bool os9, bool big) {
  const size_t header = 64;
  Bytes m(header, 0);
  if (os9) m[0] = 0x4A, m[1] = 0xFC;
  auto word = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
  };
  word(4, uint32_t(header + archive.size()));
  word(os9 ? 48 : 36, uint32_t(header));
  m.insert(m.end(), archive.begin(), archive.end());
  return m;
}

TEST(QezReader, ArchiveInsideOs9ModulesReadsLikeThePlainOne) {
  ArchiveSettings s;
  TempDir plain_dir;
  const Extracted plain = extract_all(sample(false).bytes(), s, plain_dir);
  struct Case {
    const char* label;
    bool os9, big;
  } cases[] = {{"os9", true, false}, {"os9000", false, false}, {"swapped os9", true, true}, {"swapped os9000", false, true}};
  for (const Case& c : cases) {
    TempDir dir;
    const Extracted m = extract_all(module_around(sample(false).bytes(), c.os9, c.big), s, dir);
    ASSERT_TRUE(m.opened) << c.label;
    EXPECT_EQ(m.paths, plain.paths) << c.label;
    EXPECT_EQ(m.files, plain.files) << c.label;
  }
}

TEST(QezReader, OldLzwEntryExtractsToItsSource) {
  Bytes source;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "old writer line " + std::to_string(i % 17) + "\n";
    source.insert(source.end(), line.begin(), line.end());
  }
  const Bytes stream = LzwWriter().encode(source);
  ASSERT_LT(stream.size(), source.size());
  HandArchive h;
  h.file("old.txt", stream, 0x600, int32_t(source.size()));
  TempDir dir;
  ArchiveSettings s;
  const Extracted r = extract_all(h.bytes(), s, dir);
  EXPECT_EQ(r.files.at("old.txt"), source);
}

TEST(QezReader, EntriesLeadingOutsideAreRefusedTheOthersExtracted) {
  HandArchive h;
  h.file("../x", kOther);
  h.file("/etc/qez_x", kOther);
  h.file("a/../../x", kOther);
  h.file("a\\..\\..\\x", kOther);
  h.file("ok.txt", kHello);
  h.dir("..");
  h.file("up.txt", kOther);
  h.dir("link");
  h.file("through.txt", kOther);
  TempDir dir;
  std::filesystem::create_directories(dir.file("elsewhere"));
  std::filesystem::create_directories(dir.file("out"));
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("out/link"));
  RecordingUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  const Extracted r = extract_all(h.bytes(), s, dir);
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files.at("ok.txt"), kHello);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("up.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/through.txt")));
  EXPECT_FALSE(std::filesystem::exists("/etc/qez_x"));
  int refused = 0;
  for (const auto& rep : ui.reports) refused += rep.first == ArchiveText::entry_outside;
  // Four files, the ".." directory and its file, the link and the file under it.
  EXPECT_EQ(refused, 8);
  EXPECT_EQ(s.errors, 8);
}

TEST(QezReader, FileNeverStoredIsExtractedEmptyAndReported) {
  HandArchive h;
  put_record(h.directory, "lost.txt", 100, 0x600, 0);
  ++h.count;
  TempDir dir;
  RecordingUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  const Extracted r = extract_all(h.bytes(), s, dir);
  EXPECT_EQ(r.files.at("lost.txt"), Bytes{});
  EXPECT_TRUE(ui.reported(ArchiveText::entry_not_stored));
  EXPECT_EQ(s.errors, 1);
}

Bytes gzip_member(const Bytes& data) {
  Bytes out(data.size() + 1024);
  long status = 0;
  const long n = gzip_compress(&status, long(data.size()), data.data(), long(data.size()), out.data(), long(out.size()));
  out.resize(size_t(n));
  return out;
}

TEST(QezReader, BadArchivesAreReportedWithoutCrash) {
  Bytes text;
  for (int i = 0; i < 2000; ++i) text.push_back(uint8_t('a' + i % 5));
  HandArchive good;
  good.file("g.txt", gzip_member(text), 0x600, int32_t(text.size()));
  const Bytes valid = good.bytes();
  auto with = [&](std::function<void(Bytes&)> change) {
    Bytes b = valid;
    change(b);
    return b;
  };
  auto set32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  const size_t dir_end = 16 + 6 + 24;
  struct Case {
    const char* label;
    Bytes bytes;
    bool opens;
  } cases[] = {
      {"empty file", {}, false},
      {"truncated header", Bytes(valid.begin(), valid.begin() + 10), false},
      {"header size 40", with([&](Bytes& b) { set32(b, 8, 40); }), false},
      {"header size beyond the file", with([&](Bytes& b) { set32(b, 8, 1u << 30); }), false},
      {"directory beyond the file", with([&](Bytes& b) { set32(b, 12, uint32_t(b.size())); }), false},
      {"negative directory size", with([&](Bytes& b) { set32(b, 12, 0x80000000u); }), false},
      {"huge count", with([&](Bytes& b) { set32(b, 4, 0x7fffffff); }), false},
      {"count -1 of an unfinished archive", with([&](Bytes& b) { set32(b, 4, 0xffffffffu); }), false},
      {"version 2", with([&](Bytes& b) { set32(b, 0, 2); }), false},
      {"name without NUL", with([&](Bytes& b) { b[16 + 5] = 'x'; }), false},
      {"stored size past the end", with([&](Bytes& b) { set32(b, dir_end - 4, 1u << 20); }), false},
      {"negative stored size", with([&](Bytes& b) { set32(b, dir_end - 4, 0xfffffff0u); }), false},
      {"damaged gzip data", with([&](Bytes& b) { b[dir_end + 20] ^= 0x55; b[dir_end + 30] ^= 0x55; }), true},
      {"gzip data cut short", with([&](Bytes& b) { b.resize(b.size() - 12); set32(b, dir_end - 4, uint32_t(b.size() - dir_end)); }), true},
      {"more data than its size", with([&](Bytes& b) { set32(b, dir_end - 24, 100); }), true},
      {"module offset past the end", module_around(valid, true, false), true},
  };
  // The module case with its offset moved past the end.
  set32(cases[15].bytes, 48, 1u << 20);
  cases[15].opens = false;
  for (const Case& c : cases) {
    TempDir dir;
    RecordingUi ui;
    ArchiveSettings s;
    s.ui = &ui;
    const Extracted r = extract_all(c.bytes, s, dir);
    EXPECT_EQ(r.opened, c.opens) << c.label;
    EXPECT_FALSE(ui.reports.empty()) << c.label;
    if (c.opens) {
      EXPECT_TRUE(ui.reported(ArchiveText::data_damaged)) << c.label;
      EXPECT_TRUE(r.files.empty()) << c.label;
    }
  }
  TempDir dir;
  ArchiveSettings s;
  EXPECT_EQ(extract_all(valid, s, dir).files.at("g.txt"), text);
}

TEST(QezReader, MissingArchiveIsReported) {
  TempDir dir;
  RecordingUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  ArchiveOpened a;
  EXPECT_FALSE(archive_open(s, dir.file("none.qez"), &a));
  EXPECT_TRUE(ui.reported(ArchiveText::cant_open));
  s.shell_mode = true;
  EXPECT_FALSE(archive_open(s, dir.file("none.qez"), &a));
  EXPECT_EQ(ui.printed.rfind("Error: can't open \"" + dir.file("none.qez") + "\",\n     ", 0), 0u);
}

TEST(QezReader, DisplayOrder) {
  ArchiveTable t;
  auto entry = [&](const char* path, const char* dest = nullptr) {
    archive_entry e{};
    e.path = t.keep(path);
    e.dest_name = dest;
    t.entries.push_back(e);
  };
  entry("b/x");
  entry("B");
  entry("a-c");
  entry("");
  entry("a/z");
  entry("a");
  entry("a/z", "2");
  entry("a/z", "1");
  archive_sort(t.entries);
  std::vector<std::string> got;
  for (const auto& e : t.entries) got.push_back(std::string(e.path) + (e.dest_name ? e.dest_name : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"", "a", "a-c", "a/z", "a/z1", "a/z2", "B", "b/x"}));
}

}  // namespace
}  // namespace qe::test
