// The view of a tree list: which lines it shows, the index maps and shared
// buffers, the exchange of model and view with the marks carried over, and
// opening and closing a node.
#include "server/text/lists/tree_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lists/lists.h"
#include "server/objects/tree_ops.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_lists.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

class TreeViews : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("views"), 0);
    tree_ = make_tree({QE_L_BOX});
  }
  void TearDown() override {
    mem_inject_failures(0);
    error_word = 0;
    ObjectModel::TearDown();
  }
  obj_rec* list() { return find_obj(tree_, 0); }
  list_rec& rec() { return rsc().lists[list()->structur]; }
  // Lines of the given prefixes, each followed by a letter of its own.
  void fill(const std::vector<std::u16string>& prefixes) {
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < prefixes.size(); ++i) texts.push_back(prefixes[i] + char16_t(u'a' + i));
    std::vector<const char16_t*> lines;
    for (const auto& t : texts) lines.push_back(t.c_str());
    ListSource src;
    src.array = lines.data();
    src.count = int32_t(lines.size());
    ASSERT_EQ(set_list(list(), src, 0, {}, 0), 0);
    ASSERT_NE(rec().marks, nullptr);
  }
  // The letters of the lines the object's record holds.
  std::u16string letters() {
    std::u16string out;
    for (int32_t i = 0; i < rec().line_count; ++i) {
      const char16_t* s = list_get_line(list(), i);
      out += s[tree_prefix_length(s)];
    }
    return out;
  }
  static std::vector<int32_t> map_of(const list_rec& l) {
    return l.index_map ? std::vector<int32_t>(l.index_map, l.index_map + l.line_count) : std::vector<int32_t>{};
  }
  int32_t tree_ = -1;
};

// a (collapsed) hides b and c; d lies at a's depth.
const std::vector<std::u16string> kCollapsed = {u"\x13", u"\x11\x12", u"\x11\x15", u"\x15"};
// Three lines shown, x collapsed over three children.
const std::vector<std::u16string> kSixLines = {u"\x12", u"\x12", u"\x16", u"\x10\x12", u"\x10\x12", u"\x10\x15"};
// Shown: a, c, d, f (model lines 0, 2, 3, 5).
const std::vector<std::u16string> kTwoNodes = {u"\x13", u"\x11\x15", u"\x12", u"\x13", u"\x11\x15", u"\x15"};

TEST_F(TreeViews, TheViewShowsWhatNoCollapsedNodeHides) {
  fill(kCollapsed);
  list_build_tree_view(&rec());
  const list_rec* view = rec().tree_view;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->line_count, 2);
  EXPECT_EQ(map_of(rec()), (std::vector<int32_t>{0, -1, -1, 1}));
  EXPECT_EQ(map_of(*view), (std::vector<int32_t>{0, 3}));
  // Strings and selection bits are the model's own.
  EXPECT_EQ(view->lines[1], rec().lines[3]);
  EXPECT_EQ(view->marks, rec().marks);
  EXPECT_EQ(view->tree_view, nullptr);
  // Building again keeps the old view's flags and frees only its own buffers.
  rec().tree_view->list_flags = kListViewChanged;
  list_build_tree_view(&rec());
  EXPECT_EQ(rec().tree_view->list_flags, kListViewChanged | kListIsView);
  EXPECT_EQ(rec().tree_view->line_count, 2);
  EXPECT_EQ(letters(), u"abcd");
}

TEST_F(TreeViews, MarksAndTheCurrentLineCrossTheExchange) {
  fill(kTwoNodes);
  list_build_tree_view(&rec());
  rec().marks[0] = 1 << 5 | 1 << 1;  // f shown, b hidden
  rec().current = 3;
  list_copy_selection(&rec(), rec().tree_view);
  EXPECT_EQ(letters(), u"acdf");
  EXPECT_EQ(rec().marks[0], 1 << 3) << "a hidden line's mark stays behind";
  EXPECT_EQ(rec().current, 2);
  EXPECT_TRUE(tree_view_swapped_in(&rec()));
  // View lines 0 and 2 are model lines 0 and 3.
  rec().marks[0] = 0b101;
  rec().current = 2;
  list_copy_selection(&rec(), rec().tree_view);
  EXPECT_EQ(letters(), u"abcdef");
  EXPECT_EQ(rec().marks[0], 0b1001);
  EXPECT_EQ(rec().current, 3);
  EXPECT_NE(rec().tree_view, nullptr);
  EXPECT_FALSE(tree_view_swapped_in(&rec()));
}

