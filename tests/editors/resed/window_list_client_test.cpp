// The window list of the designer built by the test's own task on a real
// server on the memory display: the designer's form holds list 57, the
// fixture resources are the edited ones.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/resed/object_lines.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using qe::resed::designer;
using qe::resed::tree_list_lines;
using Line = std::u16string;

const std::string kFixtures = QE_BINARY_DIR "/RSC/tests/";

class WindowList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("wlist");
    if (::testing::Test::HasFatalFailure()) return;
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(designer().form_rsc, 0);
    qe__rs_change(designer().form_rsc);
    qe_change_typ(0, 57, 6);
    const int32_t tabs[] = {200, -1};
    qe_set_tabs(0, 57, 0, 2, tabs);
    if (qe_text_formatingW(u"%s")) qe_set_captionW(0, -1, u"%s", u"WindowList");
    else qe_set_captionW(0, -1, u"WindowList");
    // With the names of trees and objects, as the designer loads resources.
    qe_set_expert_mode(1);
    main_rsc() = load(kFixtures + "WindowList", {3, 4});
    windows_only_rsc() = load(kFixtures + "WindowsOnly", {0});
    qe_set_expert_mode(0);
  }
  static void TearDownTestSuite() {
    client().stop();
  }
  // Forms make windows of structure -1; the designer's windows have 0.
  static int load(const std::string& path, std::initializer_list<int> windows) {
    EXPECT_GE(qe_rs_load_sharedA(path.c_str()), 0) << path;
    const int id = qe_rs_name();
    for (int tree : windows) {
      qe::Object o{};
      EXPECT_GE(qe_get_obj_desc(tree, -1, &o), 0);
      o.structur = 0;
      qe_set_obj_desc(tree, -1, &o);
    }
    qe__rs_change(designer().form_rsc);
    return id;
  }
  void SetUp() override { edit(main_rsc(), "WindowList"); }
  void edit(int rsc, const std::string& name) {
    designer().edited_rsc = rsc;
    designer().edited_rsc_name = name;
    designer().show_info = designer().show_pools = true;
    designer().show_windows = designer().show_dialogs = true;
    for (auto& slot : designer().editors) slot = {};
  }
  // The lines the list object holds.
  static std::vector<Line> shown() {
    qe::resed::CurrentRsc form(designer().form_rsc);
    int n = 0;
    qe_wchar** list = qe_get_textlistW(0, 57, &n);
    std::vector<Line> out;
    for (int i = 0; list && i < n; ++i) out.emplace_back(list[i]);
    qe_free_list(list, n);
    return out;
  }
  static std::vector<Line> display_copies() {
    std::vector<Line> out;
    for (const Line& l : tree_list_lines()) out.push_back(qe::resed::row_display_copy(l));
    return out;
  }
  static int find_line(const std::string& name) {
    const std::vector<Line>& lines = tree_list_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      Line n;
      qe::resed::tree_row_name_of(lines[i], &n);
      if (n == qe::resed::widen(name)) return int(i);
    }
    return -1;
  }
  static int glyph_column(int line) { return int(qe::resed::prefix_length(tree_list_lines()[size_t(line)])) - 1; }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
  static qe::test::TempDir& dir() { return client().dir(); }
  static int& main_rsc() {
    static int r = -1;
    return r;
  }
  static int& windows_only_rsc() {
    static int r = -1;
    return r;
  }
};

// The documented inline codes, written out by hand.
Line icon(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%5d", n);
  return Line{4, char16_t('0' + designer().form_rsc), u'-'} + qe::resed::widen(b);
}
Line symbol(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%5d", n);
  return Line{4, u'/', u'/'} + qe::resed::widen(b);
}
const Line kBold{0xFFFF, u'j', u'/', u'/'};
Line codes(std::initializer_list<char16_t> c) { return Line(c); }

