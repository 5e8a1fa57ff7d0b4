// The rules that enable the canvas's context menu entries, and the choice of
// the monitor work area a window belongs to.
#include <gtest/gtest.h>

#include <vector>

#include "editors/treeed/treeed_menu.h"
#include "editors/treeed/treeed_workarea.h"

using namespace qe::treeed;

namespace {

constexpr int kVector = 0, kWindow = 2, kProps = 3, kCut = 5, kCopy = 6, kPaste = 7, kDelete = 9,
              kPicture = 11, kUndo = 13, kClose = 15;

TEST(TreeEdMenu, EntriesAreEnabledByWhatIsUnderThePointer) {
  struct Case {
    const char* what;
    int marked, object, type, clipboard, undo;
    bool group, props, cut, paste, undo_on;
  } cases[] = {
      {"the window itself", 0, -1, -1, 0, 0, false, false, false, false, false},
      {"the window record", 0, 4, 13, 0, 0, false, false, false, false, false},
      {"an object", 0, 4, 1, 0, 0, false, true, true, false, false},
      {"one marked object speaks of itself", 1, 4, 1, 0, 0, false, true, true, false, false},
      {"a marked group", 2, -22, -1, 0, 0, true, true, true, false, false},
      {"a filled clipboard", 0, -1, -1, 3, 0, false, false, false, true, false},
      {"a main menu takes no paste", 0, 4, 15, 3, 0, false, true, true, false, false},
      {"something to undo", 0, -1, -1, 0, 2, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuState st = menu_state(c.marked, c.object, c.type, c.clipboard, c.undo);
    EXPECT_EQ(st.group, c.group);
    EXPECT_EQ(st.enabled[kProps], c.props);
    EXPECT_EQ(st.enabled[kCut], c.cut);
    EXPECT_EQ(st.enabled[kCopy], c.cut);
    EXPECT_EQ(st.enabled[kDelete], c.cut);
    EXPECT_EQ(st.enabled[kPaste], c.paste);
    EXPECT_EQ(st.enabled[kUndo], c.undo_on);
    for (int always : {kVector, kWindow, kPicture, kClose}) EXPECT_TRUE(st.enabled[always]) << always;
  }
}

TEST(TreeEdWorkArea, TheCentresAreaOrTheLastAndThePointersArea) {
  const std::vector<Area> areas = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};
  EXPECT_EQ(area_holding_centre(areas, 500, 300), 0);
  EXPECT_EQ(area_holding_centre(areas, 1100, 300), 1);
  // Edges are outside for the centre; nowhere inside falls to the last area.
  EXPECT_EQ(area_holding_centre(areas, 1024, 300), 1);
  EXPECT_EQ(area_holding_centre(areas, 0, 0), 1);
  EXPECT_EQ(area_holding_centre({}, 10, 10), -1);
  // The pointer: left and top edges inside, right and bottom outside.
  EXPECT_EQ(area_holding_point(areas, 0, 0), 0);
  EXPECT_EQ(area_holding_point(areas, 1024, 0), 1);
  EXPECT_EQ(area_holding_point(areas, 1824, 10), -1);
  EXPECT_EQ(area_holding_point(areas, 1100, 600), -1);
}

}  // namespace