TEST_F(TreeViews, ToggleOpensAndClosesANodeFromItsBox) {
  fill(kSixLines);
  list_build_tree_view(&rec());
  ASSERT_EQ(rec().tree_view->line_count, 3);
  rec().list_flags |= kListViewStale | kListViewChanged;
  const QeRect area{0, 0, 100, 100};
  struct Case {
    const char* what;
    int32_t line, position, result;
    std::u16string shown;
  } cases[] = {
      {"a leaf", 0, -1, 0, u"abc"},
      {"beside the box", 2, 1, 0, u"abc"},
      {"a line before the view", -1, -1, 0, u"abc"},
      {"a line past the view", 3, -1, 0, u"abc"},
      {"the box", 2, 0, 1, u"abcdef"},
      {"the open node, anywhere", 2, -1, 1, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(list_toggle_node(list(), area, nullptr, c.line, c.position), c.result);
    // The object's record holds the view afterwards.
    EXPECT_EQ(letters(), c.shown);
  }
  EXPECT_EQ(rec().list_flags & (kListViewStale | kListViewChanged), 0);
  // The model's line changed with the shared string.
  free_list_copy(list());
  EXPECT_EQ(rec().line_count, 6);
  EXPECT_EQ(tree_node_collapsed(rec().lines[2]), 1);
  EXPECT_EQ(list_toggle_node(list(), area, nullptr, 2, -1), 0) << "no view";
}

TEST_F(TreeViews, FreeingAListWithItsViewSwappedInLosesNoLine) {
  fill(kCollapsed);
  list_build_tree_view(list());
  list_copy_selection(&rec(), rec().tree_view);
  ASSERT_EQ(rec().line_count, 2);
  list_build_tree_view(list());  // rebuilt from the model, swapped in again
  EXPECT_EQ(rec().line_count, 2);
  EXPECT_TRUE(tree_view_swapped_in(&rec()));
  // The list record goes: the sanitizer build finds a lost or doubly freed block.
  free_list_copy(list());
  EXPECT_EQ(letters(), u"abcd");
  EXPECT_EQ(rec().tree_view, nullptr);
  // New lines replace the model whole, hidden lines too.
  list_build_tree_view(list());
  list_copy_selection(&rec(), rec().tree_view);
  fill(kSixLines);
  EXPECT_EQ(rec().tree_view, nullptr);
  EXPECT_EQ(rec().index_map, nullptr);
  EXPECT_EQ(letters(), u"abcdef");
  list_build_tree_view(list());
  list_copy_selection(&rec(), rec().tree_view);
  remove_list_record(list()->structur);
  list()->structur = -1;
}

TEST_F(TreeViews, AFailedAllocationLeavesTheModelWithoutAView) {
  fill(kCollapsed);
  for (int after : {0, 1, 2, 3}) {
    SCOPED_TRACE(after);
    free_list_copy(&rec());
    mem_inject_failures(1, after);
    testing::internal::CaptureStderr();
    list_build_tree_view(&rec());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("Sarvint9: calloc(size=", 0), 0u) << printed;
    EXPECT_EQ(error_word, kAllocErrorWord);
    EXPECT_EQ(rec().tree_view, nullptr);
    EXPECT_EQ(letters(), u"abcd");
    error_word = 0;
  }
  // The exchange goes on without carrying the marks.
  mem_inject_failures(0);
  list_build_tree_view(&rec());
  rec().marks[0] = 1 << 3;
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  list_copy_selection(&rec(), rec().tree_view);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=1) failed\n");
  EXPECT_EQ(rec().line_count, 2);
  // Null records change nothing.
  list_copy_selection(nullptr, &rec());
  list_copy_selection(&rec(), nullptr);
  list_build_tree_view(static_cast<list_rec*>(nullptr));
  free_list_copy(static_cast<list_rec*>(nullptr));
  EXPECT_EQ(rec().line_count, 2);
}

// With nothing collapsed the view has as many lines as the model: the
// record still knows which of the two it holds.
TEST_F(TreeViews, TheObjectsRecordKnowsItHoldsTheViewAtEqualLineCounts) {
  fill({u"\x12", u"\x12", u"\x15"});
  list_build_tree_view(&rec());
  ASSERT_EQ(rec().tree_view->line_count, 3);
  EXPECT_FALSE(tree_view_swapped_in(&rec()));
  list_copy_selection(&rec(), rec().tree_view);
  EXPECT_TRUE(tree_view_swapped_in(&rec()));
  list_copy_selection(&rec(), rec().tree_view);
  EXPECT_FALSE(tree_view_swapped_in(&rec()));
}

// Lines inserted, overwritten or deleted by a client change the model; the
// view is built again over the new lines, so no view keeps a freed line and
// the list frees each line once.
TEST_F(TreeViews, LineEditsBuildTheViewAgainOverTheNewLines) {
  const std::u16string x = u"\x15x";
  const char16_t* const added[] = {x.c_str()};
  struct Case {
    const char* what;
    bool swapped_in;
    int32_t mode, position, count;
    std::u16string model;
  } cases[] = {
      {"every line deleted", false, 22, 0, 4, u""},
      {"every line deleted, the view swapped in", true, 22, 0, 4, u""},
      {"a hidden line deleted", false, 22, 1, 1, u"acd"},
      {"a line inserted", true, 20, 3, 1, u"abcxd"},
      {"a line overwritten past the end", false, 21, 4, 1, u"abcdx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill(kCollapsed);
    list_build_tree_view(list());
    if (c.swapped_in) list_copy_selection(&rec(), rec().tree_view);
    ListSource src;
    src.array = c.mode == 22 ? nullptr : added;
    src.count = c.count;
    ASSERT_EQ(set_list(list(), src, c.position, {}, c.mode), 0);
    ASSERT_FALSE(tree_view_swapped_in(&rec()));
    EXPECT_EQ(letters(), c.model);
    const list_rec* view = rec().tree_view;
    ASSERT_NE(view, nullptr);
    for (int32_t i = 0; i < view->line_count; ++i)
      EXPECT_NE(std::find(rec().lines, rec().lines + rec().line_count, view->lines[i]), rec().lines + rec().line_count)
          << "view line " << i << " is no line of the model";
    // The lines go with the view: each once.
    testing::internal::CaptureStderr();
    ASSERT_EQ(set_list(list(), ListSource{}, 0, {}, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace qe::test
