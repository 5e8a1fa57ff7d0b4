// The resource-library source and QeLibGen's command line: the exact text,
// entry layout, stored forms, "-make=" times, the mends and bad sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "library/compression/gzip.h"
#include "tests/support/fixtures.h"
#include "tools/QeLibGen/libgen_build.h"
#include "tools/QeLibGen/libgen_source.h"

namespace qe::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

std::string text_of(const std::string& path) {
  const Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

// Runs the command line in a directory of its own; what it printed.
class LibGen : public testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path().string();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(cwd_); }
  int run(const std::vector<std::string>& args) {
    printed.clear();
    return libgen_command_line(args, [this](const std::string& t) { printed += t; });
  }
  void put(const std::string& name, const std::string& text) {
    if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
    write_file(name, text);
  }
  // Sets a file's modification time to the minute `m` minutes from a fixed hour.
  void set_time(const std::string& name, int minutes, int seconds = 0) {
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const auto at = std::chrono::floor<std::chrono::hours>(base) + std::chrono::minutes(minutes) +
                    std::chrono::seconds(seconds);
    fs::last_write_time(name, at);
  }
  TempDir dir_;
  std::string cwd_;
  std::string printed;
};

TEST_F(LibGen, BuildOfOneComponentEqualsTheHandMadeText) {
  put("lib.c", "/* a library */\r\n{\"a.bin\",0,3,3,\r\n\"\\x41\\x42\\x0a\"},\r\n");
  write_file("a.bin", Bytes{0x41, 0x42, 0x0A});
  EXPECT_EQ(run({"-build=lib.c"}), 0);
  EXPECT_EQ(printed, "QeLibGen: add a.bin\n");
  EXPECT_EQ(read_file("lib.c"), read_file(fixture("tools/QeLibGen/fixtures/a_bin_lib.c")));
  const std::string text = text_of("lib.c");
  size_t bare = 0;
  for (size_t i = 0; i < text.size(); ++i) bare += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
  EXPECT_EQ(bare, 0u);
  EXPECT_EQ(text.back(), '\n');
}

// The data lines of the single entry of a source.
std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = text.find("{\"");
  at = text.find("\r\n", at) + 2;
  for (;;) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    lines.push_back(line);
    if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\"},") == 0) break;
    at = end + 2;
  }
  return lines;
}

TEST(LibGenSource, DataLinesHold32BytesEach) {
  struct Case {
    size_t bytes;
    std::vector<size_t> escapes;
  } cases[] = {{1, {1}}, {32, {32}}, {33, {32, 1}}, {64, {32, 32}}, {65, {32, 32, 1}}};
  for (const Case& c : cases) {
    const LibComponent comp = make_component("d.bin", Bytes(c.bytes, 0xAB), false);
    const std::vector<std::string> lines = data_lines(library_source({comp}));
    ASSERT_EQ(lines.size(), c.escapes.size()) << c.bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      EXPECT_EQ(lines[i].size(), 2 + 4 * c.escapes[i] + (last ? 2 : 0)) << c.bytes << " line " << i;
      EXPECT_EQ(lines[i].rfind(last ? "\\xab\"}," : "\\xab\"", std::string::npos) + (last ? 7 : 5), lines[i].size());
    }
  }
  // An empty component is an empty literal; the count stays right.
  const std::string empty = library_source({make_component("e.bin", {}, true)});
  EXPECT_NE(empty.find("#define RSCLIB_INFO_CNT 1\r\n"), std::string::npos);
  EXPECT_NE(empty.find("{\"e.bin\",0,0,0,\r\n\"\"},\r\n"), std::string::npos);
}

TEST(LibGenSource, PartsThatDependOnTheComponents) {
  const std::string none = library_source({});
  EXPECT_NE(none.find("#define RSCLIB_INFO_CNT 0\r\n"), std::string::npos);
  EXPECT_EQ(none.find("_qe_rsclib_infO[] = {"), std::string::npos);
  EXPECT_NE(none.find("void *data\r\n)\r\n{\r\n\treturn 0;\r\n}\r\n"), std::string::npos);
  EXPECT_NE(none.find("long qe_rs_load_from_lib(\r\nchar *name\r\n)\r\n{\r\n\treturn -1;\r\n}"), std::string::npos);
  EXPECT_NE(none.find("long qe_rs_share_from_lib(\r\nchar *name\r\n)\r\n{\r\n\treturn -1;\r\n}"), std::string::npos);
  EXPECT_EQ(none.find("qe_rs_load_from_lib_ext(\r\n"), std::string::npos);

  for (const char* builtin : {"CONFIG/qe.conf", "ICON/QeLogo.ico", "QeCursor1.ico"}) {
    const std::string text = library_source({make_component("a.bin", {1}, false), make_component(builtin, {2}, false)});
    const std::string tail = "\treturn data;\r\n\t}\r\n\treturn 0;\r\n}\r\n\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << builtin;
  }
  const std::string lower = library_source({make_component("QE.CONF", {1}, false)});
  EXPECT_NE(lower.find("qe_rs_load_from_lib_ext(\r\n"), std::string::npos) << "the names are case-sensitive";
}

