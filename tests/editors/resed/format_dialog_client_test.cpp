// The format replacement dialog driven event by event by the designer's own
// task on a real server on the memory display: the designer's form, and the
// fixture window as the edited resource.
#include "editors/resed/format_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/tree_codes.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "tests/editors/resed/designer_client.h"

namespace {

using namespace qe::resed;

constexpr int kPanel = 2;

class FormatDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("fmtdlg");
    if (::testing::Test::HasFatalFailure()) return;
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(designer().form_rsc, 0);
  }
  static void TearDownTestSuite() {
    designer() = Designer{};
    client().stop();
  }
  // A fresh copy of the fixture, with its object names, for every test.
  void SetUp() override {
    qe_set_expert_mode(1);
    designer().edited_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/FormatWindow");
    qe_set_expert_mode(0);
    ASSERT_GE(designer().edited_rsc, 0);
    qe__rs_change(designer().form_rsc);
    d_.open();
  }
  void TearDown() override { d_.close(); }

  qe::Object desc(int object) {
    CurrentRsc edited(designer().edited_rsc);
    qe::Object o{};
    EXPECT_EQ(qe_get_obj_desc(kPanel, object, &o), 1) << object;
    return o;
  }
  // Every window and every type ticked, as the buttons do it.
  void tick_everything() {
    qe_set_pos(kFormatTree, kFormatPages, kWindowsPage);
    d_.event(kTickAll, -1);
    qe_set_pos(kFormatTree, kFormatPages, kTypesPage);
    d_.event(kTickAll, -1);
  }
  static std::u16string line(char16_t code, int icon, const std::u16string& name) {
    return std::u16string(1, code) + form_icon(icon) + u" " + name;
  }
  static bool inactive(int object) { return (qe_get_attr(kFormatTree, object) & 0x100) != 0; }
  // The lines list `object` holds.
  static std::vector<std::u16string> shown(int object) {
    int n = 0;
    qe_wchar** list = qe_get_textlistW(kFormatTree, object, &n);
    std::vector<std::u16string> out;
    for (int i = 0; list && i < n; ++i) out.emplace_back(reinterpret_cast<const char16_t*>(list[i]));
    if (list) qe_free_list(list, n);
    return out;
  }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
  FormatDialog d_;
};

TEST_F(FormatDialogTest, OpensWithTheWindowsUntickedAndNoHits) {
  EXPECT_EQ(d_.window_lines, std::vector<std::u16string>{form_icon(kUntickedIcon) + u" PANEL"});
  EXPECT_EQ(shown(kWindowTicks), d_.window_lines);
  EXPECT_TRUE(d_.hits.empty());
  EXPECT_EQ(qe_get_pos(kFormatTree, kFormatPages), kWindowsPage);
  EXPECT_TRUE(inactive(kSearchButton));
  EXPECT_TRUE(inactive(kReplaceButton));
  EXPECT_FALSE(inactive(kTickAll));
}

TEST_F(FormatDialogTest, TicksFollowTheMarks) {
  d_.event(kTickAll, -1);
  EXPECT_EQ(shown(kWindowTicks), std::vector<std::u16string>{form_icon(kTickedIcon) + u" PANEL"});
  uint8_t marks[1] = {};
  qe_get_lmarks(kFormatTree, kWindowTicks, marks, 1);
  EXPECT_EQ(marks[0], 1) << "the mark stays with its new tick";
  qe_set_mark(kFormatTree, kWindowTicks, 0, 0);
  d_.event(-58, kWindowTicks);
  EXPECT_EQ(shown(kWindowTicks), std::vector<std::u16string>{form_icon(kUntickedIcon) + u" PANEL"});
}

TEST_F(FormatDialogTest, SearchListsWhatWouldChangeNeverTheIcon) {
  tick_everything();
  d_.replace.colour = 4;
  d_.event(kSearchButton, -1);
  char16_t control[kControlUnits + 1] = {};
  qe_make_text_ctrlW(control, 250, -1, -1, -1);
  const std::vector<std::u16string> expected = {std::u16string(control, kControlUnits) + u"PANEL",
                                                line(kLeaf, kTickedIcon, u"GREEN_TEXT"),
                                                line(kLastLeaf, kTickedIcon, u"PLAIN_BUTTON")};
  EXPECT_EQ(d_.hit_lines, expected);
  EXPECT_EQ(shown(kHitList), expected);
  ASSERT_EQ(d_.hits.size(), 3u);
  EXPECT_EQ(d_.hits[0].object, -1);
  EXPECT_EQ(d_.hits[1].object, 20);
  EXPECT_EQ(d_.hits[2].object, 22);
  EXPECT_EQ(qe_get_pos(kFormatTree, kFormatPages), kHitsPage);
  EXPECT_FALSE(inactive(kReplaceButton));
  EXPECT_TRUE(inactive(kSearchButton));

  // With nothing to replace nothing is listed.
  d_.replace = format_criteria{};
  d_.event(kSearchButton, -1);
  EXPECT_TRUE(d_.hit_lines.empty());
  EXPECT_TRUE(inactive(kReplaceButton));
  EXPECT_FALSE(inactive(kSearchButton));
}

