// Recolouring against a real text object: a server child on the display in
// memory records the line requests (47) and line changes (102) it receives;
// this process is the editor's side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "tests/server/objects/fixture_server.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "tools/QeWrite/editor.h"

using namespace qe::test;

namespace qe::write {
namespace {

constexpr int kText = 3;
constexpr int32_t kSetList = 47, kChangeText = 102, kProbe = 111;
enum Question : int32_t { kClear, kCount, kCommand, kFirst, kLines, kKind };

struct Seen {
  int32_t command, first, lines, kind;
};

std::vector<Seen>& seen() {
  static std::vector<Seen> list;
  return list;
}
qe::Handler g_set_list = nullptr, g_change_text = nullptr;

int32_t record_set_list(qe::Call& call) {
  // Lines arrive as one text: its line count is in the last word.
  seen().push_back({kSetList, call.arg[4], call.arg[3] == -1 ? call.arg[8] : call.arg[3], call.arg[6]});
  return g_set_list(call);
}
int32_t record_change_text(qe::Call& call) {
  seen().push_back({kChangeText, call.arg[3], 1, call.arg[2]});
  return g_change_text(call);
}

int32_t probe(qe::Call& call) {
  const auto& list = seen();
  const size_t i = size_t(call.arg[1]);
  switch (call.arg[0]) {
    case kClear: seen().clear(); return 0;
    case kCount: return int32_t(list.size());
    case kCommand: return i < list.size() ? list[i].command : -1;
    case kFirst: return i < list.size() ? list[i].first : -1;
    case kLines: return i < list.size() ? list[i].lines : -1;
    case kKind: return i < list.size() ? list[i].kind : -1;
  }
  return -1;
}

QE_CHILD(qewrite_recolour_server) {
  run_fixture_server([] {
    g_set_list = qe::set_command_handler(kSetList, record_set_list);
    g_change_text = qe::set_command_handler(kChangeText, record_change_text);
    qe::set_command_handler(kProbe, probe);
  });
}

int32_t ask(int32_t question, int32_t index = 0) { return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(index)); }

// The line runs the object received, as (first, count) of replaced lines.
std::vector<std::pair<int32_t, int32_t>> runs() {
  std::vector<std::pair<int32_t, int32_t>> out;
  const int32_t n = ask(kCount);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(ask(kCommand, i), kSetList);
    EXPECT_EQ(ask(kKind, i), 21);  // lines replaced
    out.emplace_back(ask(kFirst, i), ask(kLines, i));
  }
  ask(kClear);
  return out;
}

class RecolourClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("qwc", "qewrite_recolour_server", "qewrite"));
    ASSERT_GE(qe_rs_creatA("qewrite"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kText, 0, -1, -1), kText);
    editor_init(e_);
    e_.target = {tree_, kText, -1};
  }
  void TearDown() override {
    editor_finish(e_);
    stop_session();
  }
  // A 1000-line C text whose line 50 closes a comment.
  void load_c_text() {
    std::vector<Text> lines(1000, u"x = 1;");
    lines[50] = u"y */ z;";
    set_all_lines(e_.table, lines);
    e_.colours.on = true;
    hand_over_lines(e_);
    ask(kClear);
  }
  Text coloured(int32_t line) const { return e_.table.coloured[size_t(line)]; }

  int tree_ = -1;
  Editor e_;
};

TEST_F(RecolourClient, CommentOpenedAndClosedSendsTheLinesItReaches) {
  load_c_text();
  const Text plain_line = coloured(20);
  ASSERT_EQ(insert_text(e_, 10, 0, u"/*"), 0);
  recolour(e_, 10, 1);
  EXPECT_EQ((runs()), (std::vector<std::pair<int32_t, int32_t>>{{10, 41}}));
  EXPECT_EQ(e_.table.comment_state[49], kOpenComment);
  EXPECT_EQ(e_.table.comment_state[50], 0);
  EXPECT_NE(coloured(20), plain_line);

  ASSERT_EQ(insert_text(e_, 10, 2, u"*/"), 0);
  recolour(e_, 10, 1);
  EXPECT_EQ((runs()), (std::vector<std::pair<int32_t, int32_t>>{{10, 41}}));
  EXPECT_EQ(coloured(20), plain_line);
  EXPECT_EQ(e_.table.comment_state[10], 0);
}

TEST_F(RecolourClient, ATypedLetterSendsItsLineOnly) {
  load_c_text();
  ASSERT_EQ(insert_text(e_, 100, 0, u"q"), 0);
  recolour(e_, 100, 1);
  EXPECT_EQ((runs()), (std::vector<std::pair<int32_t, int32_t>>{{100, 1}}));
  // Colouring an unchanged line again sends nothing.
  recolour(e_, 100, 1);
  EXPECT_TRUE(runs().empty());
  // Unless the object was given it plain: then its coloured form goes again.
  resend_coloured(e_, 100, 1);
  EXPECT_EQ((runs()), (std::vector<std::pair<int32_t, int32_t>>{{100, 1}}));
}

TEST_F(RecolourClient, OnlyChangedLinesInRuns) {
  load_c_text();
  // Lines 200 and 202 change, 201 does not: two runs.
  set_line(e_.table, 200, u"int a;");
  set_line(e_.table, 202, u"int b;");
  recolour(e_, 200, 3);
  EXPECT_EQ((runs()), (std::vector<std::pair<int32_t, int32_t>>{{200, 1}, {202, 1}}));
}

TEST_F(RecolourClient, ColourLineSendsAChangedLineOnce) {
  load_c_text();
  set_line(e_.table, 5, u"int a;");
  EXPECT_EQ(colour_line(e_, 5, 0, true), 0);
  EXPECT_EQ(colour_line(e_, 5, 0, true), 0);
  ASSERT_EQ(ask(kCount), 1);
  EXPECT_EQ(ask(kCommand, 0), kChangeText);
  EXPECT_EQ(ask(kKind, 0), 3);
  EXPECT_EQ(ask(kFirst, 0), 5);
}

}  // namespace
}  // namespace qe::write