TEST(LibGenSource, StoredForms) {
  Bytes icon(766);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = uint8_t(i * 7 + 1);
  Bytes zeroed = icon;
  std::fill(zeroed.begin(), zeroed.begin() + 126, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes stored;
  } cases[] = {
      {"x.ico", icon, zeroed},
      {"dir/X.ICO", icon, zeroed},
      {"a.icon.bin", icon, zeroed},  // ".ico" anywhere in the name
      {"x.bin", icon, icon},
      {"y.ico", Bytes(icon.begin(), icon.end() - 1), Bytes(icon.begin(), icon.end() - 1)},
  };
  for (const Case& c : cases) {
    const LibComponent comp = make_component(c.name, c.bytes, false);
    EXPECT_FALSE(comp.compressed) << c.name;
    EXPECT_EQ(comp.size, long(c.bytes.size())) << c.name;
    EXPECT_EQ(comp.stored, c.stored) << c.name;
  }
  const Bytes text(20000, 'z');
  const LibComponent packed = make_component("t.txt", text, true);
  ASSERT_TRUE(packed.compressed);
  EXPECT_LT(packed.stored.size(), text.size());
  EXPECT_EQ(packed.stored[0], 0x1F);
  Bytes back(text.size());
  long status = 0;
  EXPECT_EQ(gzip_decompress(&status, long(packed.stored.size()), packed.stored.data(), long(packed.stored.size()),
                            back.data(), long(back.size())),
            long(text.size()));
  EXPECT_EQ(back, text);
  EXPECT_NE(library_source({packed}).find("{\"t.txt\",1,20000," + std::to_string(packed.stored.size()) + ",\r\n"),
            std::string::npos);
  std::mt19937 rng(1);
  Bytes noise(4000);
  for (auto& b : noise) b = uint8_t(rng());
  const LibComponent plain = make_component("n.bin", noise, true);
  EXPECT_FALSE(plain.compressed);
  EXPECT_EQ(plain.stored, noise);
  // A compressed icon is made of the zeroed bytes.
  const LibComponent icon_packed = make_component("z.ico", Bytes(766, 0x55), true);
  ASSERT_TRUE(icon_packed.compressed);
  Bytes icon_back(766);
  status = 0;
  gzip_decompress(&status, long(icon_packed.stored.size()), icon_packed.stored.data(), long(icon_packed.stored.size()),
                  icon_back.data(), 766);
  EXPECT_EQ(icon_back[125], 0);
  EXPECT_EQ(icon_back[126], 0x55);
}

TEST_F(LibGen, MakeRebuildsOnlyForNewerComponents) {
  put("lib.c", "x{\"c1.txt\"}\r\n{\"c2.txt\"}\r\n");
  put("c1.txt", "one\n");
  put("c2.txt", "two\n");
  set_time("c1.txt", 0);
  set_time("c2.txt", 10);
  set_time("lib.c", 20);
  const Bytes before = read_file("lib.c");
  EXPECT_EQ(run({"-make=lib.c"}), 0);
  EXPECT_EQ(printed, "QeLibGen: no newer files found\n");
  EXPECT_EQ(read_file("lib.c"), before);
  set_time("c2.txt", 20, 40);  // the library's minute, later within it
  set_time("lib.c", 20, 5);
  EXPECT_EQ(run({"-make=lib.c"}), 0);
  EXPECT_EQ(printed, "QeLibGen: add c1.txt\nQeLibGen: add c2.txt\n");
  EXPECT_NE(text_of("lib.c").find("#define RSCLIB_INFO_CNT 2\r\n"), std::string::npos);
}

// A missing component is named before anything is built, whether or not an
// earlier one is newer than the library.
TEST_F(LibGen, MakeNamesMissingComponentsAndFails) {
  put("old.txt", "old\n");
  put("new.txt", "new\n");
  const struct {
    const char* library;
    const char* printed;
  } cases[] = {
      {"x{\"old.txt\"}{\"gone.txt\"}", "QeLibGen: can't find gone.txt\n"},
      {"x{\"new.txt\"}{\"gone.txt\"}", "QeLibGen: can't find gone.txt\n"},
      {"x{\"gone.txt\"}{\"new.txt\"}{\"lost.txt\"}",
       "QeLibGen: can't find gone.txt\nQeLibGen: can't find lost.txt\n"},
  };
  for (const auto& c : cases) {
    put("lib.c", c.library);
    set_time("old.txt", 0);
    set_time("lib.c", 10);
    set_time("new.txt", 20);
    EXPECT_EQ(run({"-make=lib.c"}), 1) << c.library;
    EXPECT_EQ(printed, c.printed) << c.library;
    EXPECT_EQ(text_of("lib.c"), c.library);
  }
}

