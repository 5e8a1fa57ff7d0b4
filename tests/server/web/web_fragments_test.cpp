// Parts of an object redrawn alone reach the browsers alone: rows of a list,
// and the cell an edit template changed, which goes in the name of the list
// that owns the template.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/forms/view_scroll.h"
#include "server/objects/lookup.h"
#include "server/objects/screen_lists.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_keys.h"
#include "server/web/web_display.h"
#include "tests/server/task_events.h"
#include "tests/server/text/lists/list_window.h"
#include "tests/server/web/display_support.h"

namespace qe::test {
namespace {

constexpr int kFlagListFilling = 139, kFlagTemplateQuiet = 308;

class WebFragments : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    web_ = std::make_unique<WebDisplayState>();
    forget_placed_objects();
    browser_ = std::make_unique<PeerBrowser>();
    run_task_as(1);
    std::vector<const char16_t*> lines(12, u"line");
    fill(lines);
    ASSERT_EQ(draw(), 0);
    (void)browser_->frames();
  }
  void TearDown() override {
    clear_state_flag(kFlagListFilling);
    clear_state_flag(kFlagTemplateQuiet);
    forget_placed_objects();
    browser_.reset();
    web_.reset();
    ListWindow::TearDown();
  }
  std::string name() { return "W" + std::to_string(window_) + "+" + std::to_string(100000 + number_).substr(1); }
  // The list's refresh commands since the last call, each after its picture.
  std::vector<std::string> refreshes() {
    std::vector<std::string> out;
    bool picture = false;
    for (const Frame& f : browser_->frames()) {
      if (f.opcode == 2) picture = true;
      if (f.opcode != 1) continue;
      const size_t a = f.payload.find(" A=\"");
      const std::string t = f.payload.substr(a + 4);
      if (t.rfind("refresh\" N=\"" + name() + "\"", 0) == 0) out.push_back(picture ? t : "no picture: " + t);
      picture = false;
    }
    return out;
  }
  // Row `row` of the work area from the list's top left.
  std::string row_part(int32_t row) {
    const obj_rec* o = list();
    const QeRect r = list_row_rect(area(), row, line_height());
    return std::to_string(r.x - o->x) + "," + std::to_string(o->y + o->height - r.y - r.h) + "," +
           std::to_string(r.w) + "," + std::to_string(r.h);
  }
  std::string whole() {
    const QeRect r = obj_screen_rect(list());
    return std::to_string(r.x) + "," + std::to_string(599 - (r.y + r.h - 1)) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
  }
  void refresh() { (void)httpd_msg(reinterpret_cast<intptr_t>(list()), 12, 0); }
  std::unique_ptr<WebDisplayState> web_;
  std::unique_ptr<PeerBrowser> browser_;
};

