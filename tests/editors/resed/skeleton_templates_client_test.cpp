// The skeleton's object functions on a real server on the memory display:
// which handler a list gets from its tab columns, which graphic boxes get no
// functions, and the view and grid dialog (tree 12) with dialog 35. The test
// is the designer with its forms; a timer brings round scripted steps while
// tree 12 waits, and dialog 35 is answered by an event sent right behind the
// OK that closes tree 12.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton_templates.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/editors/resed/dialog_script.h"

namespace {

using namespace qe::resed;
using namespace qe::resed::skeleton;
using namespace qe::resed::test;

constexpr int kTree = 12;
constexpr int kGridKind = 233, kColourName = 706, kPalette = 236;
constexpr int kGridFields[] = {153, 194, 230, 232};
constexpr int kNo = -6;

// ---- scripted steps ----

void script(std::vector<Step> steps) { test::script(kTree, std::move(steps)); }

Step answer(int code) { return {code, nullptr, true}; }
Step pick(int object, int position) {
  return {object, [=] { qe_set_pos(kTree, object, position); }};
}
Step type(int object, const char* text) {
  return {0, [=] { qe_set_text_unformatedA(kTree, object, text, 0); }};
}
// A click into the palette's cell at column x of display row y (0 on top);
// the event counts pixel rows from the bottom, as the server reports them.
Step click(int x, int y) {
  return {0, [=] {
            Qe_event ev;
            std::memset(&ev, 0xff, sizeof ev);
            ev.object = kPalette, ev.cursor_x1 = x, ev.cursor_y1 = 1 - y, ev.doubleclick = 0, ev.flags = 0;
            ev.from = qe_getpid();
            qe_send_task_event_ext(qe_getpid(), &ev);
          }};
}

bool usable(int object) {
  const int h = qe_get_handling(kTree, object);
  return h != -1 && (h & 1);
}

std::u16string caption() {
  qe_wchar text[1024] = {};
  qe_get_captionW(kTree, -1, text);
  return reinterpret_cast<const char16_t*>(text);
}

std::string shown_text(int object) {
  char text[256] = {};
  qe_get_textA(kTree, object, text, 0);
  return text;
}

// The palette cell at column x of display row y as the bitmap holds it, and
// the packed colour of a number.
uint32_t cell_colour(int x, int y) {
  qe_pixel p{};
  p.x = int16_t(x), p.y = int16_t(1 - y);
  if (qe_get_pixels(kTree, kPalette, &p, 1) < 0) return 0xffffffffu;
  return uint32_t(p.color);
}
uint32_t packed(int colour) {
  int r = 0, g = 0, b = 0;
  qe_get_color_nr(colour, &r, &g, &b);
  return uint32_t(r & 0xff) << 24 | uint32_t(g & 0xff) << 16 | uint32_t(b & 0xff) << 8;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- the edited resource: a window of lists and graphic boxes ----

constexpr int kWindow = 0;
constexpr int kTwoTabs = 10, kOneTab = 11, kNoTabs = 12, kBox = 20, kDrawnBox = 21;

class SkeletonObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("skeltpl");
    if (::testing::Test::HasFatalFailure()) return;
    Designer& d = designer();
    d.form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(d.form_rsc, 0);
    d.edited_rsc = qe_rs_creatA("app");
    ASSERT_GE(d.edited_rsc, 0);
    qe__rs_change(d.edited_rsc);
    ASSERT_EQ(qe_obj_insert(-1, 13, 0, -1, reinterpret_cast<intptr_t>("Main"), -1, -1), kWindow);
    for (int list : {kTwoTabs, kOneTab, kNoTabs})
      ASSERT_EQ(qe_obj_insert(kWindow, 6, 0, list, reinterpret_cast<intptr_t>(("LIST_" + std::to_string(list)).c_str()), -1, -1), list);
    const int32_t two[] = {60, 60}, one[] = {60};
    qe_set_tabs(kWindow, kTwoTabs, 0, 2, two);
    qe_set_tabs(kWindow, kOneTab, 0, 1, one);
    for (int box : {kBox, kDrawnBox})
      ASSERT_EQ(qe_obj_insert(kWindow, 21, 0, box, reinterpret_cast<intptr_t>(("BOX_" + std::to_string(box)).c_str()), -1, -1), box);
    vector_element line[2] = {};
    line[0].code = 1;
    line[1].code = 1;
    line[1].value1 = 10;
    qe_set_g_obj(kWindow, kDrawnBox, line, 2);
    qe__rs_change(d.form_rsc);
    ASSERT_GE(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0), 0);
  }
  static void TearDownTestSuite() { client().stop(); }

  void TearDown() override {
    dialog_script().steps.clear();
    // An answer no dialog took must not reach the next one.
    for (int i = 0; i < 100 && qe_test_event(-1); ++i) qe_check_event();
  }

  static qe::Object desc(int object) {
    qe::Object o{};
    CurrentRsc edited(designer().edited_rsc);
    qe_get_obj_desc(kWindow, object, &o);
    return o;
  }
  static int kind(int object, uint32_t handle, int mode) {
    qe::Object o = desc(object);
    o.handle = handle;
    o.event_mode = uint8_t(mode);
    CurrentRsc edited(designer().edited_rsc);
    return list_kind(kWindow, o);
  }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
};

