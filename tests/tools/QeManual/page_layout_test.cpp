// Page layout: the element lists small help texts give, with characters of a
// fixed width, and texts whose damage must not take the layout down.
#include "tools/QeManual/page_layout.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/fixtures.h"

namespace {

using qe::manual::FontSpec;
using qe::manual::Text;

constexpr int kWidth = 6;

class FixedMetrics : public qe::manual::Metrics {
 public:
  int char_width(const FontSpec& f, char16_t c) override { return c > 255 ? f.height : kWidth; }
  int tab_width(const FontSpec&) override { return 4 * kWidth; }
};

// One placed line or picture of a page.
struct Placed {
  int x = 0, y = 0;
  Text text;  // empty for a picture
  FontSpec font;
  bool picture = false;
};

std::vector<uint8_t> bmp(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + size_t(row * height));
  const auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return b;
}

class PageLayoutTest : public ::testing::Test {
 protected:
  PageLayoutTest() {
    env_.metrics = &metrics_;
    env_.book_dir = dir_.path();
    env_.install_dir = dir_.path();
  }

  int lay_out(const Text& text, const Text& section = {}, bool force = true, int width = 500) {
    text_ = text;
    qe::manual::LayoutRequest r;
    r.text = &text_;
    r.section = section;
    r.force = force;
    r.view_width = width;
    r.view_height = 300;
    return page_.lay_out(r, env_);
  }

  std::vector<Placed> placed() const {
    std::vector<Placed> out;
    FontSpec font;
    const auto& e = page_.elements();
    for (size_t i = 0; i + 1 < e.size(); ++i) {
      if (e[i].code == 7) font = {e[i].value1, e[i].value2};
      if (e[i].code != QE_GPOS) continue;
      Placed p{e[i].value1, e[i].value2, {}, font, e[i + 1].code == QE_GBITMAP_MEM};
      if (const Text* t = page_.text_of(e[i + 1])) p.text = *t;
      out.push_back(p);
    }
    return out;
  }

  std::optional<Placed> line_with(const Text& part) const {
    for (const Placed& p : placed())
      if (p.text.find(part) != Text::npos) return p;
    return std::nullopt;
  }

  qe::test::TempDir dir_;
  FixedMetrics metrics_;
  qe::manual::LayoutEnv env_;
  qe::manual::PageLayout page_;
  Text text_;
};

TEST(FontTable, DerivesTheLevelsFromTheBodyFont) {
  const auto small = qe::manual::FontTable::from_body(12, 56);
  EXPECT_EQ(small.level[0], (FontSpec{12, 56}));
  EXPECT_EQ(small.level[1], (FontSpec{24, 58}));
  EXPECT_EQ(small.level[2], (FontSpec{20, 58}));
  EXPECT_EQ(small.level[3], (FontSpec{16, 58}));
  EXPECT_EQ(small.level[4], (FontSpec{14, 58}));
  EXPECT_EQ(small.level[8], (FontSpec{12, 58}));
  const auto large = qe::manual::FontTable::from_body(16, 8);
  EXPECT_EQ(large.level[3], (FontSpec{18, 10}));
  EXPECT_EQ(large.level[4], (FontSpec{18, 10}));
  EXPECT_EQ(large.level[5], (FontSpec{16, 10}));
}

TEST_F(PageLayoutTest, HeadingsGetASingleBlankAndTheirFont) {
  lay_out(u"1. One\n2.1.\t  Title\ntext\n2.1.\n");
  const auto heading = line_with(u"Title");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text, u"2.1. Title");
  EXPECT_EQ(heading->x, 16);
  EXPECT_EQ(heading->font, (FontSpec{20, 58}));
  const auto body = line_with(u"text");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->x, 32);
  EXPECT_EQ(body->font, (FontSpec{12, 56}));
  EXPECT_LT(body->y, heading->y);
  bool alone = false;
  for (const Placed& p : placed()) alone = alone || p.text == u"2.1.";
  EXPECT_TRUE(alone);
}

TEST_F(PageLayoutTest, KeywordLinesAloneGetTheKeywordFont) {
  lay_out(u"Parameter:\nParameter: with text\n");
  const auto alone = line_with(u"Parameter:");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->font, (FontSpec{12, 58}));
  const auto with = line_with(u"with text");
  ASSERT_TRUE(with);
  EXPECT_EQ(with->font, (FontSpec{12, 56}));
}

