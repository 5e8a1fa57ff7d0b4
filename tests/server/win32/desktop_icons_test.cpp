// Desktop and notification icons on the display in memory: installs, shared
// icons, the grid search, bad sources, changes, presses on notification
// icons and the clean-up of an ending task.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "server/core/design_load.h"
#include "server/forms/window_records.h"
#include "server/render/icon_grid.h"
#include "server/render/icon_records.h"
#include "server/render/server_palette.h"
#include "server/win32/desktop_icons.h"
#include "server/win32/tray_icons.h"
#include "tests/server/task_events.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

class DesktopIcons : public test::WindowProcTest {
 protected:
  void SetUp() override {
    WindowProcTest::SetUp();
    set_icon_grid();
    icon_top_reserve() = 0;
    tray_icon_slots().clear();
    init_empty_icon(icon_);
    (void)test::task_events(kTask, test::Events::Take);
  }
  void TearDown() override {
    free_task_icons(kTask);
    for (int32_t i = 1; i < kIconNames; ++i) clear_icon_name(i);
    tray_icon_slots().clear();
    WindowProcTest::TearDown();
  }
  IconInstall desktop(const char16_t* name, int32_t mode, int32_t x = -1, int32_t y = -1) {
    IconInstall r;
    r.name = name;
    r.kind = 1;
    r.mode = mode;
    r.x = x, r.y = y;
    r.source.data = icon_;
    r.source.size = sizeof icon_;
    r.title = u"Disk";
    return r;
  }
  static std::vector<window_rec*> icons() {
    std::vector<window_rec*> out;
    for (window_rec& w : window_stack())
      if (w.icon_kind) out.push_back(&w);
    return out;
  }
  static window_rec* icon(int32_t id) {
    for (window_rec* w : icons())
      if (w->icon_event == id) return w;
    return nullptr;
  }
  // The cell's top left with y counted from the top of the screen.
  std::pair<int32_t, int32_t> top_left(const window_rec* w) const { return {w->x, s.height_1 + 1 - w->y - w->h}; }
  void click(uint32_t slot, platform::MouseButton b) {
    platform::Event e;
    e.type = platform::EventType::TrayClick;
    e.slot = slot;
    e.button = b;
    window_proc().on_event(e);
  }
  uint8_t icon_[kIconBufferBytes]{};
};

TEST_F(DesktopIcons, DeleteNameAnswersMinusHundredAndChangesNothing) {
  const size_t entries = window_stack().size();
  EXPECT_EQ(install_icon(desktop(u"QE_DELETE", 3)), kDeleteIconId);
  EXPECT_EQ(window_stack().size(), entries);
  EXPECT_EQ(free_icon(kDeleteIconId, 0), 0);
}

TEST_F(DesktopIcons, WrongModesKindsAndIdsFail) {
  struct Case {
    int32_t kind, mode, error;
  } cases[] = {{1, 5, kErrIconParameters}, {1, 0, kErrIconParameters}, {3, 3, kErrIconMode}};
  for (const Case& c : cases) {
    IconInstall r = desktop(u"disk", c.mode);
    r.kind = c.kind;
    error_word = 0;
    EXPECT_EQ(install_icon(r), -1) << c.mode;
    EXPECT_EQ(error_word, c.error) << c.mode;
  }
  EXPECT_TRUE(icons().empty());
  for (auto [id, how] : {std::pair{-99, 0}, std::pair{-5, 1}, std::pair{-101, 0}}) {
    error_word = 0;
    EXPECT_EQ(free_icon(id, how), -1) << id;
    EXPECT_EQ(error_word, kErrNoIcon) << id;
  }
}

TEST_F(DesktopIcons, SharedInstallsMakeOneWindowThatStaysUntilBothAreFreed) {
  const int32_t first = install_icon(desktop(u"a/b/disk.ico", kPublicIcon));
  const int32_t second = install_icon(desktop(u"disk", kPublicIcon));
  EXPECT_EQ(first, -101);
  EXPECT_EQ(second, first);
  ASSERT_EQ(icons().size(), 1u);
  const auto window = platform::WindowId(icons()[0]->window);
  EXPECT_TRUE(s.display->state(window));
  // Not shared: a private icon of the same name is one more.
  const int32_t own = install_icon(desktop(u"disk", kPrivateIcon));
  EXPECT_EQ(own, -102);
  EXPECT_EQ(free_icon(first, 0), 0);
  EXPECT_TRUE(icon(first));
  EXPECT_EQ(free_icon(first, 0), 0);
  EXPECT_FALSE(icon(first));
  EXPECT_FALSE(s.display->state(window));
  EXPECT_EQ(free_icon(own, 0), 0);
  EXPECT_TRUE(icons().empty());
}

