// Window styles from the window object's flags and the frames they ask for.
#include <gtest/gtest.h>

#include "server/objects/object.h"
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

}  // namespace
}  // namespace qe
