// What the drawing code outside the web display tells the browsers: object
// states, register pages, window moves, transparent copies, and the objects
// and windows that never go out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/forms/new_design.h"
#include "server/forms/splitters.h"
#include "server/forms/temp_move.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/objects/set_handlers.h"
#include "server/vector/gbox/view_state.h"
#include "server/web/web_display.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/web/display_support.h"

namespace qe {
namespace {

class WebSenders : public test::FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    web_ = std::make_unique<test::WebDisplayState>();
    screen_state().width_1 = 799;
    screen_state().height_1 = 599;
    browser_ = std::make_unique<test::PeerBrowser>();
  }
  void TearDown() override {
    browser_.reset();
    web_.reset();
    FormOpen::TearDown();
  }
  // A shown window with `texts` text objects; its tree.
  int32_t shown_tree(int texts) {
    tree_ = window_tree(100, 100, 300, 200, texts);
    window_ = open(tree_);
    EXPECT_GT(window_, 0);
    (void)browser_->commands();
    return tree_;
  }
  obj_rec* text(int k) { return find_obj(tree_, text_number(tree_, k)); }
  // The kinds and names of the commands sent since the last call.
  std::vector<std::string> heads() {
    std::vector<std::string> out;
    for (const std::string& c : browser_->commands()) {
      const size_t n = c.find("\" N=\"");
      const size_t end = n == std::string::npos ? n : c.find('"', n + 5);
      out.push_back(end == std::string::npos ? c.substr(0, c.find('"')) : c.substr(0, n) + " " + c.substr(n + 5, end - n - 5));
    }
    return out;
  }
  std::string name(int k) {
    return "W" + std::to_string(window_) + "+" + std::to_string(100000 + text_number(tree_, k)).substr(1);
  }
  int32_t tree_ = -1, window_ = -1;
  std::unique_ptr<test::WebDisplayState> web_;
  std::unique_ptr<test::PeerBrowser> browser_;
};

TEST_F(WebSenders, AChangedObjectStateSendsTheObjectWithItsPicture) {
  shown_tree(1);
  ASSERT_EQ(obj_state(tree_, text_number(tree_, 0), 1), 0);
  const std::vector<std::string> got = heads();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "create " + name(0));
  // Unchanged: nothing drawn, nothing told.
  ASSERT_EQ(obj_state(tree_, text_number(tree_, 0), 1), -1);
  EXPECT_TRUE(heads().empty());
}

TEST_F(WebSenders, ARegisterPageThatGoesRemovesEachOfItsObjects) {
  shown_tree(4);
  // Object 0 would read as no parent.
  obj_rec* reg = text(1);
  const int32_t reg_number = reg->name;
  for (int k : {0, 2, 3}) {
    text(k)->refer_to_obj = int16_t(reg_number);
    text(k)->refer_to_nr = int16_t(k == 0 ? 2 : 1);
  }
  reg->typ = QE_REGISTER;
  (void)httpd_msg(reinterpret_cast<intptr_t>(reg), 18, 1);
  const std::string prefix = "W" + std::to_string(window_) + "+" + std::to_string(100000 + reg_number).substr(1) + "+";
  auto page_object = [&](int k) { return "delete " + prefix + std::to_string(100000 + text_number(tree_, k)).substr(1); };
  EXPECT_EQ(heads(), (std::vector<std::string>{page_object(2), page_object(3)}));
  reg->typ = QE_TEXT;
}

TEST_F(WebSenders, ASliderMovesItsKnobInTheBrowser) {
  shown_tree(3);
  obj_rec* slider = text(1);  // object 0 would read as no parent
  slider->structur = -1;      // no state table: entry 0
  text(0)->refer_to_obj = int16_t(slider->name);
  text(0)->refer_to_nr = 1;  // on another entry: not the knob
  text(2)->refer_to_obj = int16_t(slider->name);
  text(2)->refer_to_nr = 0;
  EXPECT_EQ(slider_knob(slider), text(2));
  httpd_register_slider_msg(slider, 3, 7, 1);
  const std::vector<std::string> got = browser_->commands();
  ASSERT_EQ(got.size(), 1u);
  const std::string knob = std::to_string(100000 + slider->name).substr(1) + "+" +
                           std::to_string(100000 + text(2)->name).substr(1);
  EXPECT_EQ(got[0].rfind("movem\" N=\"W" + std::to_string(window_) + "+" + knob + "\" L=", 0), 0u) << got[0];
  // Without a knob nothing goes.
  text(2)->refer_to_obj = -1;
  httpd_register_slider_msg(slider, 3, 7, 0);
  EXPECT_TRUE(browser_->commands().empty());
}