TEST_F(WindowList, FixtureShowsEverySectionAsTheTableSays) {
  ASSERT_EQ(qe::resed::tree_list_build(1, 0), 0);
  // 24 records, 3 texts and 2 icons.
  const long sum = 29;
  const std::vector<Line> expected = {
      icon(37) + kBold + u"WindowList",
      codes({20}) + icon(25) + u" " + kBold + u"Information",
      codes({17, 18}) + u"Format: 43\tVersion >= 7.1.xx",
      codes({17, 18}) + u"Edition: 2",
      codes({17, 18}) + u"Language: (none)",
      codes({17, 18}) + u"Objects: " + qe::resed::widen(std::to_string(sum)),
      codes({17, 18}) + u"Windows: 2",
      codes({17, 21}) + u"Dialogs: 6",
      codes({20}) + icon(69) + u" " + kBold + u"Pools",
      codes({17, 18}) + icon(3) + u" Texts",
      codes({17, 18}) + icon(23) + u" Icons",
      codes({17, 18}) + icon(27) + u" Bitmaps",
      codes({17, 18}) + icon(63) + u" Fonts",
      codes({17, 21}) + icon(76) + u" Vector objects",
      codes({20}) + icon(69) + u" " + kBold + u"Windows",
      codes({17, 19}) + icon(20) + codes({16}) + u"LISTER\tLister",
      codes({17, 22}) + icon(19) + codes({16}) + u"MAIN\tMain window",
      codes({23}) + icon(69) + u" " + kBold + u"Dialogs",
      codes({16, 18}) + symbol(0) + codes({16}) + u"D100",
      codes({16, 18}) + symbol(1) + codes({16}) + u"D101",
      codes({16, 18}) + symbol(2) + codes({16}) + u"D102",
      codes({16, 18}) + symbol(11) + codes({16}) + u"D111",
      codes({16, 18}) + icon(22) + codes({16}) + u"D112",
      codes({16, 21}) + icon(75) + codes({16}) + u"D213",
  };
  EXPECT_EQ(tree_list_lines(), expected);
  EXPECT_EQ(shown(), display_copies());
}

TEST(WindowListFormats, VersionFollowsTheFormatNumber) {
  const struct {
    long format;
    const char16_t* text;
  } cases[] = {{39, u"Version <= 6.3.xx"}, {40, u"Version <= 6.3.xx"}, {41, u"Version >= 6.6.xx"},
               {42, u"Version >= 6.6.xx"}, {43, u"Version >= 7.1.xx"}, {50, u"Version >= 7.1.xx"}};
  for (const auto& c : cases) EXPECT_EQ(Line(qe::resed::format_version_text(c.format)), c.text) << c.format;
}

TEST_F(WindowList, SectionsFollowTheirFlags) {
  designer().show_info = designer().show_pools = false;
  designer().show_windows = false;
  qe::resed::tree_list_build(1, 0);
  const std::vector<Line>& lines = tree_list_lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], codes({19}) + icon(25) + u" " + kBold + u"Information");
  EXPECT_EQ(lines[2], codes({19}) + icon(69) + u" " + kBold + u"Pools");
  // The window header collapsed, the dialog header and its dialogs next.
  EXPECT_EQ(lines[3], codes({19}) + icon(69) + u" " + kBold + u"Windows");
  EXPECT_EQ(lines[4], codes({23}) + icon(69) + u" " + kBold + u"Dialogs");

  edit(windows_only_rsc(), "WindowsOnly");
  qe::resed::tree_list_build(1, 0);
  EXPECT_EQ(tree_list_lines().back(), codes({21}) + icon(69) + u" " + kBold + u"Dialogs");
  EXPECT_EQ(shown(), display_copies());
}

TEST_F(WindowList, PoolLinesNeverExpand) {
  qe::resed::tree_list_build(1, 0);
  for (int i = 9; i <= 13; ++i) {
    const Line& l = tree_list_lines()[size_t(i)];
    EXPECT_FALSE(qe::resed::is_expandable(l[1])) << i;
    EXPECT_EQ(qe::resed::tree_row_name(nullptr, i), -1) << i;
  }
}

TEST_F(WindowList, RowNamesAndIcons) {
  qe::resed::tree_list_build(1, 0);
  Line name;
  EXPECT_EQ(qe::resed::tree_row_name(&name, find_line("MAIN")), 0);
  EXPECT_EQ(name, u"MAIN");
  EXPECT_EQ(qe::resed::tree_row_name(&name, find_line("D213")), 0);
  EXPECT_EQ(qe::resed::row_icon_number(find_line("D100")), 0);
  EXPECT_EQ(qe::resed::row_icon_number(find_line("D111")), 11);
  EXPECT_EQ(qe::resed::tree_row_name(&name, 2), -1);  // an information line
  EXPECT_EQ(qe::resed::tree_row_name(&name, -1), -1);
  EXPECT_EQ(qe::resed::tree_row_name(&name, 10000), -1);
  name = codes({17, 18}) + icon(21) + codes({16}) + u"GIVEN\tcaption";
  EXPECT_EQ(qe::resed::tree_row_name(&name, -2), 0);
  EXPECT_EQ(name, u"GIVEN");
  // Icon 0 of the pool reads as 0 like the built-in symbol 0x8000.
  tree_list_lines().push_back(codes({16, 18}) + icon(0) + codes({16}) + u"ZERO");
  EXPECT_EQ(qe::resed::row_icon_number(int(tree_list_lines().size()) - 1), 0);
}

