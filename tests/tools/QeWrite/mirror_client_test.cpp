// The editor's mirror against a real text object: a server child on the
// display in memory, this process its client. After each edit and each undo
// the object's text must equal the mirror's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/server/objects/fixture_server.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tools/QeWrite/editor.h"

using namespace qe::test;

namespace qe::write {
namespace {

constexpr int kText = 3;

QE_CHILD(qewrite_text_server) {
  run_fixture_server([] {});
}

class MirrorClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("qew", "qewrite_text_server", "qewrite"));
    ASSERT_GE(qe_rs_creatA("qewrite"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kText, 0, -1, -1), kText);
    editor_init(e_);
    e_.target = {tree_, kText, -1};
    object_set_insert_mode(e_, true);  // as the editor starts
  }
  void TearDown() override {
    editor_finish(e_);
    stop_session();
  }

  void load(const std::vector<Text>& lines) {
    set_all_lines(e_.table, lines);
    const Text all = whole_text(e_.table, u"\n");
    ASSERT_EQ(qe_set_listW(tree_, kText, all.c_str(), -1, 0, nullptr, 0), 0);
    ASSERT_EQ(object_text(), all);
  }
  Text object_text() {
    Text buffer(100000, u'\0');
    const int n = qe_get_ltextW(tree_, kText, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    return n > 0 ? Text(buffer.c_str()) : Text();
  }
  Text mirror_text() const { return whole_text(e_.table, u"\n"); }

  int tree_ = -1;
  Editor e_;
};

TEST_F(MirrorClient, InsertedLineBreakIsUndoneInBoth) {
  load({u"xyz"});
  object_change(e_, 5, 0, 2, u"a\r\nb");
  ASSERT_EQ(insert_text(e_, 0, 2, u"a\r\nb"), 0);
  EXPECT_EQ(e_.journal.back().value, 3);
  EXPECT_EQ(mirror_text(), u"xya\nbz");
  EXPECT_EQ(object_text(), mirror_text());
  ASSERT_EQ(undo(e_), 1);
  EXPECT_EQ(mirror_text(), u"xyz");
  EXPECT_EQ(object_text(), u"xyz");
}

// Edits that send their own requests; each is undone in one step in both.
TEST_F(MirrorClient, EditsAndUndoKeepTheObjectInStep) {
  const std::vector<Text> start{u"one two", u"\tthree", u"four"};
  struct Case {
    const char* name;
    int (*edit)(Editor&);
  };
  const Case cases[] = {
      {"word right", [](Editor& e) { return delete_word_right(e, 0, 0); }},
      {"word right at the line end", [](Editor& e) { return delete_word_right(e, 0, 7); }},
      {"line", [](Editor& e) { return delete_line(e, 1); }},
      {"join", [](Editor& e) { return join_lines(e, 1, 6, true); }},
      {"end of the last line", [](Editor& e) { return join_lines(e, 2, 4, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(start);
    e_.journal.clear();
    ASSERT_EQ(c.edit(e_), 0);
    EXPECT_EQ(object_text(), mirror_text());
    undo(e_);
    EXPECT_EQ(mirror_text(), u"one two\n\tthree\nfour");
    EXPECT_EQ(object_text(), mirror_text());
  }
}

TEST_F(MirrorClient, BlockMoveIsUndoneInOneStep) {
  load({u"abc", u"def", u"ghi"});
  ASSERT_EQ(qe_change_ltextW(tree_, kText, 6, 0, 1, u""), 1);
  ASSERT_EQ(qe_change_ltextW(tree_, kText, 7, 1, 1, u""), 1);
  ASSERT_EQ(qe_change_ltextW(tree_, kText, 0, 2, 2, u""), 1);
  ASSERT_EQ(block_transfer(e_, {0, 1}, {1, 1}, {2, 2}, BlockOp::move), 0);
  EXPECT_EQ(object_text(), mirror_text());
  ASSERT_EQ(undo(e_), 1);
  EXPECT_TRUE(e_.journal.empty());
  EXPECT_EQ(mirror_text(), u"abc\ndef\nghi");
  EXPECT_EQ(object_text(), mirror_text());
}

}  // namespace
}  // namespace qe::write