TEST_F(WebSenders, AScrolledAreaSendsItsUncoveredStripesWithTheKeptPart) {
  shown_tree(1);
  text(0)->typ = QE_G_BOX;  // a box without elements: plain area commands
  const QeRect area{0, 0, 30, 8};
  struct Case {
    int32_t dx, dy;
    std::vector<std::string> want;  // what follows R in each command
  } cases[] = {
      {5, 0, {"5,8\"  S=\"0,0,25,8,5,0\" w=\"0\" F=\"34\" />"}},
      {3, -2, {"3,8\"  S=\"0,2,27,6,3,0\" w=\"0\" F=\"34\" />", "30,2\"  S=\"0,2,27,6,3,0\" w=\"0\" F=\"34\" />"}},
      {40, 0, {"30,8\"  F=\"34\" />"}},  // nothing stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(httpd_scroll_area(text(0), area, c.dx, c.dy), int(c.want.size()));
    std::vector<std::string> got;
    for (const std::string& t : browser_->commands()) {
      // The stripe's size and what follows it.
      const size_t r = t.find("R=\"");
      const size_t comma = r == std::string::npos ? r : t.find(',', t.find(',', r) + 1);
      got.push_back(comma == std::string::npos ? t : t.substr(comma + 1));
    }
    EXPECT_EQ(got, c.want) << c.dx << "," << c.dy;
    EXPECT_FALSE(web_scroll().on);
  }
  text(0)->typ = QE_TEXT;
}

// Another object's scroll waits, in its window's coordinates, for the part
// that fills what it uncovered.
TEST_F(WebSenders, AScrolledObjectsKeptPartGoesWithItsNextPart) {
  shown_tree(2);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 4, 0);  // the browsers place it
  (void)browser_->commands();
  auto scroll_of = [](const std::string& t) {
    const size_t at = t.find(" S=\"");
    std::vector<long> v;
    if (at == std::string::npos) return v;
    for (size_t p = at + 4; v.size() < 6; p = t.find(',', p) + 1) v.push_back(std::stol(t.substr(p)));
    return v;
  };
  const QeRect area{0, 0, 30, 8};
  EXPECT_EQ(httpd_scroll_area(text(0), area, 0, 2), 0);
  EXPECT_TRUE(browser_->commands().empty());
  struct Step {
    const char* what;
    int fragment_of;  // the text whose part is noted, -1 none
    int refreshed;    // the text refreshed
    bool scroll;      // whether it carries S
  } steps[] = {
      {"another object's whole refresh", -1, 1, false},
      {"its part", 0, 0, true},
      {"its next part: the scroll went", 0, 0, false},
  };
  for (const Step& st : steps) {
    if (st.fragment_of >= 0) note_fragment(text(st.fragment_of), 0, 0, 30, 2);
    (void)httpd_msg(reinterpret_cast<intptr_t>(text(st.refreshed)), 12, 0);
    const std::vector<std::string> got = browser_->commands();
    ASSERT_EQ(got.size(), 1u) << st.what;
    const std::vector<long> s = scroll_of(got[0]);
    ASSERT_EQ(s.size(), st.scroll ? 6u : 0u) << st.what << ": " << got[0];
    if (!st.scroll) continue;
    // 30 x 6 stay, moved 2 rows down the window; inside the window.
    EXPECT_EQ(s[2], 30);
    EXPECT_EQ(s[3], 6);
    EXPECT_EQ(s[4] - s[0], 0);
    EXPECT_EQ(s[5] - s[1], 2);
    EXPECT_GE(s[0], 0);
    EXPECT_GE(s[1], 0);
  }
  // The object going whole drops a held scroll.
  EXPECT_EQ(httpd_scroll_area(text(0), area, 3, 0), 0);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 12, 0);
  (void)browser_->commands();
  note_fragment(text(0), 0, 0, 3, 8);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 12, 0);
  const std::vector<std::string> got = browser_->commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(scroll_of(got[0]).empty()) << got[0];
}

