// Prefix codes of tree lists: reading them, normalising a list's connectors
// and opening the ancestors of a line.
#include "server/text/lists/tree_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/objects/lists/lists.h"
#include "server/text/lists/list_model.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

using Prefixes = std::vector<std::u16string>;

class TreeLists : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("trees"), 0);
    tree_ = make_tree({QE_L_BOX});
  }
  obj_rec* list() { return find_obj(tree_, 0); }
  list_rec& rec() { return rsc().lists[list()->structur]; }
  // Lines of the given prefixes, each followed by a letter.
  void fill(const Prefixes& prefixes) {
    std::vector<std::u16string> texts;
    for (const auto& p : prefixes) texts.push_back(p + u"t");
    std::vector<const char16_t*> lines;
    for (const auto& t : texts) lines.push_back(t.c_str());
    ListSource src;
    src.array = lines.data();
    src.count = int32_t(lines.size());
    ASSERT_EQ(set_list(list(), src, 0, {}, 0), 0);
  }
  Prefixes prefixes() {
    Prefixes out;
    for (int32_t i = 0; i < rec().line_count; ++i) {
      const char16_t* s = list_get_line(list(), i);
      out.emplace_back(s, size_t(tree_prefix_length(s)));
    }
    return out;
  }
  int32_t tree_ = -1;
};

TEST(TreePrefix, CodesAndNodes) {
  struct Case {
    const char16_t* text;
    int32_t length, collapsed, expanded;
  };
  const Case cases[] = {
      {u"plain", 0, -1, -1},           {u"\x12" u"leaf", 1, -1, -1},       {u"\x10\x13" u"node", 2, 2, -1},
      {u"\x11\x17" u"open", 2, -1, 2}, {u"\x9a" u"box", 1, 1, -1},          {u"\x9b\x16", 2, 2, -1},
      {u"\x10\x11\x1f\x14x", 4, -1, 4}, {nullptr, 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree_prefix_length(c.text), c.length);
    EXPECT_EQ(tree_node_collapsed(c.text), c.collapsed);
    EXPECT_EQ(tree_node_expanded(c.text), c.expanded);
  }
}

TEST_F(TreeLists, NormalisingMakesConnectorsAgree) {
  struct Case {
    const char* what;
    Prefixes before, after;
    std::vector<int32_t> changed;
  };
  const Case cases[] = {
      {"the last sibling ends", {u"\x12", u"\x12", u"\x12"}, {u"\x12", u"\x12", u"\x15"}, {2}},
      {"a last branch with siblings below continues", {u"\x15", u"\x12"}, {u"\x12", u"\x15"}, {0, 1}},
      {"the last line keeps only its own code; its parent is last too",
       {u"\x12", u"\x11\x12"},
       {u"\x15", u"\x10\x15"},
       {0, 1}},
      {"a closed node before a sibling keeps its connector",
       {u"\x16", u"\x10\x15", u"\x15"},
       {u"\x13", u"\x11\x15", u"\x15"},
       {0, 1}},
      {"a vertical line without a sibling below ends", {u"\x14", u"\x11\x15"}, {u"\x17", u"\x10\x15"}, {0, 1}},
  };
  for (const Case& c : cases) {
    fill(c.before);
    list_fix_tree_lines(list());
    EXPECT_EQ(prefixes(), c.after) << c.what;
    std::vector<int32_t> changed;
    for (int32_t i = 0; i < rec().line_count; ++i)
      if (tree_changed_lines()[size_t(i / 8)] >> (i % 8) & 1) changed.push_back(i);
    EXPECT_EQ(changed, c.changed) << c.what;
  }
}

TEST_F(TreeLists, ExpandingToALineOpensItsAncestors) {
  const Prefixes model = {u"\x13", u"\x11\x16", u"\x11\x10\x15", u"\x15"};
  struct Case {
    int32_t line, answer;
    Prefixes after;
  };
  const Case cases[] = {
      {2, 0, {u"\x14", u"\x11\x17", u"\x11\x10\x15", u"\x15"}},  // both opened, the upper answers
      {1, 0, {u"\x14", u"\x11\x16", u"\x11\x10\x15", u"\x15"}},
      {3, 3, model},                                              // at the top level: nothing
      {0, 0, model},
      {4, -1, model},
      {-1, -1, model},
  };
  for (const Case& c : cases) {
    fill(model);
    EXPECT_EQ(list_expand_to_line(list(), c.line), c.answer) << c.line;
    EXPECT_EQ(prefixes(), c.after) << c.line;
  }
  fill({u"\x14", u"\x11\x17", u"\x11\x10\x15", u"\x15"});
  EXPECT_EQ(list_expand_to_line(list(), 2), 2);  // open already: the line itself
}

}  // namespace
}  // namespace qe::test
