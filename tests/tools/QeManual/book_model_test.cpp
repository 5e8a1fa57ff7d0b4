// The book viewer's model: the contents tree and what the list shows of it,
// the index register and the history.
#include "tools/QeManual/book_model.h"

#include <gtest/gtest.h>

namespace {

using qe::manual::ContentsTree;
using qe::manual::Text;

const Text kBook =
    u"1. Start\ntext\n2. Two\n2.1.\tFirst\n2.1.1. Deep\n2.1.2. Deeper\n2.2. Second\n3. Three\n"
    u"not 4. a heading\n";

std::vector<Text> shown_headings(const ContentsTree& t) {
  std::vector<Text> out;
  for (size_t i : t.shown()) out.push_back(t.tree()[i].heading);
  return out;
}

TEST(ContentsTree, WithoutCoverStartsAtTheFirstChapter) {
  ContentsTree t;
  t.build(kBook, {}, false, u"About");
  EXPECT_EQ(shown_headings(t), (std::vector<Text>{u"1. Start", u"2. Two", u"3. Three"}));
  EXPECT_EQ(t.tree()[0].icon, qe::manual::kIconPage);
  EXPECT_EQ(t.tree()[1].icon, qe::manual::kIconClosed);
}

TEST(ContentsTree, WithCoverStartsWithTheCoverLine) {
  ContentsTree t;
  t.build(kBook, {}, true, u"About");
  ASSERT_GE(t.shown().size(), 1u);
  EXPECT_TRUE(t.tree()[t.shown()[0]].cover);
  EXPECT_EQ(t.number_of(0), u"");
  const Text line = t.line_text(t.shown()[0], 0, 56);
  EXPECT_EQ(line.substr(line.size() - 6), u" About");
  EXPECT_EQ(qe::manual::icon_of(line, 0), qe::manual::kIconPage);
}

TEST(ContentsTree, OpensDirectChildrenAndClosesEveryDeeperLine) {
  ContentsTree t;
  t.build(kBook, {}, false, u"");
  EXPECT_EQ(t.toggle(1), 2);  // "2. Two"
  EXPECT_EQ(shown_headings(t),
            (std::vector<Text>{u"1. Start", u"2. Two", u"2.1. First", u"2.2. Second", u"3. Three"}));
  EXPECT_EQ(t.tree()[t.shown()[2]].icon, qe::manual::kIconClosedDeep);  // it has sub-chapters
  EXPECT_EQ(t.tree()[t.shown()[3]].icon, qe::manual::kIconPage);
  EXPECT_EQ(t.toggle(2), 2);  // "2.1. First"
  EXPECT_EQ(t.shown().size(), 7u);
  EXPECT_EQ(t.number_of(3), u"2.1.1.");
  EXPECT_EQ(t.toggle(1), -4);  // closing "2. Two" removes the opened grandchildren too
  EXPECT_EQ(shown_headings(t), (std::vector<Text>{u"1. Start", u"2. Two", u"3. Three"}));
  EXPECT_EQ(t.toggle(0), 0);  // a page has nothing to open
  EXPECT_EQ(t.find_shown(u"3"), 2);
}

TEST(ContentsTree, LinesShowDepthIconAndTab) {
  ContentsTree t;
  t.build(kBook, {}, false, u"");
  t.toggle(1);
  const Text deep = t.line_text(t.shown()[2], 0, 56);
  EXPECT_EQ(deep[0], qe::manual::kHalfSpace);
  EXPECT_EQ(qe::manual::icon_of(deep, 1), qe::manual::kIconClosedDeep);
  EXPECT_EQ(deep.substr(1 + qe::manual::kIconLength), u"2.1.\tFirst");
  const Text top = t.line_text(t.shown()[1], 0, 56);
  EXPECT_EQ(qe::manual::control_type(top, qe::manual::kIconLength), 58);  // level 1 is bold
}

TEST(IndexRegister, IsSortedAndFilteredByMatchPosition) {
  const Text book =
      u"<a name=\"b\" index=\"beta value\">\n<a name=\"f\" index=\"qe_open()\">\n<a name=\"v\" index=\"VALUE\">\n"
      u"<a name=\"n\">\n<a name=\"o\" index=\"open\">\n";
  const auto all = qe::manual::build_index(book);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].text, u"VALUE");
  EXPECT_EQ(all[0].anchor, u"#v");
  const auto open = qe::manual::filter_index(all, u"open");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].text, u"open");  // matched at 0
  EXPECT_EQ(open[1].text, u"qe_open()");
  const auto value = qe::manual::filter_index(all, u"value");
  ASSERT_EQ(value.size(), 2u);
  EXPECT_EQ(value[0].text, u"VALUE");  // upper-cased match at 0
  EXPECT_EQ(value[1].text, u"beta value");
  const auto paren = qe::manual::filter_index(
      {{u"#a", u"xopen"}, {u"#b", u"xopen()"}, {u"#c", u"xopen a"}}, u"open");
  EXPECT_EQ(paren[0].text, u"xopen()");
  EXPECT_EQ(paren[1].text, u"xopen");
  EXPECT_EQ(qe::manual::filter_index(all, u"").size(), all.size());
}

TEST(History, AddsEachSectionOnceAndStopsAtTheEnds) {
  qe::manual::History h;
  EXPECT_FALSE(h.add(u""));
  EXPECT_TRUE(h.add(u"1."));
  EXPECT_FALSE(h.can_back());
  EXPECT_FALSE(h.add(u"1."));
  EXPECT_TRUE(h.add(u"#anchor"));
  EXPECT_EQ(h.size(), 2u);
  EXPECT_TRUE(h.can_back());
  EXPECT_FALSE(h.can_forward());
  EXPECT_TRUE(h.back());
  EXPECT_EQ(h.current(), u"1.");
  EXPECT_FALSE(h.back());
  EXPECT_TRUE(h.forward());
  EXPECT_FALSE(h.forward());
  EXPECT_EQ(h.current(), u"#anchor");
}

}  // namespace

#include "tools/QeManual/manual_options.h"

namespace {

// The installation's book of the text editor is found and has a contents, an
// index and a cover with its title.
TEST(InstalledBook, TextEditorBookIsComplete) {
  const std::string path = qe::manual::resolve_book(QE_BINARY_DIR, "QeWrite", "en");
  ASSERT_EQ(path, QE_BINARY_DIR "/Help/QeWrite/EN/QeWrite");
  Text book, cover;
  ASSERT_TRUE(qe::manual::read_help_text(path + ".hlp", &book));
  ASSERT_TRUE(qe::manual::read_help_text(QE_BINARY_DIR "/Help/QeWrite/EN/cover.txt", &cover));
  const auto keys = qe::manual::parse_cover_keys(cover);
  EXPECT_EQ(keys.bookname, u"QeWrite text editor");
  ContentsTree t;
  t.build(book, keys.keywords, true, u"About");
  EXPECT_GE(t.shown().size(), 6u);
  const auto index = qe::manual::build_index(book);
  EXPECT_GE(index.size(), 5u);
  for (const auto& e : index) EXPECT_EQ(e.anchor[0], u'#');
  Text library_cover;
  ASSERT_TRUE(qe::manual::read_help_text(QE_BINARY_DIR "/Help/cover.txt", &library_cover));
  EXPECT_FALSE(qe::manual::parse_cover_keys(library_cover).caption.empty());
}

}  // namespace