TEST_F(PageLayoutTest, FontCommandHoldsUntilDefault) {
  lay_out(u"before\n|FONT: TIMES BOLD 14\ntimes one\ntimes two\n|FONT:DEFAULT\nafter\n");
  EXPECT_EQ(line_with(u"before")->font, (FontSpec{12, 56}));
  EXPECT_EQ(line_with(u"times one")->font, (FontSpec{14, 10}));
  EXPECT_EQ(line_with(u"times two")->font, (FontSpec{14, 10}));
  EXPECT_EQ(line_with(u"after")->font, (FontSpec{12, 56}));
}

TEST_F(PageLayoutTest, LongLinesWrapButNotWithParenthesesAndTab) {
  Text words;
  for (int i = 0; i < 40; ++i) words += u"word ";
  lay_out(words + u"\nfunc()\t" + words + u"\n", {}, true, 300);
  int wrapped = 0;
  for (const Placed& p : placed())
    if (p.text.find(u"word") != Text::npos && p.text.find(u"func") == Text::npos) {
      ++wrapped;
      EXPECT_LE(p.x + int(p.text.size()) * kWidth, 300 - 24 + kWidth) << qe::manual::to_utf8(p.text);
    }
  EXPECT_GT(wrapped, 1);
  const auto table = line_with(u"func()");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->text, u"func()\t" + words);
}

TEST_F(PageLayoutTest, BulletsOnlyAfterALineEnd) {
  lay_out(u"* first\ntext\n* item\n  more of it\n\nplain\n");
  const Text icon = qe::manual::icon_sequence(0, 8);
  EXPECT_EQ(line_with(u"first")->text, u"* first");
  const auto item = line_with(u"item");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text, icon + u"\u303Fitem");
  const auto more = line_with(u"more of it");
  ASSERT_TRUE(more);
  EXPECT_EQ(more->text, u"more of it");
  EXPECT_EQ(more->x, 16 + 16 + 32);
  EXPECT_EQ(line_with(u"plain")->x, 32);
}

TEST_F(PageLayoutTest, PicturesBesideOrCentred) {
  ASSERT_TRUE(qe::test::write_file(dir_.file("small.bmp"), [] {
    auto b = bmp(20, 20);
    return std::vector<unsigned char>(b.begin(), b.end());
  }()));
  ASSERT_TRUE(qe::test::write_file(dir_.file("wide.bmp"), [] {
    auto b = bmp(100, 40);
    return std::vector<unsigned char>(b.begin(), b.end());
  }()));
  lay_out(u"top\n|BITMAP:small.bmp\nbeside\n|BITMAP:CENTRED,wide.bmp\nbelow\n");
  const auto all = placed();
  std::vector<Placed> pictures;
  for (const Placed& p : all)
    if (p.picture) pictures.push_back(p);
  ASSERT_EQ(pictures.size(), 2u);
  const auto beside = line_with(u"beside");
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->x, 16 + 16 + 20 + 16);
  EXPECT_EQ(beside->y, pictures[0].y);
  EXPECT_EQ(pictures[1].x, (500 - 100) / 2);
  const auto below = line_with(u"below");
  EXPECT_EQ(below->x, 32);
  EXPECT_LT(below->y, pictures[1].y);
  // The picture data travel by handle.
  for (const auto& e : page_.elements())
    if (e.code == QE_GBITMAP_MEM) EXPECT_NE(qe_vector_handle_ptr(e.value1), nullptr);
}

TEST_F(PageLayoutTest, PicturesThatAreNoBitmapsAreLeftOut) {
  ASSERT_TRUE(qe::test::write_file(dir_.file("fake.bmp"), std::string("BM not really a bitmap header")));
  ASSERT_TRUE(qe::test::write_file(dir_.file("text.bmp"), std::string(200, 'x')));
  lay_out(u"|BITMAP:fake.bmp\n|BITMAP:text.bmp\n|BITMAP:missing.bmp\nstill here\n");
  for (const Placed& p : placed()) EXPECT_FALSE(p.picture);
  EXPECT_TRUE(line_with(u"still here"));
}

TEST_F(PageLayoutTest, ColourCommandNeedsSixDigits) {
  lay_out(u"|COLOR:#12345\ntext\n");
  EXPECT_EQ(page_.background_rgb(), -1);
  lay_out(u"|COLOR:#12345g\ntext\n");
  EXPECT_EQ(page_.background_rgb(), -1);
  lay_out(u"|COLOR:#a0B0c0\ntext\n");
  EXPECT_EQ(page_.background_rgb(), 0xA0B0C0);
}

