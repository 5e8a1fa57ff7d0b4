#include "tools/QeKeyboard/settings_file.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace qe {
namespace {

TEST(KeyboardSettings, ReadsKeysAnywhere) {
  struct Case {
    const char* what;
    std::string text;
    KeyboardSettings s;
  };
  const Case cases[] = {
      {"empty: all cleared", "", {"", 0, 0, 0, 0, 0}},
      {"scaling then vertical", "Scaling:120,110\nVerticalScaling:90\n", {"", 120, 90, 0, 0, 0}},
      {"vertical first", "VerticalScaling: 90\r\nScaling:120,110\r\n", {"", 120, 90, 0, 0, 0}},
      {"full record", "Layout: /i/CONFIG/de.kbd\r\nScaling:100,100\nColor:-1\nPosition:Docked\nTransparency:80\n",
       {"/i/CONFIG/de.kbd", 100, 100, -1, 80, kSettingsDocked}},
      {"scaling without comma", "Scaling:130\n", {"", 130, 0, 0, 0, 0}},
      {"20 digits", "Scaling:12345678901234567890,5\n", {"", 2147483647, 5, 0, 0, 0}},
      {"junk numbers", "Color:x1\nTransparency:-3q\n", {"", 0, 0, 0, -3, 0}},
      {"layout too long for a path", "Layout:" + std::string(100000, 'a') + "\nColor:3\n", {"", 0, 0, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    const KeyboardSettings s = parse_keyboard_settings(c.text);
    EXPECT_EQ(s.layout, c.s.layout) << c.what;
    EXPECT_EQ(s.scaling, c.s.scaling) << c.what;
    EXPECT_EQ(s.vertical_scaling, c.s.vertical_scaling) << c.what;
    EXPECT_EQ(s.color, c.s.color) << c.what;
    EXPECT_EQ(s.transparency, c.s.transparency) << c.what;
    EXPECT_EQ(s.flags, c.s.flags) << c.what;
  }
}

TEST(KeyboardSettings, WritesTheLinesThatApply) {
  test::TempDir dir;
  const std::string path = dir.file("QeKeyboard.cfg");
  KeyboardSettings s{"/i/CONFIG/fr.kbd", 120, 90, 7, 100, kSettingsDocked};
  ASSERT_EQ(write_keyboard_settings(path, s), 1);
  EXPECT_EQ(test::read_lines(path), (std::vector<std::string>{"Layout:/i/CONFIG/fr.kbd", "Scaling:120,90", "Color:7",
                                                              "Position:Docked", "Transparency:100"}));
  const KeyboardSettings back = read_keyboard_settings(path);
  EXPECT_EQ(back.layout, s.layout);
  EXPECT_EQ(back.vertical_scaling, 90);
  EXPECT_EQ(back.flags, kSettingsDocked);

  EXPECT_EQ(format_keyboard_settings(KeyboardSettings{}), "Scaling:0,0\nColor:-1\n");
  EXPECT_EQ(read_keyboard_settings(dir.file("missing.cfg")).color, 0);
  EXPECT_EQ(write_keyboard_settings(dir.file("no/dir.cfg"), s), 0);
}

TEST(KeyboardSettings, UnchangedOutcomeIsNotWritten) {
  const KeyboardSettings record{"/c/de.kbd", 100, 100, 5, 0, 0};
  SettingsOutcome same{100, 100, 0, 0, 5, true, "/c/de.kbd"};
  KeyboardSettings r = record;
  EXPECT_FALSE(apply_settings_outcome(r, same));

  struct Case {
    const char* what;
    void (*change)(SettingsOutcome&);
  };
  const Case changes[] = {
      {"scaling", [](SettingsOutcome& o) { o.scaling = 120; }},
      {"docked", [](SettingsOutcome& o) { o.flags = kSettingsDocked; }},
      {"colour chosen", [](SettingsOutcome& o) { o.color = 9; }},
      {"layout", [](SettingsOutcome& o) { o.selected_layout = "/c/fr.kbd"; }},
      {"no layout selected", [](SettingsOutcome& o) { o.selected_layout.clear(); }},
  };
  for (const Case& c : changes) {
    SettingsOutcome o = same;
    c.change(o);
    KeyboardSettings changed = record;
    EXPECT_TRUE(apply_settings_outcome(changed, o)) << c.what;
    EXPECT_EQ(changed.scaling, o.scaling) << c.what;
    EXPECT_EQ(changed.layout, o.selected_layout.empty() ? record.layout : o.selected_layout) << c.what;
  }
  // A colour not chosen in the window is no change.
  SettingsOutcome no_colour = same;
  no_colour.color_chosen = false;
  no_colour.color = 9;
  r = record;
  EXPECT_FALSE(apply_settings_outcome(r, no_colour));
}

}  // namespace
}  // namespace qe
