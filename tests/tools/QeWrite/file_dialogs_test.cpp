// Save as, open and the preview on a real server, the file selector played by
// a stand-in "VarnokMan" first on PATH that answers with a path and an
// encoding index from the environment and records its command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/messages.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/file_dialogs.h"

using namespace qe::test;

namespace qe::write {
namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file manager: records its arguments, answers QE_TEST_ANSWER with the
// extra selection's index QE_TEST_INDEX.
QE_CHILD(varnokman) {
  record_arguments(env_or("QE_TEST_DIR", ".") + "/VarnokMan.args", argc, argv);
  const int32_t slot = selector_slot(argc, argv);
  unsetenv("DISPLAY");
  if (connect_as("VarnokMan") < 1) return 40;
  answer_selector(slot, env_or("QE_TEST_ANSWER", ""), std::atoi(env_or("QE_TEST_INDEX", "-1").c_str()));
  qe_deinit_appl();
  return 0;
}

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

constexpr int kUtf8ListIndex = 5;

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    ASSERT_TRUE(test::write_file(bin_ + "/VarnokMan", "#!/bin/sh\nexec '" + self_exe() + "' --qe-child=varnokman \"$@\"\n"));
    chmod((bin_ + "/VarnokMan").c_str(), 0700);
    saved_path_ = env_or("PATH", "");
    setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    setenv("QE_TEST_DIR", dir_.path().c_str(), 1);
    server_ = std::make_unique<ServerGuard>(unique_display("qew_fsel"));
    ASSERT_TRUE(view_.open(server_->display()));
    setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(connect_as("qew_fsel"), 1);
    session_.own_rsc = qe_rs_loadA((std::string(QE_BINARY_DIR) + "/RSC/QeWrite.rsc").c_str());
    ASSERT_GE(session_.own_rsc, 0);
    session_.directory = dir_.path();
    session_.name = "a.txt";
    session_.window = 0;
    // A sorted list: the selector's index is no table position.
    session_.encodings.positions = {0, 1, 15, 3, 4, 2};
    for (int p : session_.encodings.positions) session_.encodings.texts.push_back(default_encodings()[size_t(p)].display);
    editor_init(e_);
    e_.target = {0, 0, -1};
    object_set_insert_mode(e_, true);  // as the editor starts
    format_.line_end = u"\r\n";
  }
  void TearDown() override {
    editor_finish(e_);
    qe_deinit_appl();
    setenv("PATH", saved_path_.c_str(), 1);
  }
  void answer(const std::string& path, int index = -1) {
    setenv("QE_TEST_ANSWER", path.c_str(), 1);
    setenv("QE_TEST_INDEX", std::to_string(index).c_str(), 1);
  }
  std::vector<std::string> args() { return read_lines(dir_.file("VarnokMan.args")); }
  bool has_arg(const std::string& a) {
    const auto all = args();
    return std::find(all.begin(), all.end(), a) != all.end();
  }
  Text object_text() {
    Text buffer(100000, u'\0');
    const int n = qe_get_ltextW(0, 0, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    return n > 0 ? Text(buffer.c_str()) : Text();
  }
  Text caption() {
    qe_wchar b[512] = {};
    qe_get_captionW(0, -1, b);
    return b;
  }

  TempDir dir_;
  std::string bin_, saved_path_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  FileSession session_;
  Editor e_;
  TextFormat format_;
};

TEST_F(FileDialogs, SaveAsWritesTheChosenFileInTheChosenEncodingAndTakesItsName) {
  set_all_lines(e_.table, {u"caf\u00e9", u"ok"});
  answer(dir_.file("b.txt"), kUtf8ListIndex);
  Script script;
  ASSERT_TRUE(save_as(e_, session_, format_, script.asker(), SaveWhat::whole_text));
  EXPECT_EQ(bytes_of(dir_.file("b.txt")), "\xEF\xBB\xBF" "caf\xC3\xA9\r\nok");
  EXPECT_EQ(format_.encoding, "utf-8");
  EXPECT_EQ(session_.name, "b.txt");
  EXPECT_EQ(session_.directory, dir_.path());
  EXPECT_EQ(caption(), u"QeWrite  b.txt");
  EXPECT_TRUE(has_arg("-flags=" + std::to_string(kFselSaveFlags)));
  EXPECT_TRUE(has_arg("-f=\"*.txt\""));  // the texts' filter for a ".txt" name
  EXPECT_TRUE(script.asked.empty());
}

TEST_F(FileDialogs, SaveAsOverAnExistingFileAsksDialogFive) {
  set_all_lines(e_.table, {u"new"});
  ASSERT_TRUE(test::write_file(dir_.file("b.txt"), "old"));
  struct Case {
    int reply;
    const char* bytes;
    const char* name;
  } cases[] = {{kAnswerNo, "old", "a.txt"}, {kAnswerYes, "new", "b.txt"}};
  for (const Case& c : cases) {
    answer(dir_.file("b.txt"));
    Script script;
    script.answers = {c.reply};
    EXPECT_EQ(save_as(e_, session_, format_, script.asker(), SaveWhat::whole_text), c.reply == kAnswerYes);
    EXPECT_EQ(script.asked, std::vector<int>{kDialogReplace});
    EXPECT_EQ(bytes_of(dir_.file("b.txt")), c.bytes);
    EXPECT_EQ(session_.name, c.name);
  }
  EXPECT_EQ(bytes_of(dir_.file("b.bak")), "old");
}

