// The settings file: its bytes, reading back, parts that keep the rest, and
// damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/QeWrite/settings_file.h"

namespace qe::write {
namespace {

// The text as the file holds it: the mark, then UTF-16 little-endian.
std::string utf16_file(std::u16string_view text) {
  std::string out = "\xff\xfe";
  for (char16_t c : text) {
    out += char(c & 0xff);
    out += char(c >> 8);
  }
  return out;
}

const char16_t kFixture[] =
    u"GREPEXPRESSION:a%b\n"
    u"REPLACEOLD:\n"
    u"REPLACENEW:\n"
    u"CASESENSITIVE:1\n"
    u"FONTHEIGHT:16\n"
    u"FONTTYPE:0\n"
    u"BACKGND:12\n"
    u"COMMENT_COLOR:2\n"
    u"CONSTANT_VALUE_COLOR:13\n"
    u"RESERVED_WORD_COLOR:12\n"
    u"PREPROCESSOR_COLOR:9\n"
    u"STRING_COLOR:1\n"
    u"COMMENT_TYPE:0\n"
    u"CONSTANT_VALUE_TYPE:0\n"
    u"RESERVED_WORD_TYPE:0\n"
    u"PREPROCESSOR_TYPE:0\n"
    u"STRING_TYPE:0\n"
    u"EMULATION:CLASSIC\n"
    u"INSERT:1\n"
    u"INDENTLINES:1\n"
    u"TABHANDLING:4\n"
    u"ENCODING:\n";

EditorSettings fixture_state() {
  EditorSettings s;
  s.search = u"a%b";
  s.case_sensitive = 1;
  s.font_height = 16;
  s.background = 12;
  s.classic = true;
  s.tab_handling = 4;
  return s;
}

struct SettingsFile : ::testing::Test {
  std::string dir, path;
  void SetUp() override {
    char tmpl[] = "/tmp/qewrite_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/QeWrite.mem";
  }
  void TearDown() override {
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  std::string file() const {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void put(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST_F(SettingsFile, WrittenByteForByteAndReadBack) {
  EditorSettings s = fixture_state();
  ASSERT_TRUE(write_settings_file(path, s, kPartAll));
  EXPECT_EQ(file(), utf16_file(kFixture));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EditorSettings back;
  ASSERT_TRUE(read_settings_file(path, back));
  EXPECT_EQ(settings_bytes(back), utf16_file(kFixture));
  EXPECT_EQ(back.font_colour, -1);
}

TEST_F(SettingsFile, ColoursLinesOnlyWhenSet) {
  EditorSettings s;
  s.font_colour = 3;
  const std::string bytes = settings_bytes(s);
  EXPECT_NE(bytes.find(utf16_file(u"FONTCOLOR:3\n").substr(2)), std::string::npos);
  EXPECT_EQ(bytes.find(utf16_file(u"BACKGND").substr(2)), std::string::npos);
  EXPECT_EQ(bytes.find(utf16_file(u"EMULATION").substr(2)), std::string::npos);
}

TEST_F(SettingsFile, ValuesThatDoNotParseKeepTheSetting) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string huge(10000, '7');
  const std::vector<Case> cases = {
      {"empty value", utf16_file(u"FONTHEIGHT:\n")},
      {"search text naming a key", utf16_file(u"GREPEXPRESSION:FONTHEIGHT:8\n")},
      {"10,000 digits", utf16_file(u"FONTHEIGHT:" + std::u16string(huge.begin(), huge.end()) + u"\n")},
      {"key without colon", utf16_file(u"FONTHEIGHT 8\n")},
      {"UTF-8 file", "FONTHEIGHT:8\nCASESENSITIVE:1\n"},
      {"cut in the middle of a unit", utf16_file(u"FONTHEIGHT:8").substr(0, 7)},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    EditorSettings s;
    parse_settings(c.bytes, s);
    EXPECT_EQ(s.font_height, 12) << c.name;
    EXPECT_EQ(s.case_sensitive, 0) << c.name;
  }
}

TEST_F(SettingsFile, ReadTakesWhatParses) {
  EditorSettings s;
  parse_settings(utf16_file(u"TABHANDLING:3\r\nFONTHEIGHT:x\nCOMMENT_COLOR:-1\nINSERT:0\nENCODING:koi8r\nREPLACENEW:" +
                            std::u16string(300, u'r') + u"\nSTRING_TYPE:12"),
                 s);
  EXPECT_EQ(s.tab_handling, 3);
  EXPECT_EQ(s.font_height, 12);
  EXPECT_EQ(s.classes[kCommentClass].colour, -1);
  EXPECT_EQ(s.classes[kStringClass].type, 12);
  EXPECT_EQ(s.insert, 1);  // written only
  EXPECT_TRUE(s.encoding.empty());
  EXPECT_EQ(s.replace_new, std::u16string(256, u'r'));
  EXPECT_FALSE(s.classic);
}

TEST_F(SettingsFile, APartKeepsWhatTheFileHeld) {
  EditorSettings all;
  all.classes[kReservedClass] = {40, 0x80};
  all.background = 7;
  ASSERT_TRUE(write_settings_file(path, all, kPartAll));

  // Another instance: default colours, its own search.
  EditorSettings searching;
  searching.search = u"needle";
  searching.case_sensitive = 1;
  searching.font_height = 20;
  ASSERT_TRUE(write_settings_file(path, searching, kPartSearch));
  EditorSettings back;
  ASSERT_TRUE(read_settings_file(path, back));
  EXPECT_EQ(back.classes[kReservedClass].colour, 40);
  EXPECT_EQ(back.classes[kReservedClass].type, 0x80);
  EXPECT_EQ(back.background, 7);
  EXPECT_EQ(back.search, u"needle");
  EXPECT_EQ(back.case_sensitive, 1);
  EXPECT_EQ(back.font_height, 12);  // the search dialog does not store the font
  EXPECT_EQ(searching.font_height, 20);

  EditorSettings replacing;
  replacing.replace_old = u"a";
  replacing.replace_new = u"b";
  ASSERT_TRUE(write_settings_file(path, replacing, kPartReplace));
  ASSERT_TRUE(read_settings_file(path, back));
  EXPECT_EQ(back.search, u"needle");
  EXPECT_EQ(back.replace_old, u"a");
  EXPECT_EQ(back.case_sensitive, 0);
}

TEST_F(SettingsFile, MissingFileOrDirectory) {
  EditorSettings s;
  EXPECT_FALSE(read_settings_file(path, s));
  EXPECT_EQ(settings_bytes(s), settings_bytes(EditorSettings{}));
  EXPECT_FALSE(write_settings_file(dir + "/missing/QeWrite.mem", s, kPartAll));
}

}  // namespace
}  // namespace qe::write