TEST_F(DesktopIcons, IconsTakeTheFirstFreeCellFromTheTopLeft) {
  using Cell = std::pair<int32_t, int32_t>;
  for (Cell expected : {Cell{0, 0}, Cell{128, 0}, Cell{256, 0}}) {
    const int32_t id = install_icon(desktop(u"auto", kPrivateIcon));
    ASSERT_NE(icon(id), nullptr);
    EXPECT_EQ(top_left(icon(id)), expected);
    EXPECT_EQ(icon(id)->w, 128);
    EXPECT_EQ(icon(id)->h, 80);
  }
  // An occupied cell sends the icon to the search; a free one is used.
  EXPECT_EQ(top_left(icon(install_icon(desktop(u"given", kPrivateIcon, 10, 10)))), (Cell{384, 0}));
  EXPECT_EQ(top_left(icon(install_icon(desktop(u"given", kPrivateIcon, 300, 200)))), (Cell{256, 160}));
}

TEST_F(DesktopIcons, ImagesComeFromValidSourcesOnly) {
  // A file that cannot be opened: an error, except in mode 2.
  IconInstall file = desktop(u"f", kPrivateIcon);
  file.kind = 0;
  file.source.file = u"/nonexistent/disk.ico";
  error_word = 0;
  EXPECT_EQ(install_icon(file), -1);
  EXPECT_EQ(error_word, kErrIconFile);
  file.mode = 2;
  const int32_t without = install_icon(file);
  ASSERT_NE(icon(without), nullptr);
  EXPECT_EQ(icon(without)->icon_image, nullptr);
  EXPECT_EQ(icon(without)->display_state, 2);

  // An object that cannot be found: the fallback icon.
  uint8_t* fallback = image_slots()[kFallbackIconSlot].buffer;
  init_empty_icon(fallback);
  fallback[kIconPixelsAt] = 0x9C;
  IconInstall object = desktop(u"o", kPrivateIcon);
  object.kind = 2;
  object.source = {.resource = -1, .tree = 999, .object = 0};
  error_word = 0;
  const window_rec* w = icon(install_icon(object));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(error_word, kErrIconObject);
  ASSERT_NE(w->icon_image, nullptr);
  EXPECT_EQ(std::memcmp(w->icon_image, fallback, kIconImageBytes), 0);

  // Data: an icon is copied; text, or a directory past the end, gives none.
  icon_[kIconPixelsAt + 5] = 0x37;
  w = icon(install_icon(desktop(u"d", kPrivateIcon)));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->icon_image, nullptr);
  EXPECT_NE(w->icon_image, icon_);
  EXPECT_EQ(std::memcmp(w->icon_image, icon_, kIconImageBytes), 0);
  IconInstall text = desktop(u"t", kPrivateIcon);
  static const uint8_t words[] = "neither an icon nor a vector object";
  text.source.data = words;
  text.source.size = sizeof words;
  EXPECT_EQ(icon(install_icon(text))->icon_image, nullptr);
  IconInstall cut = desktop(u"c", kPrivateIcon);
  cut.source.size = kIconImageBytes - 100;
  EXPECT_EQ(icon(install_icon(cut))->icon_image, nullptr);
}

// Mode 2 minimises the task's main window and makes it the icon's window;
// a task without one gets a window of its own.
TEST_F(DesktopIcons, ModeTwoMinimisesTheMainWindow) {
  const platform::WindowId main = s.display->create_window(platform::Rect::from_xywh(300, 300, 120, 90),
                                                            platform::WindowKind::Normal);
  s.display->show(main, platform::ShowCommand::Show);
  ASSERT_FALSE(s.display->state(main)->minimized);
  task_forms(kTask).main_window = int32_t(main);
  const window_rec* w = icon(install_icon(desktop(u"main", 2)));
  task_forms(kTask).main_window = 0;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->window, int32_t(main));
  EXPECT_EQ(w->display_state, 2);
  ASSERT_TRUE(s.display->state(main));
  EXPECT_TRUE(s.display->state(main)->minimized);

  w = icon(install_icon(desktop(u"none", 2)));
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->window, int32_t(main));
  ASSERT_TRUE(s.display->state(platform::WindowId(w->window)));
  EXPECT_FALSE(s.display->state(platform::WindowId(w->window))->minimized);
}