TEST_F(SkeletonObjects, ListKindFromHandlingModeAndTabColumns) {
  constexpr uint32_t kEvents = 0x9, kDragDrop = 0x80000;
  const struct {
    const char* what;
    int list;
    uint32_t handle;
    int mode, want;
  } cases[] = {
      {"mode 1", kNoTabs, kEvents, 1, kListHandler},
      {"mode 1 with drag and drop", kNoTabs, kEvents | kDragDrop, 1, kDragDropHandler},
      {"mode 2", kTwoTabs, kEvents, 2, kMultiListHandler},
      {"mode 2 with drag and drop", kNoTabs, kEvents | kDragDrop, 2, kMultiDragDropHandler},
      {"mode 3, two tab columns", kTwoTabs, kEvents, 3, kListHandler},
      {"mode 3, two tab columns, drag and drop", kTwoTabs, kEvents | kDragDrop, 3, kDragDropHandler},
      {"mode 3, one tab column", kOneTab, kEvents, 3, kEditorHandler},
      {"mode 3, no tabs", kNoTabs, kEvents, 3, kEditorHandler},
      {"mode 4", kNoTabs, kEvents, 4, kNoHandler},
      {"mode 0", kNoTabs, kEvents, 0, kNoHandler},
      {"selectable only", kNoTabs, 0x1, 1, kNoHandler},
      {"events only", kNoTabs, 0x8 | kDragDrop, 2, kNoHandler},
  };
  for (const auto& c : cases) EXPECT_EQ(kind(c.list, c.handle, c.mode), c.want) << c.what;
}

TEST_F(SkeletonObjects, GraphicBoxesWithAFixedListGetNoFunctions) {
  CurrentRsc edited(designer().edited_rsc);
  qe::Object box = desc(kBox), fixed = desc(kBox), drawn = desc(kDrawnBox);
  fixed.attr |= 1u << 30;
  EXPECT_FALSE(gbox_has_fixed_list(kWindow, box));
  EXPECT_TRUE(gbox_has_fixed_list(kWindow, fixed)) << "attribute bit 30";
  EXPECT_TRUE(gbox_has_fixed_list(kWindow, drawn)) << "a vector list of its own";
}

TEST_F(SkeletonObjects, EmptyGridFieldsAndThePalette) {
  script({probe("caption: text 30 and the name", [] { return caption() == u"View and grid of BOX_20"; }),
          probe("grid fields off without a grid", [] {
            for (int f : kGridFields)
              if (usable(f)) return false;
            return true;
          }),
          probe("preset colour 2", [] { return shown_text(kColourName) == "QE_GREEN_40"; }),
          probe("palette cells", [] {
            for (int i = 0; i < 32; ++i)
              if (cell_colour(i % 16, i / 16) != packed(kGridPalette[i])) return false;
            return true;
          }),
          pick(kGridKind, 1),
          probe("grid fields on with a grid", [] {
            for (int f : kGridFields)
              if (!usable(f)) return false;
            return true;
          }),
          type(135, "800"), press(-3)});
  std::string text;
  ToolQuestion tool;
  ASSERT_TRUE(set_graphic_template(text, "BOX_20", TextStyle{false, true}, false, tool, "Main", 640, 480));
  EXPECT_PROBES_HELD();
  EXPECT_TRUE(has(text, "\tqe_set_g_view(tree,name,QE_ANISOTROP,0,0,800,480,0,0,800,480);\n")) << text;
  EXPECT_TRUE(has(text, "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,QE_GREEN_40,QE_SOLID,0,0,25,25);\n"))
      << text;
  EXPECT_FALSE(has(text, "qe_set_obj_tool"));
  EXPECT_FALSE(tree_shown(kTree));
}