TEST_F(PageLayoutTest, ChaptersRunToTheNextOfTheirLevel) {
  const Text book = u"1. One\nintro\n2. Two\n2.1. Sub\nsub text\n2.2. Next\nnext text\n3. Three\n";
  lay_out(book, u"2.");
  EXPECT_TRUE(line_with(u"sub text"));
  EXPECT_TRUE(line_with(u"next text"));
  EXPECT_FALSE(line_with(u"intro"));
  EXPECT_FALSE(line_with(u"Three"));
  lay_out(book, u"2.1.");
  EXPECT_TRUE(line_with(u"sub text"));
  EXPECT_FALSE(line_with(u"next text"));
  // The same chapter again without force is not laid out again.
  EXPECT_EQ(lay_out(book, u"2.1.", false), 0);
  EXPECT_NE(lay_out(book, u"2.2.", false), 0);
  // A chapter that is not there gives an empty page.
  EXPECT_NE(lay_out(book, u"9.", false), 0);
  EXPECT_TRUE(placed().empty());
}

TEST_F(PageLayoutTest, AnchorsStartAtTheirChapterAndScrollToTheirLine) {
  Text book = u"1. One\n";
  for (int i = 0; i < 80; ++i) book += u"filler line\n";
  book += u"<a name=\"here\" index=\"Here\">the anchored line\n2. Two\n";
  lay_out(book, u"#here");
  ASSERT_TRUE(line_with(u"One"));
  const auto anchored = line_with(u"the anchored line");
  ASSERT_TRUE(anchored);
  EXPECT_TRUE(line_with(u"Two"));  // to the end of the text
  // The anchor's line is at the top of the view.
  EXPECT_GE(page_.top(), anchored->y);
  EXPECT_LE(page_.top() - 300, anchored->y);
  EXPECT_GE(page_.top() - 300, page_.lowest());
}

TEST_F(PageLayoutTest, LinksAreFoundUnderThePoint) {
  lay_out(u"see <a href=\"#target\" target=\"_blank\">the target</a> here\n");
  ASSERT_EQ(page_.links().size(), 1u);
  const auto line = line_with(u"the target");
  ASSERT_TRUE(line);
  Text href, target;
  // "see " is four characters: the fifth lies on the link.
  EXPECT_TRUE(page_.find_link(line->x + 5 * kWidth + 1, line->y + 2, env_, &href, &target, nullptr));
  EXPECT_EQ(href, u"#target");
  EXPECT_EQ(target, u"_blank");
  EXPECT_FALSE(page_.find_link(line->x + 1, line->y + 2, env_, &href, &target, nullptr));
  EXPECT_FALSE(page_.find_link(line->x + 25 * kWidth, line->y + 2, env_, &href, &target, nullptr));
}

TEST_F(PageLayoutTest, TextsTravelByHandle) {
  lay_out(u"one\ntwo\n");
  for (const auto& e : page_.elements())
    if (e.code == QE_GTEXTW) {
      const auto* p = static_cast<const char16_t*>(qe_vector_handle_ptr(e.value1));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Text(p), *page_.text_of(e));
    }
}

// Damaged texts: laid out without what is broken.
class DamagedText : public PageLayoutTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedText, IsLaidOutWithoutACrash) {
  Text t;
  switch (GetParam()) {
    case 0: t = u"<b>bold never closed\n<a href=\"x\">link never closed\n<a href=\"y"; break;
    case 1: t = Text(40000, u'x') + u"\nafter"; break;
    case 2: t = u"|FONT:" + Text(2000, u'y') + u"\nafter"; break;
    case 3: t = Text{qe::manual::kControl} + u"\n" + Text{qe::manual::kIconMark, u'1'}; break;
    case 4: t = u"<a name=\"\" index=\"\"><a name=>\n|BITMAP:\n|BITMAP:,\n|COLOR:#\n|"; break;
    default: t = u"\r\r\n\n*\t\nD \n" + Text(50, u'\t') + u"*"; break;
  }
  EXPECT_NE(lay_out(t), 0);
  for (const Placed& p : placed()) EXPECT_LE(p.text.size(), 32768u);
  if (GetParam() == 1 || GetParam() == 2) EXPECT_TRUE(line_with(u"after"));
}

INSTANTIATE_TEST_SUITE_P(Texts, DamagedText, ::testing::Range(0, 6));

TEST(WordAt, StopsAtSeparatorsAndSkipsSequences) {
  const Text t = qe::manual::control_sequence(58, 2, 12) + u"call qe_set_text(x), now";
  EXPECT_EQ(qe::manual::word_at(t, 4 + 6), u"qe_set_text(x)");
  EXPECT_EQ(qe::manual::word_at(t, 4 + 4), u"");
  EXPECT_EQ(qe::manual::word_at(u"a.b", 2), u"b");
}

}  // namespace