bool starts(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST_F(WebFragments, RowsDrawnAloneGoAsAPartOnceTheBrowsersHaveTheList) {
  const std::string part = "refresh\" N=\"" + name() + "\" R=\"" + row_part(2) + "\" F=\"";
  struct Step {
    const char* what;
    std::function<void()> before;
    std::string want;  // the head of the one refresh
  } steps[] = {
      {"unknown to the browsers: whole", [this] { draw(kListDrawRange, 2, 1); },
       "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" "},
      {"now a part", [this] { draw(kListDrawRange, 2, 1); }, part + "32\""},
      {"a list being filled",
       [this] {
         set_state_flag(kFlagListFilling);
         draw(kListDrawRange, 2, 1);
       },
       part + "524320\""},
      {"drawn whole since: whole",
       [this] {
         clear_state_flag(kFlagListFilling);
         draw(kListDrawRange, 2, 1);
         draw();
       },
       "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" "},
      {"its window drawn anew: whole",
       [this] {
         (void)httpd_msg(window_, 1, 0);
         draw(kListDrawRange, 2, 1);
       },
       "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" "},
  };
  for (const Step& s : steps) {
    s.before();
    refresh();
    const std::vector<std::string> got = refreshes();
    ASSERT_EQ(got.size(), 1u) << s.what << ": " << testing::PrintToString(got);
    EXPECT_TRUE(starts(got[0], s.want)) << s.what << ": " << got[0];
  }
  // A part is asked for once: a later refresh is whole again.
  draw(kListDrawRange, 2, 1);
  refresh();
  (void)refreshes();
  refresh();
  const std::vector<std::string> got = refreshes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(starts(got[0], "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" ")) << got[0];
}

TEST_F(WebFragments, ANewBrowserGetsWholeObjects) {
  refresh();
  (void)refreshes();
  forget_placed_objects();  // as a greeting does
  draw(kListDrawRange, 3, 1);
  refresh();
  const std::vector<std::string> got = refreshes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(starts(got[0], "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" ")) << got[0];
}

// A list scrolled by a few rows: the browsers move the rows they have (S)
// and get the uncovered rows alone, not the whole window.
TEST_F(WebFragments, AScrolledListSendsOnlyItsUncoveredRowsWithTheKeptPart) {
  std::vector<const char16_t*> lines(40, u"line");
  fill(lines);
  ASSERT_EQ(draw(), 0);
  refresh();  // the browsers place it
  (void)browser_->frames();
  const QeRect a = area();
  // The pixels one position moves.
  const int32_t step = std::max<int32_t>(list()->v_step, 1);
  const obj_rec* o = list();
  const std::string x = std::to_string(a.x - o->x), w = std::to_string(a.w);
  const int32_t top = o->y + o->height - (a.y + a.h);  // the work area from the list's top
  struct Case {
    const char* what;
    int32_t v_pos;
    int32_t moved;     // content down, pixels
    std::string part;  // R of what it uncovers
  } cases[] = {
      {"two down", 2, -2 * step, x + "," + std::to_string(top + a.h - 2 * step) + "," + w + "," + std::to_string(2 * step)},
      {"one back up", 1, step, x + "," + std::to_string(top) + "," + w + "," + std::to_string(step)},
  };
  for (const Case& c : cases) {
    (void)ScrollWindow(0, nullptr, list(), c.v_pos, 0);
    std::vector<std::string> got;
    for (const std::string& t : browser_->commands()) got.push_back(t);
    ASSERT_FALSE(got.empty()) << c.what;
    const std::string& first = got[0];
    EXPECT_TRUE(starts(first, "refresh\" N=\"" + name() + "\" R=\"" + c.part + "\" F=\"32\" S=\"")) << c.what << ": " << first;
    // S: source x, y, w, h and destination x, y of what stays.
    std::vector<long> s;
    const size_t at = first.find(" S=\"");
    ASSERT_NE(at, std::string::npos) << first;
    for (size_t p = at + 4; s.size() < 6; p = first.find(',', p) + 1) s.push_back(std::stol(first.substr(p)));
    const int32_t moved = c.moved;
    EXPECT_EQ(s[2], a.w) << first;
    EXPECT_EQ(s[3], a.h - std::abs(moved)) << first;
    EXPECT_EQ(s[4] - s[0], 0) << first;
    EXPECT_EQ(s[5] - s[1], moved) << first;
    // No window goes whole; the rest are parts without S (the scroll bar).
    for (const std::string& t : got) {
      EXPECT_EQ(t.find("N=\"W" + std::to_string(window_) + "\" "), std::string::npos) << t;
      if (&t != &first) EXPECT_EQ(t.find(" S=\""), std::string::npos) << t;
    }
  }
}

class WebCellEdit : public WebFragments {
 protected:
  void SetUp() override {
    WebFragments::SetUp();
    fill({u"a\tbc\td", u"e\tf\tg"});
    columns({60, 60, 60});
    list()->event_mode = 3;
    list_rec& l = rec();
    l.cell_attrs = static_cast<int32_t*>(qe_calloc(6, sizeof(int32_t)));
    for (int32_t i = 0; i < 6; ++i) l.cell_attrs[i] = 1;
    l.cell_attrs[1] = 0x1000001;  // line 0, column 1 edits with a template
    l.current = 0, l.cur_col = 1;
    ASSERT_EQ(draw(), 0);
    ASSERT_TRUE(cell_editor_field(list()));
    (void)task_events(1, Events::Take);
    (void)browser_->frames();
    forget_placed_objects();
  }
};

TEST_F(WebCellEdit, ATypedCellGoesInTheListsName) {
  const std::string part = "refresh\" N=\"" + name() + "\" R=\"" + row_part(0) + "\" F=\"";
  struct Step {
    const char* what;
    bool quiet;  // state flag 308
    int32_t key;
    std::string want;
  } steps[] = {
      {"unknown to the browsers: the list whole", false, u'X', "refresh\" N=\"" + name() + "\" R=\"" + whole() + "\" "},
      {"then its row, from the template", false, u'Y', part + "2097184\""},
      {"from the template, held back", true, u'Z', part + "32\""},
  };
  for (const Step& s : steps) {
    state_flag(kFlagTemplateQuiet, s.quiet ? 1 : 0);
    ASSERT_EQ(list_key_input(list(), s.key), 0) << s.what;
    const std::vector<std::string> got = refreshes();
    ASSERT_EQ(got.size(), 1u) << s.what << ": " << testing::PrintToString(got);
    EXPECT_TRUE(starts(got[0], s.want)) << s.what << ": " << got[0];
  }
  // The template's own field never goes by its number.
  (void)httpd_msg(reinterpret_cast<intptr_t>(cell_editor_field(list())), 18, 0);
  for (const std::string& c : browser_->commands()) EXPECT_EQ(c.find("32767"), std::string::npos) << c;
}

}  // namespace
}  // namespace qe::test