TEST_F(DesktopIcons, ChangesReplaceTextsAndOnlyDataReplacesTheImage) {
  const int32_t id = install_icon(desktop(u"disk", kPrivateIcon));
  const uint8_t* before = icon(id)->icon_image;
  IconInstall change;
  change.id = id;
  change.kind = kIconChangeBit;  // from a file: texts only
  change.source.file = u"/nonexistent/other.ico";
  change.title = u"Renamed";
  EXPECT_EQ(install_icon(change), -1);  // the file is missing
  change.mode = 2;
  EXPECT_EQ(install_icon(change), id);
  EXPECT_EQ(icon(id)->icon_image, before);
  EXPECT_EQ(std::u16string(icon(id)->icon_title), u"Renamed");
  EXPECT_EQ(s.display->title(platform::WindowId(icon(id)->window)), u"Renamed");

  change.kind = kIconChangeBit | 1;
  change.title.reset();  // kept
  change.second_text = u"second";
  icon_[kIconPixelsAt] = 0x11;
  change.source.data = icon_;
  change.source.size = sizeof icon_;
  EXPECT_EQ(install_icon(change), id);
  EXPECT_EQ(icon(id)->icon_image[kIconPixelsAt], 0x11);
  EXPECT_EQ(std::u16string(icon(id)->icon_title), u"Renamed");
  EXPECT_EQ(std::u16string(icon(id)->icon_text), u"second");
  change.id = id - 1;
  EXPECT_EQ(install_icon(change), -1);
}

TEST_F(DesktopIcons, NotificationIconsDockAndReportPressesToTheirTask) {
  IconInstall tray = desktop(u"tray", kTrayMode);
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(install_icon(tray), kTrayIdBase - n);
  EXPECT_EQ(s.display->tray_tip(1), u"Disk");
  EXPECT_TRUE(icons().empty());

  (void)test::task_events(kTask, test::Events::Take);
  click(1, platform::MouseButton::Left);
  click(1, platform::MouseButton::Right);
  click(0, platform::MouseButton::Middle);
  const auto events = test::task_events(kTask, test::Events::Take);
  ASSERT_EQ(events.size(), 3u);
  struct Posted {
    int16_t code;
    int32_t key;
  } expected[] = {{-951, 0x8000FE}, {-951, 0x8000FC}, {-950, 0x8000FD}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(int16_t(events[i].w[0] & 0xffff), expected[i].code) << i;
    EXPECT_EQ(events[i].w[6], expected[i].key) << i;
  }

  EXPECT_EQ(free_icon(-952, 0), 1);
  EXPECT_FALSE(s.display->tray_tip(2));
  EXPECT_EQ(tray_icon_slots()[2], 0);
  // Presses on a free slot or one beyond the table post nothing.
  click(2, platform::MouseButton::Left);
  click(9, platform::MouseButton::Left);
  EXPECT_TRUE(test::task_events(kTask).empty());
  EXPECT_EQ(free_icon(-960, 0), -1);

  // A change of the tip keeps the slot; the next install takes the free one.
  IconInstall change;
  change.id = -951;
  change.kind = kIconChangeBit | 1;
  change.title = u"Pump";
  EXPECT_EQ(install_icon(change), 1);
  EXPECT_EQ(s.display->tray_tip(1), u"Pump");
  EXPECT_EQ(install_icon(tray), -952);
}

TEST_F(DesktopIcons, MenuBitmapIsSixteenSquareWithItsFirstRowAtTheBottom) {
  // The palette and the identity colour map as the display's opening leaves them.
  reset_server_palette(32);
  const auto saved = icon_color_map();
  for (uint8_t i = 0; i < 16; ++i) icon_color_map()[i] = i;
  for (uint8_t& b : std::span(icon_ + kIconPixelsAt, 512)) b = 0xFF;  // colour 15
  for (int i = 0; i < 16; ++i) icon_[kIconPixelsAt + i] = 0xCC;        // the first row: colour 12
  const auto bitmap = icon_menu_bitmap(icon_);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->size(), (platform::Size{16, 16}));
  for (int32_t y = 0; y < 16; ++y) {
    const platform::Rgb c = bitmap->decode(bitmap->pixel({5, y}));
    const platform::Rgb want = y == 15 ? platform::Rgb{0, 0, 255} : platform::Rgb{240, 240, 240};
    EXPECT_EQ(c, want) << y;
  }
  icon_color_map() = saved;
}

TEST_F(DesktopIcons, AnEndingTaskLeavesNeitherIconWindowsNorDockedIcons) {
  const int32_t id = install_icon(desktop(u"disk", kPublicIcon));
  const auto window = platform::WindowId(icon(id)->window);
  ASSERT_EQ(install_icon(desktop(u"tray", kTrayMode)), kTrayIdBase);
  ASSERT_TRUE(s.display->tray_tip(0));
  release_task_resources(kTask);
  EXPECT_TRUE(icons().empty());
  EXPECT_FALSE(s.display->state(window));
  EXPECT_FALSE(s.display->tray_tip(0));
  EXPECT_EQ(tray_icon_slots()[0], 0);
  EXPECT_EQ(find_shared_icon(u"disk"), 0);
}

}  // namespace
}  // namespace qe
