// Writing archives: round trips of a mixed tree in every header form, the
// exact bytes of an uncompressed archive, text kinds and the password slot.
#include <gtest/gtest.h>

#include <random>

#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/archive_format.h"

namespace qe::test {
namespace {

Bytes repeat_text(const std::string& line, size_t n) {
  Bytes b;
  while (b.size() < n) b.insert(b.end(), line.begin(), line.end());
  return b;
}

class Tree {
 public:
  Tree() {
    const std::string s = dir_.path() + "/src";
    std::filesystem::create_directories(s + "/d/e");
    put("crlf.txt", repeat_text("a line that ends in CR LF\r\n", 3000));
    put("lf.txt", repeat_text("a line that ends in LF\n", 3000));
    put("cr.txt", repeat_text("a line that ends in CR\r", 3000));
    Bytes binary;
    for (int i = 0; i < 20000; ++i) binary.push_back(uint8_t(i % 7 == 0 ? 0 : i % 251));
    put("bin.dat", binary);
    put("empty.txt", {});
    std::mt19937 rng(7);
    Bytes noise(40000);
    for (auto& b : noise) b = uint8_t(rng());
    put("noise.bin", noise);
    put("d/x.txt", text_bytes("inside d\n"));
    put("d/e/deep.txt", repeat_text("deep and long, more than one piece\n", 100000));
  }
  void put(const std::string& name, const Bytes& b) {
    write_file(dir_.path() + "/src/" + name, b);
    files.push_back(name);
  }
  std::vector<Item> items() const {
    const std::string s = dir_.path() + "/src/";
    return {{"crlf.txt", s + "crlf.txt"}, {"lf.txt", s + "lf.txt"},   {"cr.txt", s + "cr.txt"},
            {"bin.dat", s + "bin.dat"},   {"empty.txt", s + "empty.txt"}, {"noise.bin", s + "noise.bin"},
            {"d", ""},                    {"x.txt", s + "d/x.txt"},   {"d/e", ""},
            {"deep.txt", s + "d/e/deep.txt"}};
  }
  std::string source(const std::string& name) const { return dir_.path() + "/src/" + name; }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::vector<std::string> files;

