// Loading and saving text files, byte for byte, with the dialogs' answers scripted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/file_io.h"

namespace qe::write {
namespace {

// Answers dialogs in order and remembers which were asked.
struct Script {
  std::deque<int> answers;
  std::vector<int> asked;
  Asker asker() {
    return {[](void* self, int dialog, std::string_view) {
              auto* s = static_cast<Script*>(self);
              s->asked.push_back(dialog);
              if (s->answers.empty()) return kAnswerYes;
              const int a = s->answers.front();
              s->answers.pop_front();
              return a;
            },
            this};
  }
};

std::string bytes_of(const std::string& path) {
  const auto b = test::read_file(path);
  return std::string(b.begin(), b.end());
}

void put(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(test::write_file(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

TEST(TextFiles, LoadAndSaveByteForByte) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<Text> lines;
    std::string out;  // empty: saved back identical
    const char* file = "t.txt";
  };
  const std::vector<Case> cases{
      {"crlf", "a\r\nb\r\n", {u"a", u"b", u""}},
      {"lf only", "a\nb", {u"a", u"b"}},
      {"cr only", "a\rb\r", {u"a", u"b", u""}},
      {"utf-16 big-endian", std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), {u"a", u"b"},
       std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
      {"utf-8 mark", "\xEF\xBB\xBFx\xC3\xA4", {u"x\u00e4"}},
      {"xml declaring utf-8", "<?xml encoding=\"UTF-8\"?>\n\xC3\xA4", {u"<?xml encoding=\"UTF-8\"?>", u"\u00e4"}, "",
       "x.xml"},
      {"final 0x1a", "ab\x1A", {u"ab"}, "ab"},
      {"plain euro", "1\x80", {u"1\u20ac"}},
      {"utf-8 euro", "\xEF\xBB\xBF\xE2\x82\xAC", {u"\u20ac"}},
      {"tabs and form feeds", "\ta\x0C", {u"\ta\x0C"}},
      {"vertical tab after a mark", "\xEF\xBB\xBF\x0B", {u"\x0B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file(c.file);
    put(path, c.in);
    TextFormat format;
    Script script;
    std::vector<Text> lines;
    ASSERT_TRUE(load_file(path, format, script.asker(), lines));
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(script.asked.empty());
    ASSERT_EQ(save_file(path, lines, format, script.asker()), SaveOutcome::saved);
    EXPECT_EQ(bytes_of(path), c.out.empty() ? c.in : c.out);
  }
}

// The code tables are made at build time from the C library's converters.
TEST(TextFiles, CodeTableRoundTrip) {
  test::TempDir dir;
  const std::string path = dir.file("ru.txt");
  const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4\r\n\xC4\xC1";
  put(path, koi8);
  TextFormat format;
  ASSERT_TRUE(select_encoding(format, find_encoding("koi8r")));
  ASSERT_EQ(format.encoding, "koi8r");
  std::vector<Text> lines;
  ASSERT_TRUE(load_file(path, format, {}, lines));
  EXPECT_EQ(lines, (std::vector<Text>{u"\u041f\u0440\u0438\u0432\u0435\u0442", u"\u0434\u0430"}));
  ASSERT_EQ(save_file(path, lines, format, {}), SaveOutcome::saved);
  EXPECT_EQ(bytes_of(path), koi8);
  select_encoding(format, kEncodingAscii);
}

TEST(TextFiles, WideCharactersInAnEightBitSave) {
  struct Case {
    int answer;
    SaveOutcome outcome;
    std::string bytes;
  };
  const Case cases[] = {
      {kAnswerNo, SaveOutcome::saved, "\"x?"},
      {kAnswerCancel, SaveOutcome::not_saved, "old"},
      {kAnswerYes, SaveOutcome::saved, std::string("\xFF\xFE\"\0x\0\x1D\x20", 8)},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.file("q.txt");
    put(path, "old");
    TextFormat format;
    Script script{{c.answer}};
    std::vector<Text> lines{u"\u201cx\u201d"};
    EXPECT_EQ(save_file(path, lines, format, script.asker()), c.outcome);
    EXPECT_EQ(script.asked, std::vector<int>{kDialogNeeds16Bit});
    EXPECT_EQ(bytes_of(path), c.bytes);
  }
  // Under a name with ".xml" the text becomes UTF-8 without a mark, and nothing is asked.
  test::TempDir dir;
  TextFormat format;
  Script script;
  std::vector<Text> lines{u"\u201d"};
  ASSERT_EQ(save_file(dir.file("x.xml"), lines, format, script.asker()), SaveOutcome::saved);
  EXPECT_TRUE(script.asked.empty());
  EXPECT_EQ(bytes_of(dir.file("x.xml")), "\xE2\x80\x9D");
}

TEST(TextFiles, BinaryFileAsHexLines) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 7 + (i == 39 ? 0xFF - 273 : 0)));
  test::TempDir dir;
  const std::string path = dir.file("b.bin");
  put(path, bytes);
  {
    TextFormat format;
    Script script{{kAnswerCancel}};
    std::vector<Text> lines;
    EXPECT_FALSE(load_file(path, format, script.asker(), lines));
    EXPECT_TRUE(lines.empty());
  }
  TextFormat format;
  Script script{{kAnswerYes}};
  std::vector<Text> lines;
  ASSERT_TRUE(load_file(path, format, script.asker(), lines));
  EXPECT_EQ(script.asked, std::vector<int>{kDialogControlChars});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Text(u"00000000  00 07 0e 15 1c 23 2a 31 38 3f 46 4d 54 5b 62 69   ") + u".....#*18?FMT[bi");
  EXPECT_EQ(lines[2], Text(u"00000020  e0 e7 ee f5 fc 03 0a ff") + Text(27, u' ') +
                          u"\u00e0\u00e7\u00ee\u00f5\u00fc...");
  lines[1][10] = u'A';
  lines[1][11] = u'b';
  ASSERT_EQ(save_file(path, lines, format, script.asker()), SaveOutcome::saved);
  std::string expected = bytes;
  expected[16] = static_cast<char>(0xAB);
  EXPECT_EQ(bytes_of(path), expected);
}

TEST(TextFiles, BackupNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:/data/file.old.txt", "C:/data/file.bak"},
      {"/home/u/.config/a.txt", "/home/u/.config/a.bak"},
      {"/home/u/.profile", "/home/u/.profile.bak"},
      {"notes", "notes.bak"},
  };
  for (const auto& [path, backup] : cases) EXPECT_EQ(backup_name(path), backup) << path;
}