TEST_F(FormatDialogTest, ReplaceWritesOnlyTickedHits) {
  tick_everything();
  d_.replace.colour = 4;
  d_.event(kSearchButton, -1);
  ASSERT_EQ(d_.hit_lines.size(), 3u);
  qe_set_mark(kFormatTree, kHitList, 1, 0);
  d_.event(-58, kHitList);
  d_.event(kReplaceButton, -1);
  EXPECT_TRUE(d_.written);
  EXPECT_EQ(desc(20).color, 9) << "unticked";
  EXPECT_EQ(desc(22).color, 4);
  EXPECT_EQ(desc(21).color, 4);
  EXPECT_EQ(shown(kHitList)[1], line(kLeaf, kUntickedIcon, u"GREEN_TEXT"));
  EXPECT_EQ(shown(kHitList)[2], line(kLastLeaf, kReplacedIcon, u"PLAIN_BUTTON"));
}

TEST_F(FormatDialogTest, UntickedWindowOrTypeListsNothing) {
  struct Case {
    const char* what;
    bool window, types;
  } cases[] = {{"no window", false, true}, {"no type", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe_set_pos(kFormatTree, kFormatPages, kWindowsPage);
    d_.event(c.window ? kTickAll : kTickNone, -1);
    qe_set_pos(kFormatTree, kFormatPages, kTypesPage);
    d_.event(c.types ? kTickAll : kTickNone, -1);
    d_.replace.colour = 4;
    d_.event(kSearchButton, -1);
    EXPECT_TRUE(d_.hits.empty());
  }
}

TEST_F(FormatDialogTest, ColourFieldsShowTheirValue) {
  struct Case {
    int value;
    std::u16string text;
  } cases[] = {{-3, u"(keep)"}, {-2, u"(any)"}, {-1, u"(default)"}, {254, u"(none)"}};
  for (const Case& c : cases) {
    colour_sample(kFormatTree, kSearchColour, c.value);
    char16_t text[256] = {};
    qe_get_textW(kFormatTree, kSearchColour, text, 0);
    EXPECT_EQ(std::u16string(text), c.text) << c.value;
  }
  colour_sample(kFormatTree, kSearchColour, 4);
  char16_t text[256] = {};
  qe_get_textW(kFormatTree, kSearchColour, text, 0);
  char16_t control[kControlUnits + 1] = {};
  qe_make_text_ctrlW(control, -1, 4, -1, -1);
  EXPECT_EQ(std::u16string(text).substr(0, kControlUnits), std::u16string(control, kControlUnits));
}

TEST_F(FormatDialogTest, FontSelectorsOfferAnyOrKeepThenTheFamilies) {
  ASSERT_FALSE(d_.families.empty());
  struct Case {
    int search_position, replace_position;
    int32_t search_font, replace_font;
  } cases[] = {{0, 0, kFormatAny, kFormatAny}, {1, 1, d_.families[0].id, d_.families[0].id}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search_position);
    qe_set_pos(kFormatTree, kSearchFont, c.search_position);
    qe_set_pos(kFormatTree, kReplaceFont, c.replace_position);
    type_switches types{};
    d_.read_criteria(&types);
    EXPECT_EQ(d_.search.font, c.search_font);
    EXPECT_EQ(d_.replace.font, c.replace_font);
  }
  // Heights and styles start at any and keep.
  EXPECT_EQ(d_.search.height, kFormatAny);
  EXPECT_EQ(d_.search.style, kStyleAny);
  EXPECT_EQ(d_.replace.height, kFormatAny);
  EXPECT_EQ(d_.replace.style, kFormatAny);
}

TEST_F(FormatDialogTest, ButtonsFollowThePage) {
  struct Case {
    int page;
    bool hits;
    bool ticks, search, replace;
  } cases[] = {{kWindowsPage, false, true, false, false}, {kTypesPage, false, true, false, false},
               {kValuesPage, false, false, true, false},  {kHitsPage, false, false, true, false},
               {kHitsPage, true, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page * 10 + c.hits);
    d_.hits.clear();
    if (c.hits) d_.hits = {{kPanel, -1}, {kPanel, 20}};
    qe_set_pos(kFormatTree, kFormatPages, c.page);
    replace_buttons(d_, 0);
    EXPECT_EQ(!inactive(kTickAll), c.ticks);
    EXPECT_EQ(!inactive(kTickNone), c.ticks);
    EXPECT_EQ(!inactive(kSearchButton), c.search);
    EXPECT_EQ(!inactive(kReplaceButton), c.replace);
  }
  replace_buttons(d_, 1);
  EXPECT_TRUE(inactive(kTickAll) && inactive(kReplaceButton));
  EXPECT_FALSE(inactive(kSearchButton));
}

}  // namespace