TEST_F(WindowList, ObjectLinesOfAnExpandedWindow) {
  qe::resed::tree_list_build(1, 0);
  const size_t collapsed = tree_list_lines().size();
  const int main_line = find_line("MAIN");
  qe::resed::tree_list_toggle(main_line, 1);
  const std::vector<Line> expected = {
      codes({17, 16, 19}) + icon(11) + codes({16}) + u"MAIN_MENU\tFile",
      codes({17, 16, 18}) + icon(14) + codes({16}) + u"GROUP_BOX\t" + kBold + u"Frame",
      codes({17, 16, 17, 21}) + icon(10) + codes({16}) + u"GO_BUTTON\tGo",
      codes({17, 16, 22}) + icon(29) + codes({16}) + u"PAGES\tFirst/Second/",
  };
  std::vector<Line> got(tree_list_lines().begin() + main_line + 1, tree_list_lines().begin() + main_line + 5);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(tree_list_lines()[size_t(main_line)][1], qe::resed::kLastExpanded);
  EXPECT_EQ(tree_list_lines().size(), collapsed + 4);
  EXPECT_EQ(find_line("ON_PAGE"), -1);
  EXPECT_EQ(shown(), display_copies());

  // The register's pages: the first without objects has no expand glyph.
  const int pages = find_line("PAGES");
  qe::resed::tree_list_toggle(pages, glyph_column(pages));
  const Line& first = tree_list_lines()[size_t(pages) + 1];
  const Line& second = tree_list_lines()[size_t(pages) + 2];
  EXPECT_EQ(first.substr(4, 8), icon(50));
  EXPECT_FALSE(qe::resed::is_expandable(first[3]));
  EXPECT_TRUE(qe::resed::is_expandable(second[3]));
  EXPECT_EQ(second.substr(4), icon(48) + codes({16}) + u"Page 2\tSecond");
  Line name;
  EXPECT_EQ(qe::resed::tree_row_name(&name, pages + 2), -1);
  EXPECT_EQ(name, u"PAGES2");
  EXPECT_EQ(find_line("ON_PAGE"), -1);
  qe::resed::tree_list_toggle(pages + 2, -1);
  const int on_page = find_line("ON_PAGE");
  ASSERT_EQ(on_page, pages + 3);
  EXPECT_EQ(qe::resed::prefix_length(tree_list_lines()[size_t(on_page)]), 5u);

  // The menu's entries: the separator shows icon 45.
  const int menu = find_line("MAIN_MENU");
  qe::resed::tree_list_toggle(menu, -1);
  EXPECT_EQ(tree_list_lines()[size_t(menu) + 2],
            codes({17, 16, 17, 21}) + icon(28) + codes({16}) + u"SEPARATOR_ITEM\t" + icon(45));
  EXPECT_EQ(shown(), display_copies());

  // Collapsing removes exactly the window's lines; expanding shows them as they were.
  const std::vector<Line> open = tree_list_lines();
  qe::resed::tree_list_toggle(main_line, 1);
  EXPECT_EQ(tree_list_lines().size(), collapsed);
  EXPECT_EQ(shown(), display_copies());
  qe::resed::tree_list_toggle(main_line, 1);
  EXPECT_EQ(tree_list_lines(), open);
  EXPECT_EQ(shown(), display_copies());
}

TEST_F(WindowList, ARunningEditorShowsIcon70) {
  designer().editors[0].key = 3;
  qe::resed::tree_list_build(1, 0);
  EXPECT_EQ(qe::resed::row_icon_number(find_line("MAIN")), 70);
  designer().editors[0] = {};
  qe::resed::tree_list_build(2, -1);
  EXPECT_EQ(qe::resed::row_icon_number(find_line("MAIN")), 19);
  EXPECT_EQ(qe::resed::tree_list_sent_lines(), 1);
  EXPECT_EQ(shown(), display_copies());
}