TEST(TextFiles, BackupAndModes) {
  test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file(".config").c_str(), 0755), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("data/file.old.txt"), dir.file("data/file.bak")},
      {dir.file(".config/a.txt"), dir.file(".config/a.bak")},
  };
  for (const auto& [path, backup] : cases) {
    put(path, "before");
    TextFormat format;
    Script script;
    std::vector<Text> lines{u"after"};
    ASSERT_EQ(save_file(path, lines, format, script.asker()), SaveOutcome::saved);
    EXPECT_EQ(bytes_of(backup), "before");
    EXPECT_EQ(bytes_of(path), "after");
  }
  // Write-protected: "no" leaves the file and its old backup alone; "yes" keeps the mode.
  const std::string path = dir.file("ro.txt");
  put(path, "kept");
  put(dir.file("ro.bak"), "older");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TextFormat format;
  std::vector<Text> lines{u"new"};
  Script no{{kAnswerNo}};
  EXPECT_EQ(save_file(path, lines, format, no.asker()), SaveOutcome::not_saved);
  EXPECT_EQ(no.asked, std::vector<int>{kDialogWriteProtected});
  EXPECT_EQ(bytes_of(path), "kept");
  EXPECT_EQ(bytes_of(dir.file("ro.bak")), "older");
  Script yes{{kAnswerYes}};
  EXPECT_EQ(save_file(path, lines, format, yes.asker()), SaveOutcome::saved);
  EXPECT_EQ(bytes_of(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  const std::string fresh = dir.file("fresh.txt");
  EXPECT_EQ(save_file(fresh, lines, format, yes.asker()), SaveOutcome::saved);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);
}

TEST(TextFiles, BadInputIsNeverSavedOver) {
  test::TempDir dir;
  const std::string path = dir.file("t.txt");
  struct Case {
    const char* name;
    std::string bytes;
    std::deque<int> answers;
    std::vector<int> asked;
    std::vector<Text> lines;
  };
  const std::vector<Case> cases{
      {"long line", "ok\n" + std::string(kLongestLine, 'x') + "\nlost", {}, {kDialogLineTooLong}, {u"ok"}},
      {"control character, go on", "\xEF\xBB\xBF" "a\x01" "b\n\x02", {kAnswerYes}, {kDialogControlChars},
       {u"a\x7f" "b", u"\x7f"}},
      {"control character, cancel", "\xEF\xBB\xBF" "a\nb\x01\nc", {kAnswerCancel}, {kDialogControlChars}, {u"a"}},
      {"odd utf-16", std::string("\xFF\xFE" "a\0b", 5), {}, {}, {u"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(path, c.bytes);
    TextFormat format;
    Script script{c.answers};
    std::vector<Text> lines;
    EXPECT_TRUE(load_file(path, format, script.asker(), lines));
    EXPECT_EQ(script.asked, c.asked);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(save_file(path, lines, format, script.asker()), SaveOutcome::needs_new_name);
    EXPECT_EQ(bytes_of(path), c.bytes);
  }
  put(path, "");
  TextFormat format;
  std::vector<Text> lines;
  EXPECT_FALSE(load_file(path, format, {}, lines));
  EXPECT_FALSE(load_file(dir.file("missing"), format, {}, lines));
}

TEST(TextFiles, BlockWrittenToAChosenFile) {
  test::TempDir dir;
  TextFormat format;
  format.incomplete = true;  // a block is written even from a text that did not load whole
  format.line_end = u"\n";
  std::vector<Text> block{u"b", u"c"};
  ASSERT_EQ(save_file(dir.file("block.txt"), block, format, {}, SaveWhat::block), SaveOutcome::saved);
  EXPECT_EQ(bytes_of(dir.file("block.txt")), "b\nc");
}

TEST(TextFiles, FilterTextByCaption) {
  const std::tuple<const char*, bool, int> cases[] = {
      {"QeWrite  main.cpp", false, 4}, {"QeWrite  a.h", false, 4}, {"QeWrite  notes.txt", false, 11},
      {"QeWrite  data.csv", false, 12}, {"QeWrite  data.csv", true, 4},
  };
  for (const auto& [caption, module, number] : cases) EXPECT_EQ(filter_text_number(caption, module), number) << caption;
}

}  // namespace
}  // namespace qe::write