TEST_F(WebSenders, ObjectsThatNeverGoOut) {
  struct Case {
    const char* what;
    void (*make)(obj_rec* head, obj_rec* o);
  } cases[] = {
      {"a hidden object", [](obj_rec*, obj_rec* o) { o->attr |= kAttrInvisible; }},
      {"an object of a transparent window", [](obj_rec* head, obj_rec*) { head->attr |= 0x1800; }},
      {"a sub-menu", [](obj_rec*, obj_rec* o) { o->typ = QE_SUB_MENU; }},
  };
  shown_tree(1);
  obj_rec* head = find_obj(tree_, -1);
  obj_rec* o = text(0);
  const obj_rec saved_head = *head, saved = *o;
  for (const Case& c : cases) {
    c.make(head, o);
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 18, 0);
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 4, 0);
    EXPECT_TRUE(heads().empty()) << c.what;
    *head = saved_head;
    *o = saved;
  }
  // The same object as it is: sent.
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 18, 0);
  EXPECT_EQ(heads(), std::vector<std::string>{"delete " + name(0)});
}

// A browser being redrawn builds each window over those it has.
TEST_F(WebSenders, ADesignReloadForABrowserCreatesTheWindowsBottomUp) {
  const int32_t lower = open(window_tree(100, 100, 200, 100));
  const int32_t upper = open(window_tree(150, 150, 200, 100));
  ASSERT_GT(lower, 0);
  ASSERT_GT(upper, 0);
  const std::string low = "create W" + std::to_string(lower), up = "create W" + std::to_string(upper);
  struct Case {
    bool browser_redraw;  // state flag 277
    std::vector<std::string> want;
  } cases[] = {{false, {up, low}}, {true, {low, up}}};
  for (const Case& c : cases) {
    (void)heads();
    state_flag(277, c.browser_redraw ? 1 : 0);
    ASSERT_EQ(new_design(static_cast<const char*>(nullptr)), 0);
    EXPECT_FALSE(test_state_flag(277));
    std::vector<std::string> creates;
    for (const std::string& h : heads())
      if (h == low || h == up) creates.push_back(h);
    EXPECT_EQ(creates, c.want) << c.browser_redraw;
  }
}

TEST_F(WebSenders, AWindowObjectOnlyMovedMovesTheWindow) {
  shown_tree(1);
  obj_rec* head = find_obj(tree_, -1);
  Object desc = *head;
  desc.x += 40;
  ASSERT_GE(set_obj_desc(head, &desc), 0);
  const std::vector<std::string> got = heads();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "move W" + std::to_string(window_));
}

TEST_F(WebSenders, ATransparentCopyIsANewWindow) {
  shown_tree(1);
  int32_t rsc = -1;
  const QeRect rect{120, 150, 60, 30};
  const int32_t copy = CreateTransparentCopy(text(0), &rsc, rect, nullptr, 1, nullptr);
  ASSERT_GT(copy, 0);
  const std::vector<std::string> got = heads();
  const std::string want = "create W" + std::to_string(copy);
  EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << testing::PrintToString(got);
  end_temp_move(copy);
}


// Objects beside a dragged splitter: the browsers move what only moved.
TEST_F(WebSenders, ObjectsMovingLiveGoAsMovesOrNotAtAll) {
  shown_tree(2);
  obj_rec* o = text(0);
  const obj_rec saved = *o;
  struct Case {
    const char* what;
    int32_t dx, dw;
    std::string want;  // the kind and name, empty for nothing
  } cases[] = {
      {"stayed", 0, 0, ""},
      {"moved", 7, 0, "move " + name(0)},
      {"stretched", 0, 5, "refresh " + name(0)},
      {"moved and stretched", 3, 5, "refresh " + name(0)},
  };
  for (const Case& c : cases) {
    note_moving_object(o);
    o->x += c.dx;
    o->width += c.dw;
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
    const std::vector<std::string> got = heads();
    EXPECT_EQ(got, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want}) << c.what;
    // Reported once: the same place again is nothing new.
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
    EXPECT_TRUE(heads().empty()) << c.what;
    forget_moving_objects();
    *o = saved;
  }
  // The move says where the object lies now.
  note_moving_object(o);
  o->x += 11;
  const QeRect now = obj_screen_rect(o);
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 4, 0);
  const std::vector<std::string> got = browser_->commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "move\" N=\"" + name(0) + "\" L=\"" + std::to_string(now.x) + "\" T=\"" +
                        std::to_string(599 - (now.y + now.h - 1)) + "\"/>");
  // Its removal and an object not moving go as ever.
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 18, 0);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(1)), 12, 0);
  EXPECT_EQ(heads(), (std::vector<std::string>{"delete " + name(0), "refresh " + name(1)}));
  forget_moving_objects();
  *o = saved;
}

