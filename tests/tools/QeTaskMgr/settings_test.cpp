// The monitor's settings file and its list of recent profiles.
#include <gtest/gtest.h>

#include <string>

#include "tools/QeTaskMgr/settings.h"

namespace {

using namespace qe::taskmgr;

TEST(TaskMgrSettings, WrittenInTheirOrderAndReadBack) {
  Settings s;
  s.fsel = "/home/u/prof";
  s.show_maximized = true;
  s.placement = Placement{10, 20, 800, 600};
  s.recent.remember("/a/two.api", true);
  s.recent.remember("/a/one.api", true);
  const std::string text = settings_text(s);
  EXPECT_EQ(text, "FSEL:/home/u/prof\nSHOW_MAXIMIZED:\nPLACEMENT:10,20,800,600\nPATH:/a/one.api\nPATH:/a/two.api\n");
  Settings r = parse_settings(text);
  EXPECT_EQ(r.fsel, s.fsel);
  EXPECT_TRUE(r.show_maximized);
  ASSERT_TRUE(r.placement);
  EXPECT_EQ(r.placement->width, 800);
  EXPECT_EQ(r.recent.paths(), s.recent.paths());
  EXPECT_EQ(settings_text(Settings{}), "FSEL:\n");
}

TEST(TaskMgrSettings, PlacementIsCutToTheScreenAndSmallOnesAreNotApplied) {
  struct Case {
    Placement p;
    bool applied;
    long width, height;
  };
  const Case cases[] = {
      {{10, 20, 500, 600}, false, 0, 0},     // a width of 500 does not resize
      {{10, 20, 501, 401}, true, 501, 401},
      {{-50, -5, 800, 600}, true, 800, 600},  // negative places become 0
      {{300, 0, 800, 600}, true, 1024 - 300, 600},
      {{600, 0, 800, 600}, false, 0, 0},      // cut below 501 by the screen
  };
  for (const Case& c : cases) {
    auto p = placement_to_apply(c.p, 1024, 768);
    EXPECT_EQ(p.has_value(), c.applied) << c.p.x << "," << c.p.width;
    if (p && c.applied) {
      EXPECT_GE(p->x, 0);
      EXPECT_EQ(p->width, c.width);
      EXPECT_EQ(p->height, c.height);
    }
  }
}

TEST(TaskMgrSettings, RecentProfilesKeepNineNewestFirst) {
  RecentProfiles r;
  for (int i = 1; i <= 10; ++i) r.remember("/p/" + std::to_string(i) + ".api", true);
  ASSERT_EQ(r.paths().size(), 9u);
  EXPECT_EQ(r.paths().front(), "/p/10.api");
  EXPECT_EQ(r.paths().back(), "/p/2.api") << "the tenth pushes the oldest out";
  r.remember("/P/5.API", true);  // the same path without case
  EXPECT_EQ(r.paths().front(), "/P/5.API");
  EXPECT_EQ(r.paths().size(), 9u);
  r.remember("c:\\w\\x.api\r\ntrailing", true);
  EXPECT_EQ(r.paths().front(), "c:/w/x.api");
  r.remember("", true);
  EXPECT_EQ(r.paths().front(), "c:/w/x.api");
}

TEST(TaskMgrSettings, LongAndBrokenLinesAreBounded) {
  const std::string long_line(10000, 'x');
  Settings s = parse_settings("FSEL:" + long_line + "\nPLACEMENT:" + long_line + "\nPATH:" + long_line +
                              "\nPLACEMENT:1,2\nNOISE\n");
  EXPECT_EQ(s.fsel.size(), 1000u);
  EXPECT_FALSE(s.placement) << "two numbers are no placement";
  ASSERT_EQ(s.recent.paths().size(), 1u);
  Settings n = parse_settings("PLACEMENT:1" + std::string(200, '9') + ",2,3,4\n");
  ASSERT_TRUE(n.placement);
  EXPECT_EQ(n.placement->y, 2);
  EXPECT_FALSE(parse_settings(std::string("\0\0\0", 3)).placement);
}

}  // namespace