TEST_F(FileDialogs, ASelectedBlockGoesToTheChosenFileAndTheNameStays) {
  set_all_lines(e_.table, {u"whole"});
  answer(dir_.file("block.txt"));
  ASSERT_TRUE(save_as(e_, session_, format_, {}, SaveWhat::block, {u"x", u"y"}));
  EXPECT_EQ(bytes_of(dir_.file("block.txt")), "x\r\ny");
  EXPECT_EQ(session_.name, "a.txt");
}

TEST_F(FileDialogs, NothingChosenChangesNothing) {
  set_all_lines(e_.table, {u"text"});
  answer("");
  EXPECT_FALSE(save_as(e_, session_, format_, {}, SaveWhat::whole_text));
  EXPECT_FALSE(open_text(e_, session_, format_, {}, OpenMode::replace));
  EXPECT_EQ(e_.table.count, 1);
  EXPECT_EQ(session_.name, "a.txt");
}

TEST_F(FileDialogs, OpenReplacesTheTextAndEmptiesTheJournal) {
  set_all_lines(e_.table, {u"abc"});
  ASSERT_EQ(insert_text(e_, 0, 1, u"x"), 0);
  ASSERT_FALSE(e_.journal.empty());
  ASSERT_TRUE(test::write_file(dir_.file("c.txt"), "one\ntwo\n"));
  answer(dir_.file("c.txt"));
  ASSERT_TRUE(open_text(e_, session_, format_, {}, OpenMode::replace));
  ASSERT_EQ(e_.table.count, 3);
  EXPECT_EQ(Text(line_at(e_.table, 1)), u"two");
  EXPECT_TRUE(e_.journal.empty());
  EXPECT_EQ(object_text(), u"one\ntwo\n");
  EXPECT_EQ(session_.name, "c.txt");
  EXPECT_EQ(caption(), u"QeWrite  c.txt");
  EXPECT_TRUE(has_arg("-flags=" + std::to_string(kFselOpenFlags)));
}

// A C file is coloured from its bytes: whatever encoding was chosen beside
// it, it is read as "ascii".
TEST_F(FileDialogs, AColouredFileIsReadAsAscii) {
  constexpr int kKoi8rListIndex = 2;
  ASSERT_TRUE(test::write_file(dir_.file("p.c"), "x\xE1"));
  answer(dir_.file("p.c"), kKoi8rListIndex);
  ASSERT_TRUE(open_text(e_, session_, format_, {}, OpenMode::replace));
  EXPECT_TRUE(e_.colours.on);
  EXPECT_EQ(format_.encoding, "");
  EXPECT_EQ(format_.kind, kKind8Bit);
  EXPECT_EQ(Text(line_at(e_.table, 0)), u"x\u00E1");
}

TEST_F(FileDialogs, InsertPutsTheFileAtTheCursor) {
  set_all_lines(e_.table, {u"abc"});
  set_object_lines(0, 0, {u"abc"});
  ASSERT_TRUE(test::write_file(dir_.file("d.txt"), "XY"));
  answer(dir_.file("d.txt"));
  ASSERT_TRUE(open_text(e_, session_, format_, {}, OpenMode::insert, {0, 1}));
  EXPECT_EQ(Text(line_at(e_.table, 0)), u"aXYbc");
  EXPECT_EQ(object_text(), u"aXYbc");
  EXPECT_EQ(session_.name, "a.txt");  // inserting takes no name
}

TEST_F(FileDialogs, ThePreviewShowsAFileAndLeavesTheEditorAsItWas) {
  set_all_lines(e_.table, {u"mine"});
  ASSERT_TRUE(test::write_file(dir_.file("p.txt"), "caf\xC3\xA9\n"));
  set_preview_source(&session_, &format_);
  const int current = qe_rs_name();
  struct Case {
    std::string path;
    int colour;
    Text shown;
  } cases[] = {
      {dir_.file("p.txt"), 255, u"caf\u00e9\n"},  // shown in UTF-8, the list's index 5
      {dir_.file("missing.txt"), 35, u""},
  };
  for (const Case& c : cases) {
    const Text path(c.path.begin(), c.path.end());
    EXPECT_EQ(preview_file(path.c_str(), kUtf8ListIndex, session_.own_rsc, 0, 0), 0);
    Object d{};
    ASSERT_GE(qe_get_obj_desc(0, 0, &d), 0);
    EXPECT_EQ(d.color, c.colour) << c.path;
    EXPECT_EQ(object_text(), c.shown) << c.path;
  }
  set_preview_source(nullptr, nullptr);
  EXPECT_EQ(qe_rs_name(), current);
  EXPECT_EQ(format_.encoding, "");
  EXPECT_EQ(e_.table.count, 1);
}

}  // namespace
}  // namespace qe::write