TEST_F(WindowList, ClicksBesideGlyphsAndLinesChangeNothing) {
  qe::resed::tree_list_build(1, 0);
  const std::vector<Line> before = tree_list_lines();
  const int n = int(before.size());
  for (const auto& [line, column] : std::vector<std::pair<int, int>>{{-1, 1}, {n, 1}, {n + 50, -1}, {find_line("MAIN"), 5},
                                                                        {find_line("D100"), 1}, {0, 0}, {9, 1}})
    qe::resed::tree_list_toggle(line, column);
  EXPECT_EQ(tree_list_lines(), before);
}

TEST(WindowListHeads, AHeadMissingFromTheTypesIsNoTree) {
  const int16_t types[] = {13, 1, 12, 2, 12, 100, 12};
  const int16_t numbers[] = {0, 5, -1, 6, -1, 2, -1};
  EXPECT_EQ(qe::resed::tree_head_index(0, types, numbers, 7), 0);
  EXPECT_EQ(qe::resed::tree_head_index(2, types, numbers, 7), 5);
  EXPECT_EQ(qe::resed::tree_head_index(1, types, numbers, 7), -1);  // its records were cut off
  EXPECT_EQ(qe::resed::tree_head_index(2, types, numbers, 5), -1);
  EXPECT_EQ(qe::resed::tree_head_index(0, nullptr, numbers, 7), -1);
}

// Many trees with long names and without, and a window whose objects overlap,
// reach past any range or lie on pages of a register that is not there.
TEST_F(WindowList, DamagedAndHugeResourcesListWithoutFault) {
  ASSERT_GE(qe_rs_creatA("wl_damaged"), 0);
  const int damaged = qe_rs_name();
  int long_named = -1;
  std::string long_name;
  for (int i = 0; i < 2000; ++i) {
    std::string name = std::to_string(i) + "_";
    name += std::string(200 - name.size(), 'N');
    const intptr_t given = i % 7 == 0 ? 0 : reinterpret_cast<intptr_t>(name.c_str());
    const int tree = qe_obj_insert(-1, i % 3 == 0 ? 0 : 2, 0, -1, given, -1, -1);
    if (tree >= 0 && given && long_named < 0) long_named = tree, long_name = name;
  }
  const int odd = qe_obj_insert(-1, 0, 0, -1, reinterpret_cast<intptr_t>("ODD_WINDOW"), -1, -1);
  ASSERT_GE(odd, 0);
  const struct {
    int32_t x, y, w, h;
    int16_t reg, page;
  } objects[] = {{10, 10, 50, 50, -1, -1},          {10, 10, 50, 50, -1, -1},   {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, -1, -1},
                 {-5, -5, -10, -10, -1, -1},        {0, 0, 0, 0, 999, 1},       {INT32_MIN, 0, INT32_MAX, 5, -1, -1}};
  for (const auto& o : objects) {
    const int n = qe_obj_insert(odd, 1, 0, -1, 0, -1, -1);
    ASSERT_GE(n, 0);
    qe::Object desc{};
    ASSERT_GE(qe_get_obj_desc(odd, n, &desc), 0);
    desc.x = o.x, desc.y = o.y, desc.width = o.w, desc.height = o.h;
    desc.refer_to_obj = o.reg, desc.refer_to_nr = o.page;
    qe_set_obj_desc(odd, n, &desc);
  }
  qe__rs_change(designer().form_rsc);
  edit(damaged, "wl_damaged");
  qe::resed::tree_list_build(1, 0);
  if (long_named >= 0) {
    // The name as the server keeps it is listed whole, past 64 bytes.
    char kept[512] = {};
    {
      qe::resed::CurrentRsc edited(damaged);
      qe_get_name(long_named, -1, kept);
    }
    EXPECT_GT(std::strlen(kept), 64u) << kept;
    EXPECT_GE(find_line(kept), 0) << kept;
  }
  const int line = find_line("ODD_WINDOW");
  ASSERT_GE(line, 0);
  const size_t before = tree_list_lines().size();
  qe::resed::tree_list_toggle(line, 1);
  // The object on the missing register's page is not listed; the others are.
  EXPECT_EQ(tree_list_lines().size(), before + 5);
  EXPECT_EQ(shown(), display_copies());
  for (int l : {-1, -2, int(tree_list_lines().size()), 1 << 30}) {
    Line name;
    EXPECT_EQ(qe::resed::tree_row_name(l == -2 ? nullptr : &name, l), -1);
    qe::resed::tree_list_toggle(l, -1);
  }
  designer().editors[0].key = odd;
  qe::resed::tree_list_build(2, -1);
  EXPECT_EQ(qe::resed::row_icon_number(line), 70);
  EXPECT_EQ(shown(), display_copies());
  designer().editors[0] = {};
}

}  // namespace