TEST_F(WebSenders, ASplitterMoveForgetsItsMovingObjects) {
  shown_tree(3);
  obj_rec* line = text(1);
  line->typ = QE_V_LINE;
  line->handle |= 0x1;
  line->width = 2;
  line->x = 150;
  line->height = 150;
  line->y = 20;
  text(2)->x = 200;  // right of the line: moves with it
  text(2)->y = 40;
  save_reference_geometry(line);
  (void)heads();
  ASSERT_EQ(move_splitter(line, 160), 0);
  EXPECT_EQ(text(2)->x, 210);
  (void)heads();
  // After the move its neighbour's redraw goes whole again.
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(2)), 12, 0);
  EXPECT_EQ(heads(), std::vector<std::string>{"refresh " + name(2)});
}

// An object's part that another object's drawing noted, or none: the whole
// object, on the screen, with a quote before the end.
TEST_F(WebSenders, AFragmentWithoutItsOwnPartGoesWhole) {
  shown_tree(2);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 4, 0);  // the browsers place it
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(1)), 4, 0);
  (void)browser_->commands();
  const QeRect whole = obj_screen_rect(text(0));
  const std::string on_screen = "refresh\" N=\"" + name(0) + "\" R=\"" + std::to_string(whole.x) + "," +
                                std::to_string(599 - (whole.y + whole.h - 1)) + "," + std::to_string(whole.w) + "," +
                                std::to_string(whole.h) + "\" F=\"32\" \"/>";
  struct Case {
    const char* what;
    const obj_rec* noted;  // the fragment's owner, null for none
    std::string want;
  } cases[] = {
      {"none noted", nullptr, on_screen},
      {"another's part", text(1), on_screen},
      {"its own part", text(0), "refresh\" N=\"" + name(0) + "\" R=\"2,1,5,4\" F=\"32\" />"},
  };
  for (const Case& c : cases) {
    forget_fragment(fragment_record().owner);
    if (c.noted) note_fragment(c.noted, 2, 1, 5, 4);
    (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 39, 0);
    const std::vector<std::string> got = browser_->commands();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0], c.want) << c.what;
  }
  // The other object's part is still there for its own refresh.
  note_fragment(text(1), 2, 1, 5, 4);
  (void)httpd_msg(reinterpret_cast<intptr_t>(text(0)), 39, 0);
  (void)browser_->commands();
  EXPECT_EQ(fragment_record().owner, text(1));
  forget_fragment(text(1));
}


// A graphic box scrolled within its picture tells which part shows.
TEST_F(WebSenders, AScrolledBoxTellsTheVisiblePart) {
  shown_tree(1);
  obj_rec* o = text(0);
  gbox_rec boxes[1]{};
  RscGlobals& g = rsc();
  const auto saved_boxes = g.gboxes;
  const auto saved_count = g.gbox_count;
  g.gboxes = boxes;
  g.gbox_count = 1;
  o->typ = QE_G_BOX;
  o->structur = 0;
  QeRect inner{};
  ASSERT_TRUE(object_region_on_screen(o, {0, 0, 1000, 1000}, &inner));
  struct Case {
    const char* what;
    int32_t range[2], pos[2];  // vertical, horizontal
    std::string ca;            // empty: none
  } cases[] = {
      {"shows whole", {0, 0}, {0, 0}, ""},
      {"scrolled down", {20, 0}, {7, 0}, "0,7"},
      {"scrolled right and down", {20, 30}, {7, 4}, "4,7"},
  };
  for (const Case& c : cases) {
    GboxViewState& v = gbox_view_state(&boxes[0]);
    std::copy_n(c.range, 2, v.scroll_range);
    std::copy_n(c.pos, 2, v.scroll_pos);
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
    const std::vector<std::string> got = browser_->commands();
    ASSERT_EQ(got.size(), 1u) << c.what;
    const std::string& t = got[0];
    if (c.ca.empty()) {
      EXPECT_EQ(t.find(" CA="), std::string::npos) << c.what << ": " << t;
      EXPECT_EQ(t.find(" P="), std::string::npos) << c.what << ": " << t;
      continue;
    }
    const std::string ca = " CA=\"" + c.ca + "," + std::to_string(inner.w) + "," + std::to_string(inner.h) + "\"/>";
    ASSERT_GE(t.size(), ca.size());
    EXPECT_EQ(t.substr(t.size() - ca.size()), ca) << c.what;
    EXPECT_NE(t.find(" P=\""), std::string::npos) << c.what << ": " << t;
  }
  gbox_forget_view_state(&boxes[0]);
  o->typ = QE_TEXT;
  g.gboxes = saved_boxes;
  g.gbox_count = saved_count;
}

}  // namespace
}  // namespace qe