TEST_F(SkeletonObjects, AClickIntoThePalettePicksTheGridColour) {
  const struct {
    std::vector<std::pair<int, int>> clicks;
    const char* shown;
    const char* colour;
  } cases[] = {
      {{{1, 1}}, "QE_RED_40", ",QE_RED_40,"},
      {{{1, 0}}, "QE_MAGENTA_40", ",QE_MAGENTA_40,"},
      {{{0, 0}, {15, 1}}, "QE_BLUE_80", ",QE_BLUE_80,"},
      {{{3, 0}, {16, 0}, {0, 2}, {0, -1}, {-1, 0}}, "QE_MAGENTA_80", ",QE_MAGENTA_80,"},  // outside: kept
      {{{14, 0}}, "8", ",8,"},  // no constant: the number
  };
  for (const auto& c : cases) {
    std::vector<Step> steps = {pick(kGridKind, 1)};
    for (const auto& [x, y] : c.clicks) steps.push_back(click(x, y));
    steps.push_back(probe(std::string("shown ") + c.shown, [&c] { return shown_text(kColourName) == c.shown; }));
    steps.push_back(press(-3));
    script(steps);
    std::string text;
    ToolQuestion tool;
    ASSERT_TRUE(set_graphic_template(text, "BOX_20", TextStyle{}, false, tool, "Main", 640, 480));
    EXPECT_PROBES_HELD();
    EXPECT_TRUE(has(text, std::string("QE_GRID_Y_LINEAR") + c.colour + "QE_SOLID,0,0,25,25);")) << text;
  }
}

TEST_F(SkeletonObjects, CancelWritesNothing) {
  for (int exit_code : {-2, -8}) {
    script({pick(kGridKind, 2), press(exit_code)});
    std::string text = "before";
    ToolQuestion tool;
    EXPECT_FALSE(set_graphic_template(text, "BOX_20", TextStyle{true, true}, true, tool, "Main", 640, 480));
    EXPECT_PROBES_HELD();
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(tool.declined) << "no question without a function";
  }
}

TEST_F(SkeletonObjects, ToolQuestionNotAskedAgainAfterNo) {
  const struct {
    int first_answer;
    bool tool_lines;
  } cases[] = {{QE_YES, true}, {kNo, false}};
  for (const auto& c : cases) {
    ToolQuestion tool;
    std::string first, second;
    // Grid values typed the second time: the dialog starts empty again.
    script({pick(kGridKind, 3), type(153, "4"), type(232, "12"), press(-3), answer(c.first_answer)});
    ASSERT_TRUE(set_graphic_template(first, "BOX_A", TextStyle{}, true, tool, "Main", 300, 200));
    EXPECT_PROBES_HELD();
    EXPECT_TRUE(has(first, "QE_GRID_POINT,QE_GREEN_40,QE_SOLID,4,0,25,12);\n")) << first;
    // A question asked again would take this Yes.
    script({probe("fields cleared", [] { return shown_text(153).empty() && qe_get_pos(kTree, kGridKind) == 0; }),
            press(-3), answer(QE_YES)});
    ASSERT_TRUE(set_graphic_template(second, "BOX_B", TextStyle{}, true, tool, "Main", 300, 200));
    EXPECT_PROBES_HELD();
    EXPECT_EQ(has(first, "\tqe_set_obj_tool(tree,name,QE_TOOL_RECT,QE_NO_TOOL,QE_NO_TOOL,-1,-1,-1,-1);\n"), c.tool_lines);
    EXPECT_EQ(has(second, "qe_set_obj_tool"), c.tool_lines) << second;
    EXPECT_EQ(tool.declined, !c.tool_lines);
    EXPECT_FALSE(has(second, "qe_set_obj_grid"));
  }
}

}  // namespace