TEST_F(LibGen, UsageAndArgumentsThatBuildNothing) {
  EXPECT_EQ(run({"-build=x.c", "-?"}), 1);
  EXPECT_EQ(printed.rfind("QeLibGen [options]\nversion:   1.1\ndate:      2000/04/19\n", 0), 0u);
  EXPECT_NE(printed.find("-make=<filename>    update library file if components are newer\n"
                         "-build=<filename>   build library file\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("x.c"));

  put("empty.c", "int nothing;\n");
  EXPECT_EQ(run({"-build=empty.c"}), 1);
  EXPECT_EQ(printed.rfind("QeLibGen: this is no library file\n", 0), 0u);
  EXPECT_EQ(text_of("empty.c"), "int nothing;\n");
  EXPECT_EQ(run({"-build=missing.c", "-make=empty.c"}), 1);
  EXPECT_EQ(printed.rfind("QeLibGen: this is no library file\nQeLibGen: this is no library file\n", 0), 0u);

  // The first argument that builds ends the program.
  put("lib.c", "x{\"a.txt\"}");
  put("a.txt", "a\n");
  EXPECT_EQ(run({"-s", "-build=empty.c", "-build=lib.c", "-build=missing.c"}), 0);
  EXPECT_NE(text_of("lib.c").find("{\"a.txt\",0,2,2,"), std::string::npos);
}

TEST_F(LibGen, FailedBuildsEndWithOneAndWriteNothing) {
  put("lib.c", "x{\"gone.txt\"}");
  EXPECT_EQ(run({"-build=lib.c"}), 1);
  EXPECT_NE(printed.find("can't read gone.txt"), std::string::npos);
  EXPECT_EQ(text_of("lib.c"), "x{\"gone.txt\"}");

  for (const char* bad : {"x{\"a\tb\"}", "x{\"brace{\"}"}) {
    put("bad.c", bad);
    put("brace{", "b\n");
    EXPECT_EQ(run({"-build=bad.c"}), 1) << bad;
    EXPECT_EQ(text_of("bad.c"), bad);
  }

}

TEST_F(LibGen, ReadOnlyLibraryFileEndsWithOne) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  put("ro.c", "x{\"a.txt\"}");
  put("a.txt", "a\n");
  chmod("ro.c", 0444);
  EXPECT_EQ(run({"-build=ro.c"}), 1);
  EXPECT_NE(printed.find("can't create ro.c"), std::string::npos);
}

TEST_F(LibGen, QuotesAndBackslashesInNamesSurviveRebuilds) {
  put("q\"uote.txt", "quote\n");
  put("back/slash.txt", "backslash\n");  // the file calls take '\\' as '/'

  put("lib.c", "x{\"q\\\"uote.txt\"}{\"back\\\\slash.txt\"}");
  ASSERT_EQ(run({"-build=lib.c"}), 0);
  const std::string once = text_of("lib.c");
  EXPECT_NE(once.find("{\"q\\\"uote.txt\","), std::string::npos);
  EXPECT_NE(once.find("{\"back\\\\slash.txt\","), std::string::npos);
  EXPECT_EQ(read_library_names(once), (std::vector<std::string>{"q\"uote.txt", "back\\slash.txt"}));
  ASSERT_EQ(run({"-build=lib.c"}), 0);
  EXPECT_EQ(text_of("lib.c"), once);
}

TEST(LibGenNames, ReaderCases) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"{\"first\"}", {}},  // the search starts at the second character
      {" {\"a\"} {\"b\"}", {"a", "b"}},
      {" {\"..\\RSC\\a.rsc\"", {"..\\RSC\\a.rsc"}},
      {" {\"a\\\\b\\\"c\\nd\"", {"a\\b\"c\\nd"}},
      {" {\"a\"} {\"", {"a"}},  // a {" at the end names nothing
      {" {\"a\"} {\"unterminated", {"a"}},
      {" {\"{\"}", {"{"}},
      {" {\"\"}", {""}},
      {" " + std::string("{\"") + std::string(2000, 'n') + "\"}", {std::string(2000, 'n')}},
      {std::string(" {\"bin\0ary\"}\xff\xfe{\"\x01\"}", 20), {std::string("bin\0ary", 7), "\x01"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_library_names(c.text), c.names) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace qe::test
