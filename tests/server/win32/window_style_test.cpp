// Window styles from the window object's flags and the frames they ask for.
#include <gtest/gtest.h>

#include <string>

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"
#include "server/win32/window_style.h"

namespace qe {
namespace {

using platform::Decoration;
using platform::FrameKind;

struct StyleCase {
  uint16_t flags;
  uint32_t attr;
  uint32_t style;
  Decoration frame;
};

constexpr uint32_t kPopupVisible = kWsPopup | kWsVisible;
constexpr uint32_t kFramed = kPopupVisible | kWsThickFrame | kWsCaption;

TEST(WindowStyle, FlagsGiveStyleAndDecorations) {
  const StyleCase cases[] = {
      {0, 0, kPopupVisible, {FrameKind::None, false, false, false, false}},
      {0x2, 0, kFramed | kWsSysMenu, {FrameKind::Caption, true, false, false, true}},
      {0x2000, 0, kFramed | kWsMinimizeBox, {FrameKind::Caption, false, true, false, true}},
      {0x4, 0, kFramed | kWsMaximizeBox, {FrameKind::Caption, false, false, true, true}},
      {0x10, 0, kFramed, {FrameKind::Caption, false, false, false, true}},
      {0x2006, 0, kFramed | kWsSysMenu | kWsMinimizeBox | kWsMaximizeBox,
       {FrameKind::Caption, true, true, true, true}},
      // A flag outside the caption flags: a sizing frame without caption.
      {0x1, 0, kPopupVisible | kWsThickFrame, {FrameKind::Border, false, false, false, true}},
      // Object flag 0x800: visible only, whatever the window flags say.
      {0x2, 0x800, kWsVisible, {FrameKind::None, false, false, false, false}},
  };
  for (const StyleCase& c : cases) {
    obj_rec tree{};
    tree.typ = QE_FIRSTOBJECT;
    tree.elements = int16_t(c.flags);
    tree.attr = c.attr;
    const uint32_t style = compute_window_style(&tree);
    EXPECT_EQ(style, c.style) << std::hex << "flags 0x" << c.flags << " attr 0x" << c.attr;
    EXPECT_EQ(decoration_for_style(style), c.frame) << std::hex << "flags 0x" << c.flags;
  }
}

TEST(WindowStyle, NoTreeNoStyle) {
  EXPECT_EQ(compute_window_style(nullptr), 0u);
  // A task-button window has its frame bits taken away: no frame is left.
  const uint32_t stripped = (kFramed | kWsSysMenu) & ~(kWsPopup | 0x00800000u | kWsThickFrame);
  EXPECT_EQ(decoration_for_style(stripped).frame, FrameKind::None);
}

class WindowCaption : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_ = screen_state().display->create_window(platform::Rect::from_xywh(10, 10, 100, 80),
                                                    platform::WindowKind::Normal);
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[1].typ = QE_END_OF_TREE;
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_rec w;
    w.window = int32_t(window_);
    w.tree = tree_;
    window_stack().push_back(w);
    form_open_calls().clear();
  }
  void TearDown() override {
    window_stack().clear();
    form_open_calls().clear();
    EXPECT_EQ(close_display(), 1);
  }
  platform::WindowId window_ = 0;
  obj_rec tree_[2]{};
};

TEST_F(WindowCaption, LongTitlesAreCutAndStylesComeFirst) {
  // The window object asks for another place: bringing the style up to
  // date moves the window there before the title is set.
  tree_[0].x = 20, tree_[0].y = 300, tree_[0].width = 100, tree_[0].height = 80;
  const std::u16string title(300, u'x');
  EXPECT_EQ(set_window_caption(window_, title.c_str()), 1);
  EXPECT_EQ(*screen_state().display->client_rect(window_), platform::Rect::from_xywh(20, 480 - 300 - 80, 100, 80));
  EXPECT_TRUE(tree_[0].attr & 0x20);
  EXPECT_EQ(screen_state().display->title(window_), title.substr(0, 220));
  EXPECT_EQ(set_window_caption(0, u"x"), 0);
  EXPECT_EQ(set_window_caption(window_, nullptr), 0);
}

TEST_F(WindowCaption, StylesAndRectanglesRefuseBadWindows) {
  EXPECT_EQ(sync_window_style(window_), 1);
  EXPECT_EQ(sync_window_style(0x7777), -1);
  window_stack()[1].tree = nullptr;
  EXPECT_EQ(sync_window_style(window_), 0);
  // No drawing record: 0; the hidden server window: -1; a window with a
  // record but off the stack is returned as it is.
  EXPECT_EQ(set_window_rect(window_, 0, 0, 50, 50), 0);
  EXPECT_EQ(set_window_rect(screen_state().server_window, 0, 0, 50, 50), -1);
  WindowRecords& r = window_records();
  r.records[r.count].window = window_;
  ++r.count;
  window_stack().pop_back();
  const platform::Rect before = *screen_state().display->client_rect(window_);
  EXPECT_EQ(set_window_rect(window_, 0, 0, 50, 50), int64_t(window_));
  EXPECT_EQ(*screen_state().display->client_rect(window_), before);
  // On the stack it moves: y counts from the bottom.
  window_rec w;
  w.window = int32_t(window_);
  window_stack().push_back(w);
  EXPECT_EQ(set_window_rect(window_, 30, 100, 60, 40), int64_t(window_));
  EXPECT_EQ(*screen_state().display->client_rect(window_), platform::Rect::from_xywh(30, 480 - 100 - 40, 60, 40));
  EXPECT_EQ(window_stack()[1].y, 100);
  EXPECT_EQ(r.records[r.count - 1].client_top, 480 - 100 - 40);
  r.records[--r.count] = {};
}

}  // namespace
}  // namespace qe
