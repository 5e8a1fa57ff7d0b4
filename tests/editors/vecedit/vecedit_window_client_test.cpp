// The editor's window services against a real server on the memory display,
// with the compiled form loaded: tool help, the compact layout, automatic
// scrolling, cursors and the undo controls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/server_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int kHidden = 0x100;

class VecEditWindow : public ::testing::Test {
 protected:
  void open(std::vector<std::string> args) {
    server_ = std::make_unique<qe::test::ServerGuard>(qe::test::unique_display("vecedit"), args,
                                                      std::vector<std::pair<std::string, std::string>>{
                                                          {"SARVINT9", QE_BINARY_DIR}});
    ASSERT_TRUE(view_.open(server_->display()));
    setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(qe::test::connect_as("QeVecEdit"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeVecEdit"), 0);
  }
  // The library's protocol lines go to the server's trace area (the server
  // runs with "-proto").
  void trace_on() {
    qe::trace_connect(reinterpret_cast<uint8_t*>(view_.entry(0)), view_.tasks(), qe_get_task_table_id());
    ASSERT_EQ(qe_enable_proto(1), 1);
  }
  void TearDown() override {
    qe::trace_disconnect();
    send_record() = SendRecord{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  static qe::Object desc(int tree, int object) {
    qe::Object o{};
    EXPECT_GE(qe_get_obj_desc(tree, object, &o), 0) << tree << "/" << object;
    return o;
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::AreaView view_;
};

TEST_F(VecEditWindow, ToolHelpInTheStatusLine) {
  open({});
  struct Case {
    int tool;
    const char* help;
  };
  const Case cases[] = {{14, "Draws a rectangle"}, {0, "Selects, moves and sizes figures"},
                        {272, "Inserts a picture file"}, {48, "Inserts a picture file"}};
  for (const Case& c : cases) {
    show_tool_help(c.tool);
    char text[256] = {};
    qe_get_textA(0, kStatusLine, text, 0);
    EXPECT_STREQ(text, c.help) << c.tool;
  }
}

struct Layout {
  int tree, first, second;
};
constexpr Layout kLayouts[] = {{11, 176, 177}, {12, 197, -1}, {13, 213, 214}, {16, 228, 229}, {23, 800, -1}};

TEST_F(VecEditWindow, CompactLayoutOnAnEightBitScreen) {
  open({"-vga=800x600x8"});
  ASSERT_EQ(qe_get_screen_size(nullptr, nullptr), 8);
  for (const Layout& l : kLayouts) {
    const int x = l.second >= 0 ? desc(l.tree, l.second).x : 0;
    adapt_to_screen(l.tree);
    EXPECT_TRUE(desc(l.tree, l.first).attr & kHidden) << l.first;
    if (l.second < 0) continue;
    EXPECT_EQ(desc(l.tree, l.second).height, 22) << l.second;
    EXPECT_EQ(desc(l.tree, l.second).x, x - 4) << l.second;
  }
}

TEST_F(VecEditWindow, FullLayoutOnATrueColourScreen) {
  open({"-vga=800x600"});
  ASSERT_GE(qe_get_screen_size(nullptr, nullptr), 9);
  for (const Layout& l : kLayouts) {
    qe_set_attr(l.tree, l.first, kHidden, 1);
    if (l.second >= 0) {
      qe::Object o = desc(l.tree, l.second);
      o.height = 22;
      qe_set_obj_desc(l.tree, l.second, &o);
    }
    adapt_to_screen(l.tree);
    EXPECT_FALSE(desc(l.tree, l.first).attr & kHidden) << l.first;
    if (l.second >= 0) {
      EXPECT_EQ(desc(l.tree, l.second).height, 28) << l.second;
    }
  }
}

// A pointer beyond the view's right side on a first pass (no duration yet).
TEST_F(VecEditWindow, AutoScrollStepsByZoomAndStopsAtTheArea) {
  open({"-proto"});
  trace_on();
  List list({el(kPos), el(kRect, 100, -100)});
  vector_object area{};
  area.box_x = 0, area.box_y = -599, area.box_width = 800, area.box_height = 600;
  list.s.object = &area;
  struct Case {
    int zoom, view_x, moved;
  };
  const Case cases[] = {{1, 0, 10}, {2, 0, 5}, {-2, 0, 20}, {1, 595, 5}, {1, 600, 0}};
  for (const Case& c : cases) {
    list.s.zoom = c.zoom;
    last_scroll_duration() = 0;
    int x = c.view_x, y = -300;
    const int moved = auto_scroll(list.s, c.view_x, -300, 200, 300, &x, &y, 10, 10, c.view_x + 250, -150, 0);
    EXPECT_EQ(moved, c.moved != 0) << c.zoom << " at " << c.view_x;
    EXPECT_EQ(x - c.view_x, c.moved) << c.zoom << " at " << c.view_x;
    EXPECT_EQ(y, -300);
  }
  // Sending while scrolling (down and to the left, each within its margin):
  // the canvas carries the scrolling attribute.
  static std::vector<bool> carried;
  carried.clear();
  send_record().on = true;
  send_record().hook = [](vecedit_state&, int) {
    qe::Object canvas{};
    qe_get_obj_desc(0, kCanvas, &canvas);
    carried.push_back(canvas.attr & kScrollingAttr);
  };
  int x = 100, y = -300;
  last_scroll_duration() = 0;
  list.s.zoom = 1;
  EXPECT_EQ(auto_scroll(list.s, 100, -300, 200, 300, &x, &y, 10, 10, 105, -295, 2), 1);
  EXPECT_EQ(x, 90);
  EXPECT_EQ(y, -310);
  x = 600;
  EXPECT_EQ(auto_scroll(list.s, 600, -300, 200, 300, &x, &y, 10, 10, 850, -150, 2), 0);
  EXPECT_EQ(send_record().flags, (std::vector<int>{0x100, 0x100}));
  EXPECT_EQ(carried, (std::vector<bool>{true, false}));
  EXPECT_FALSE(desc(0, kCanvas).attr & kScrollingAttr);

  int entries = 0, exits = 0;
  for (const qe::test::ProtoRecord& r : qe::test::saved_profile()) {
    const std::string line(r.text.begin(), r.text.end());
    if (line.find("Scroll() done") != std::string::npos)
      ++exits;
    else if (line.find("Scroll()") != std::string::npos)
      ++entries;
  }
  EXPECT_EQ(entries, 7);
  EXPECT_EQ(exits, 7);
}

// Each send opens with the list's length and closes with its done line; the
// whole copy, frame and list, goes between them.
TEST_F(VecEditWindow, SendsAreFramedByTheirProtocolLines) {
  open({"-proto"});
  trace_on();
  List list({el(kPos, 1, -1), el(kLine, 5, -5)});
  vector_object area{};
  area.box_x = 0, area.box_y = -99, area.box_width = 200, area.box_height = 100;
  list.s.object = &area;
  list.s.zoom = 1;
  vecedit_layout_canvas(list.s, 100);
  vecedit_send(list.s);
  std::vector<std::string> lines;
  for (const qe::test::ProtoRecord& r : qe::test::saved_profile())
    if (!r.text.empty()) lines.emplace_back(r.text.begin(), r.text.end());
  auto at = [&](const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(line) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int opened = at("\fchange_g_obj(2)"), sent = at("\fqe_set_g_obj(0,0,"),
            closed = at("\x9d" "change_g_obj() done");
  ASSERT_GE(opened, 0);
  EXPECT_GT(sent, opened);
  EXPECT_GT(closed, sent);
  ASSERT_GE(sent, 0);
  EXPECT_NE(lines[static_cast<size_t>(sent)].find(",21)"), std::string::npos) << lines[static_cast<size_t>(sent)];
}

TEST_F(VecEditWindow, CursorsFromThePoolAndTheUndoControls) {
  open({});
  load_cursors();
  EXPECT_GE(cursor_of_icon(15), 0);
  EXPECT_GE(cursor_of_icon(89), 0);
  EXPECT_EQ(cursor_of_icon(3), -1);
  const int made = set_tool_cursor(-1, 14);
  ASSERT_GE(made, 0);
  EXPECT_EQ(current_cursor(), made);
  EXPECT_EQ(set_tool_cursor(made, 13), made);

  EXPECT_FALSE(desc(0, 48).handle & QE_SELECTABLE);
  List list({el(kPos), el(kLine, 3, 3)});
  UndoStack stack{};
  push_undo(stack, list.s.elements, list.s.count, kDeepCopy);
  EXPECT_TRUE(desc(0, 48).handle & QE_SELECTABLE);
  EXPECT_TRUE(desc(0, 57).handle & QE_SELECTABLE);
  clear_undo(stack);
}

TEST_F(VecEditWindow, MinimumViewCoversTheScreen) {
  open({"-vga=800x600x8"});
  struct Case {
    int object_w, object_h, zoom, w, h;
  };
  const Case cases[] = {{200, 100, 1, 800, 600}, {200, 100, 2, 400, 300}, {200, 100, -2, 1600, 1200},
                        {300, 400, 4, 300, 400}, {200, 100, 0, 800, 600},  {1000, 50, 3, 1000, 200}};
  for (const Case& c : cases) {
    vecedit_state s{};
    vector_object o{};
    o.box_width = c.object_w, o.box_height = c.object_h;
    s.object = &o;
    int w = 0, h = 0;
    minimum_view(s, c.zoom, &w, &h);
    EXPECT_EQ(w, c.w) << c.zoom;
    EXPECT_EQ(h, c.h) << c.zoom;
  }
}

TEST(VecEditImageKinds, NamesByExtension) {
  struct Case {
    const char16_t* name;
    int text;
  };
  const Case cases[] = {{u"a.bmp", 134}, {u"b.PNG", 136}, {u"c.jpeg", 135}, {u"d.jpg", 135},
                        {u"e.ico", 137}, {u"f.qvo", 133}, {u"noext", 133},  {nullptr, 133}};
  for (const Case& c : cases) EXPECT_EQ(image_kind_text(c.name), c.text);
  EXPECT_EQ(animation_view_active(), 0);
}

}  // namespace