 private:
  TempDir dir_;
};

const archive_entry* find(const ArchiveOpened& a, const std::string& path) {
  for (const auto& e : a.table.entries)
    if (path == e.path) return &e;
  return nullptr;
}

struct FormCase {
  const char* label;
  bool no_compress;
  bool short_header;
  int32_t header_size;
};

class QezRoundTrip : public testing::TestWithParam<FormCase> {};

TEST_P(QezRoundTrip, ReadsBackAndExtractsByteForByte) {
  const FormCase& c = GetParam();
  Tree tree;
  RecordingUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  s.no_compress = c.no_compress;
  s.short_header = c.short_header;
  s.expansion_bound = 0;  // the repeated lines expand far beyond the default bound
  archive_rec rec = archive_named(tree.path("t.qez"));
  ASSERT_EQ(write_archive(s, rec, tree.items()), 10);
  EXPECT_EQ(s.files_added, 8);
  EXPECT_EQ(s.errors, 0);

  ArchiveOpened a;
  ASSERT_TRUE(archive_open(s, rec.name, &a));
  EXPECT_EQ(a.header.header_size, c.header_size);
  ASSERT_EQ(a.table.entries.size(), 10u);
  const Bytes raw = read_file(rec.name);
  for (const std::string& f : tree.files) {
    const archive_entry* e = find(a, f);
    ASSERT_NE(e, nullptr) << f;
    const int32_t size = int32_t(read_file(tree.source(f)).size());
    EXPECT_EQ(e->size, size) << f;
    if (f == "empty.txt") {
      EXPECT_EQ(e->stored_size, 0);
    }
    if (f == "noise.bin" || c.no_compress) {
      EXPECT_EQ(e->stored_size, size) << f;
    }
    if (e->stored_size > 0 && e->stored_size < e->size) {
      EXPECT_EQ(raw[size_t(e->data_offset)], 0x1F) << f;
      EXPECT_EQ(raw[size_t(e->data_offset) + 1], 0x8B) << f;
    }
  }
  EXPECT_LT(find(a, "d/e/deep.txt")->stored_size * 10, find(a, "d/e/deep.txt")->size * (c.no_compress ? 11 : 1));
  EXPECT_EQ(find(a, "crlf.txt")->mode >> kTextKindShift, kTextCrLf);
  EXPECT_EQ(find(a, "cr.txt")->mode >> kTextKindShift, kTextCr);
  EXPECT_EQ(find(a, "lf.txt")->mode >> kTextKindShift, kTextLf);
  EXPECT_EQ(find(a, "bin.dat")->mode >> kTextKindShift, 0);

  const std::string out = tree.path("out");
  const int file = qe_openA(rec.name.c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) {
    const int r = archive_extract_entry(s, file, e, out, "", 0);
    if (!(e.mode & kModeDirectory)) {
      EXPECT_EQ(r, (e.mode >> kTextKindShift) ? kExtractText : kExtractBinary) << e.path;
    }
  }
  qe_close(file);
  for (const std::string& f : tree.files) EXPECT_EQ(read_file(out + "/" + f), read_file(tree.source(f))) << f;
  EXPECT_TRUE(ui.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, QezRoundTrip,
                         testing::Values(FormCase{"compressed", false, false, 64}, FormCase{"plain", true, false, 64},
                                         FormCase{"short", false, true, 16}),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(QezWriter, UncompressedArchiveEqualsHandMadeBytes) {
  TempDir dir;
  write_file(dir.file("a.txt"), std::string("ab\r\n"));
  write_file(dir.file("b.bin"), Bytes{0, 1, 2});
  ArchiveSettings s;
  s.no_compress = true;
  s.clock = fixed_clock;
  archive_rec rec = archive_named(dir.file("f.qez"));
  ASSERT_EQ(write_archive(s, rec, {{"a.txt", dir.file("a.txt")}, {"s", ""}, {"b.bin", dir.file("b.bin")}}), 3);

  Bytes want;
  const int32_t dir_size = (5 + 25) + (1 + 25) + (5 + 25);
  for (uint32_t v : {1u, 3u, 64u, uint32_t(dir_size)}) put32(want, v);
  const std::string stamp = "Varnok Software GmbH            2026/03/04 05:06";
  want.insert(want.end(), stamp.begin(), stamp.end());
  put_record(want, "a.txt", 4, kTextCrLf << kTextKindShift | 0x600, 4);
  put_record(want, "s", 0, kModeDirectory | 0x700, 0, false, 1);
  put_record(want, "b.bin", 3, 0x600, 3);
  for (int b : {int('a'), int('b'), int('\r'), int('\n'), 0, 1, 2}) want.push_back(uint8_t(b));
  EXPECT_EQ(read_file(rec.name), want);
}

TEST(QezWriter, TextKindOfPieces) {
  // In order: the line end last seen carries over to a piece without one.
  struct Case {
    std::string piece;
    int32_t kind;
  } cases[] = {
      {"no line end yet", kTextLf},
      {std::string("nul\0byte\n", 9), 0},
      {"ff\xff\n", 0},
      {"tab\t ff\f eof\x1A\r\n", kTextCrLf},
      {"no line end", kTextCrLf},
      {"cr\rthen lf\n", kTextCr},
      {"no line end", kTextCr},
      {"lf\nthen cr lf\r\n", kTextLf},
      {"bell\x07\n", 0},
  };
  ArchiveSettings s;
  for (const Case& c : cases)
    EXPECT_EQ(archive_text_kind(s, reinterpret_cast<const uint8_t*>(c.piece.data()), c.piece.size()), c.kind)
        << c.piece;
}

uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int j = 0; j < 8; ++j) r |= uint8_t(((b >> j) & 1) << (7 - j));
  return r;
}

TEST(QezPassword, ThirtyTwoCharactersFillTheSlotAndReadBack) {
  TempDir dir;
  write_file(dir.file("a.txt"), std::string("secret data\n"));
  const std::string password = "Pass-word with 32 characters!!ok";
  ASSERT_EQ(password.size(), 32u);
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  archive_rec rec = archive_named(dir.file("p.qez"), password);
  ASSERT_EQ(write_archive(s, rec, {{"a.txt", dir.file("a.txt")}}), 1);
  const Bytes raw = read_file(rec.name);
  ASSERT_GE(raw.size(), 112u);
  uint8_t slot[32] = {};
  for (int i = 0; i < 32; ++i) {
    const uint8_t b = uint8_t(password[size_t(i)]);
    const int r = i % 8;
    slot[qez::kScrambleTable[i]] = r == 0 ? reversed(b) : uint8_t(b << r | b >> (8 - r));
  }
  EXPECT_EQ(Bytes(raw.begin() + 80, raw.begin() + 112), Bytes(slot, slot + 32));
  EXPECT_EQ(raw[8], 112);
  EXPECT_EQ(raw[20], 32);
  EXPECT_EQ(std::string(raw.begin() + 64, raw.begin() + 80).size(), 16u);

  ui.passwords = {"wrong", password};
  ArchiveOpened a;
  ASSERT_TRUE(archive_open(s, rec.name, &a));
  EXPECT_EQ(ui.password_asks, 2);
  EXPECT_TRUE(ui.reported(ArchiveText::wrong_password));
  EXPECT_EQ(a.table.entries.size(), 1u);
}

TEST(QezPassword, ThreeWrongAnswersOrCancelOpenNothing) {
  TempDir dir;
  write_file(dir.file("a.txt"), std::string("x\n"));
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  archive_rec rec = archive_named(dir.file("p.qez"), "short");
  ASSERT_EQ(write_archive(s, rec, {{"a.txt", dir.file("a.txt")}}), 1);
  ui.passwords = {"Short", "shor", "short ", "short"};
  ArchiveOpened a;
  EXPECT_FALSE(archive_open(s, rec.name, &a));
  EXPECT_EQ(ui.password_asks, 3);
  EXPECT_TRUE(a.table.entries.empty());
  ui.passwords.clear();  // the default answer: cancel
  EXPECT_FALSE(archive_open(s, rec.name, &a));
  EXPECT_EQ(ui.password_asks, 4);
}

TEST(QezPassword, LongerThan32IsRefusedAndTheShortFormStoresNone) {
  TempDir dir;
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  archive_rec rec = archive_named(dir.file("p.qez"), std::string(33, 'x'));
  EXPECT_EQ(write_archive(s, rec, {}), -1);
  EXPECT_TRUE(ui.reported(ArchiveText::password_too_long));
  EXPECT_FALSE(std::filesystem::exists(rec.name));

  rec.password = "kept out";
  s.short_header = true;
  ASSERT_EQ(write_archive(s, rec, {}), 0);
  ArchiveOpened a;
  EXPECT_TRUE(archive_open(s, rec.name, &a));
  EXPECT_EQ(ui.password_asks, 0);
  EXPECT_EQ(read_file(rec.name).size(), 16u);
}

TEST(QezWriter, UnreadableSourceIsCountedAndLeavesNoData) {
  TempDir dir;
  write_file(dir.file("b.txt"), std::string("b\n"));
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  archive_rec rec = archive_named(dir.file("u.qez"));
  // A source that vanished after the first pass.
  ASSERT_EQ(write_archive(s, rec, {{"gone.txt", dir.file("gone.txt")}, {"b.txt", dir.file("b.txt")}}), 2);
  EXPECT_EQ(s.errors, 1);
  ArchiveOpened a;
  ASSERT_TRUE(archive_open(s, rec.name, &a));
  const int file = qe_openA(rec.name.c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) archive_extract_entry(s, file, e, dir.file("out"), "", 0);
  qe_close(file);
  EXPECT_EQ(read_file(dir.file("out/b.txt")), text_bytes("b\n"));
}

TEST(QezWriter, ShellModeReportsInTheArchiversForm) {
  TempDir dir;
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  s.shell_mode = true;
  archive_rec rec = archive_named(dir.file("s.qez"));
  write_file(dir.file("a.txt"), std::string("a\n"));
  ASSERT_EQ(write_archive(s, rec, {{"a.txt", dir.file("a.txt")}, {"nope", dir.file("nope")}}), 2);
  EXPECT_NE(ui.printed.find("Copy: \"" + dir.file("a.txt") + "\"\n"), std::string::npos);
  EXPECT_NE(ui.printed.find("Error: can't open \"" + dir.file("nope") + "\",\n     "), std::string::npos);
  // A file under a regular file cannot be made.
  archive_rec bad = archive_named(dir.file("a.txt/x.qez"));
  EXPECT_EQ(write_archive(s, bad, {}), -1);
  EXPECT_NE(ui.printed.find("Error: can't create \"" + bad.name + "\""), std::string::npos);
}

TEST(QezWriter, RelativeNamesFollowAnArchiveOrScriptBasePath) {
  TempDir dir;
  write_file(dir.file("build.qes"), std::string("Archive: x\n"));
  ArchiveSettings s;
  s.base_path = dir.file("build.qes");
  archive_rec rec = archive_named("made.qez");
  ArchiveWriter w;
  w.settings = &s;
  w.archive = &rec;
  std::string path;
  const int file = archive_create(w, nullptr, nullptr, &path);
  ASSERT_GE(file, 0);
  qe_close(file);
  EXPECT_EQ(path, dir.file("made.qez"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("made.qez")));
}

class ProgressUi : public RecordingUi {
 public:
  void progress(int row, const std::string& text) override { shown.push_back(std::to_string(row) + ":" + text); }
  std::vector<std::string> shown;
};

// Stores one file into a fresh archive; the stored size and the mode it got.
struct Stored {
  long stored;
  int32_t mode;
  long size;
};

Stored store_one(ArchiveSettings& s, const archive_rec& rec, const std::string& source, int row = -1) {
  ArchiveWriter w;
  w.settings = &s;
  w.archive = &rec;
  const int file = archive_create(w, nullptr, nullptr, nullptr);
  int32_t size = 0, mode = 0;
  qe_getstatA(source.c_str(), &size, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  mode = 0x600;
  const long stored = archive_store_file(w, source, size, &mode, row);
  qe_close(file);
  return {stored, mode, size};
}

TEST(QezWriter, WhenCompressionIsOff) {
  TempDir dir;
  const Bytes text = repeat_text("compressible text\n", 5000);
  write_file(dir.file("plain.txt"), text);
  std::filesystem::create_directories(dir.file("lib"));
  write_file(dir.file("lib/libqe_csl.so"), text);
  struct Case {
    const char* label;
    const char* source;
    bool no_compress, archive_off, compress_csl, compressed;
  } cases[] = {
      {"default", "plain.txt", false, false, false, true},
      {"-nc", "plain.txt", true, false, false, false},
      {"archive's flag", "plain.txt", false, true, false, false},
      {"client library", "lib/libqe_csl.so", false, false, false, false},
      {"client library with -qe_csl", "lib/libqe_csl.so", false, false, true, true},
  };
  for (const Case& c : cases) {
    ArchiveSettings s;
    s.no_compress = c.no_compress;
    s.compress_csl = c.compress_csl;
    archive_rec rec = archive_named(dir.file("c.qez"));
    if (c.archive_off) rec.flags |= kArchiveCompressOff;
    const Stored r = store_one(s, rec, dir.file(c.source));
    EXPECT_EQ(r.stored < r.size, c.compressed) << c.label;
    EXPECT_EQ(s.files_added, 1) << c.label;
  }
}

// An OS-9 module: sync bytes, its length at 4 and the access word at 16.
Bytes os9_module(uint16_t access, bool big, size_t length = 200) {
  Bytes m(length, 0x20);
  m[0] = 0x4A, m[1] = 0xFC;
  for (int i = 0; i < 4; ++i) m[4 + size_t(i)] = uint8_t(length >> (big ? 24 - 8 * i : 8 * i));
  m[16] = uint8_t(big ? access >> 8 : access), m[17] = uint8_t(big ? access : access >> 8);
  return m;
}

TEST(QezWriter, ModuleAccessAndDebugFilesExtendTheRights) {
  TempDir dir;
  struct Case {
    const char* name;
    Bytes content;
    int32_t rights;
  } cases[] = {
      {"m.mod", os9_module(0x0001 | 0x0004, false), 0x600 | 0x400 | 0x100},
      {"big.mod", os9_module(0x0010 | 0x0100 | 0x0200 | 0x0020, true), 0x600 | 0x040 | 0x004 | 0x002 | 0x020},
      {"all.mod", os9_module(0x0777, false), 0x777},
      {"x.dbg", text_bytes("debug info\n"), 0x711},
      {"X.DBG", text_bytes("debug info\n"), 0x711},
      {"module.dbg", os9_module(0x0002, false), 0x600},
      {"short.mod", os9_module(0x0001, false, 48), 0x600},
      {"plain.bin", os9_module(0x0001, false, 100), 0x600},
  };
  cases[7].content[4] = 99;  // the length word does not match
  for (const Case& c : cases) {
    write_file(dir.file(c.name), c.content);
    ArchiveSettings s;
    const Stored r = store_one(s, archive_named(dir.file("m.qez")), dir.file(c.name));
    EXPECT_EQ(r.mode & kModeRights, c.rights) << c.name;
  }
}

TEST(QezWriter, FailingArchiveWritesAreReportedCountedAndWritingGoesOn) {
  TempDir dir;
  write_file(dir.file("a.txt"), std::string("a\n"));
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  // Every write to the full device fails.
  EXPECT_EQ(write_archive(s, archive_named("/dev/full"), {{"a.txt", dir.file("a.txt")}}), 1);
  EXPECT_GE(s.write_errors, 3);
  EXPECT_TRUE(ui.reported(ArchiveText::write_error));
}

TEST(QezWriter, ProgressOfTheListRow) {
  TempDir dir;
  write_file(dir.file("a.txt"), repeat_text("abc\n", 1000));
  ArchiveSettings s;
  ProgressUi ui;
  s.ui = &ui;
  store_one(s, archive_named(dir.file("p.qez")), dir.file("a.txt"), 7);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"7:100 %"});
  ui.shown.clear();
  store_one(s, archive_named(dir.file("p.qez")), dir.file("a.txt"), -1);
  EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
}  // namespace qe::test
