// The server's display: opening and closing, screen geometry, the hidden
// server window and the window records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/main_loop.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"
#include "server/win32/class_icons.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"

namespace qe {
namespace {

using platform::Rect;

class ServerDisplay : public ::testing::Test {
 protected:
  void open(std::vector<const char*> args, std::unique_ptr<platform::Display> d = nullptr) {
    args.insert(args.begin(), "Sarvint9");
    ASSERT_EQ(open_windows_display(int(args.size()), const_cast<char**>(args.data()), std::move(d)), 0);
  }
  void TearDown() override { EXPECT_EQ(close_display(), 1); }
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
};

TEST_F(ServerDisplay, OpensTheConfiguredMemoryDisplayWithItsHiddenWindow) {
  open({"-ram", "-vga=800x600"});
  EXPECT_EQ(s.width_1, 799);
  EXPECT_EQ(s.height_1, 599);
  EXPECT_EQ(s.bits, 32);
  EXPECT_FALSE(s.palette_display);
  EXPECT_EQ(s.desktop_rect, (ServerRect{0, 0, 800, 600}));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.records[0].window, s.server_window);
  EXPECT_EQ(r.records[0].client_width, 1);
  EXPECT_FALSE(s.display->visible(s.server_window));
  EXPECT_EQ(s.display->word(s.server_window), 0);
  // Every version flag is set; flat menus at 16 bits and more.
  EXPECT_EQ(s.windows_version, 602);
  EXPECT_EQ(s.win10 + s.win8_or_10 + s.win8_or_later + s.vista_or_later + s.xp_or_later, 5);
  EXPECT_EQ(s.flat_menus, 1);
}

TEST_F(ServerDisplay, TheFirstTraceSwitchIsTheOnlyOneTaken) {
  open({"-protoall", "-showall"});
  EXPECT_TRUE(s.proto_all);
  EXPECT_FALSE(s.show_all);
  EXPECT_EQ(close_display(), 1);
  open({"-showall", "-protoall"});
  EXPECT_TRUE(s.show_all);
  EXPECT_FALSE(s.proto_all);
}

TEST_F(ServerDisplay, SharedTablesAreMadeAtOpening) {
  open({"-vga=800x600"});
  EXPECT_EQ(blend_table()[255][255], 254);
  EXPECT_EQ(blend_table()[128][200], 100);
  EXPECT_EQ(blend_table()[0][255], 0);
  const auto& h = s.bitmap_header;
  EXPECT_EQ(h[0], 40);
  EXPECT_EQ(h[12], 1);
  EXPECT_EQ(h[24] | h[25] << 8, 1000);
  EXPECT_NE(s.pointer_fifo, nullptr);
}

TEST_F(ServerDisplay, EightBitsMakeAPaletteDisplay) {
  open({"-vga=640x480x8"});
  EXPECT_TRUE(s.palette_display);
  EXPECT_EQ(s.bits, 8);
  EXPECT_EQ(s.colors, 256);
  EXPECT_EQ(s.flat_menus, 0);
}

TEST_F(ServerDisplay, MonitorsLeftOfZeroMoveTheDesktopOrigin) {
  platform::MemoryConfig c;
  c.monitors = {{Rect::from_xywh(-1280, 0, 1280, 1024), Rect::from_xywh(-1280, 0, 1280, 1024)},
                {Rect::from_xywh(0, 0, 1024, 768), Rect::from_xywh(0, 0, 1024, 728)}};
  open({}, platform::display_open_memory(c));
  EXPECT_EQ(s.origin_x, -1280);
  EXPECT_EQ(s.desktop_rect, (ServerRect{-1280, 0, 2304, 1024}));
  ASSERT_EQ(s.monitors.size(), 2u);
  EXPECT_EQ(s.work_areas[1], Rect::from_xywh(0, 0, 1024, 728));
}

TEST_F(ServerDisplay, PlainWindowsFollowTheWorkAreaOnce) {
  platform::MemoryConfig c;
  c.size = {800, 600};
  c.monitors = {{Rect::from_xywh(0, 0, 800, 600), Rect::from_xywh(0, 0, 800, 600)}};
  window_stack().clear();
  auto d = platform::display_open_memory(c);
  open({}, std::move(d));
  window_rec w;
  w.x = 10, w.y = 100, w.w = 50, w.h = 40;
  w.window = int32_t(OpenWindow(w.x, w.y, w.w, w.h, 0, kModeNormal, nullptr, 0));
  // The opening put the bottom record of the stack there: the hidden window.
  ASSERT_EQ(window_stack().size(), 1u);
  EXPECT_EQ(window_stack()[0].window, int32_t(s.server_window));
  window_stack().push_back(w);
  // A panel of 40 pixels appears at the bottom.
  c.monitors[0].work = Rect::from_xywh(0, 0, 800, 560);
  close_display();
  window_stack()[1].window = 0;  // its window went with the display
  open({}, platform::display_open_memory(c));
  const window_rec& moved = window_stack()[1];
  EXPECT_EQ(moved.y, 140);
  ASSERT_NE(moved.window, 0);
  EXPECT_EQ(s.display->client_rect(platform::WindowId(moved.window)), Rect::from_xywh(10, 600 - 140 - 40, 50, 40));
  EXPECT_EQ(s.work_area, (ServerRect{0, 40, 800, 560}));
  EXPECT_EQ(s.desktop_rect, (ServerRect{0, 0, 800, 600}));
  // Asked again with the same panel, nothing moves.
  const int32_t id = moved.window;
  update_screen_geometry();
  EXPECT_EQ(window_stack()[1].y, 140);
  EXPECT_EQ(window_stack()[1].window, id);
  window_stack().clear();
}

TEST_F(ServerDisplay, OpenWindowTakesServerCoordinatesAndAtLeastOnePixel) {
  open({"-vga=800x600"});
  const platform::WindowId w = OpenWindow(10, 0, 0, 30, 0, kModeNormal, u"x", 0);
  ASSERT_NE(w, 0u);
  // y upwards names the bottom row: the window touches the screen's bottom.
  EXPECT_EQ(s.display->client_rect(w), Rect::from_xywh(10, 570, 1, 30));
  const window_dc_rec& rec = r.records[1];
  EXPECT_EQ(rec.window, w);
  EXPECT_EQ(rec.owner, w);
  EXPECT_EQ(rec.client_top, 570);
  EXPECT_EQ(rec.client_width, 1);
  EXPECT_TRUE(s.display->visible(w));
  EXPECT_EQ(s.display->word(w), 1);
}

TEST_F(ServerDisplay, TwoHundredFiftySixRecordsAtMost) {
  open({"-vga=800x600"});
  for (int i = 1; i < kMaxWindowRecords; ++i) ASSERT_NE(OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0), 0u) << i;
  EXPECT_EQ(r.count, 256);
  EXPECT_EQ(OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0), 0u);
  EXPECT_EQ(r.count, 256);
}

TEST_F(ServerDisplay, ClosingMovesTheLastRecordIntoTheGap) {
  open({"-vga=800x600"});
  const platform::WindowId a = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  const platform::WindowId b = OpenWindow(0, 0, 6, 6, 0, kModeNormal, nullptr, 0);
  const platform::WindowId c = OpenWindow(0, 0, 7, 7, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(s.display->word(c), 3);
  EXPECT_EQ(CloseWindow(a), 0);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.records[1].window, c);
  EXPECT_EQ(r.records[1].client_width, 7);
  EXPECT_EQ(s.display->word(c), 1);
  EXPECT_EQ(r.records[2].window, b);
  EXPECT_EQ(s.display->client_rect(a), std::nullopt);
}

TEST_F(ServerDisplay, ServerWindowAndUnknownWindowsAreNotClosed) {
  open({"-vga=800x600"});
  const platform::WindowId a = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  EXPECT_EQ(CloseWindow(s.server_window), -1);
  EXPECT_EQ(CloseWindow(a + 1000), -1);
  EXPECT_EQ(CloseWindow(0), -1);
  EXPECT_EQ(r.count, 2);
  EXPECT_TRUE(s.display->client_rect(s.server_window));
  EXPECT_EQ(CloseWindow(a), 0);
  EXPECT_EQ(CloseWindow(a), -1);
}

TEST_F(ServerDisplay, TaskWindowsAreMinimisedAndAuxWindowsRecordTheirMode) {
  open({"-vga=800x600"});
  const platform::WindowId task = OpenWindow(0, 0, 5, 5, 0, kModeTask, nullptr, 0);
  const platform::WindowId aux = OpenWindow(0, 0, 5, 5, 0, kModeAux | kModeTopmost, nullptr, 0);
  ASSERT_TRUE(s.display->state(task));
  EXPECT_TRUE(s.display->state(task)->minimized);
  EXPECT_TRUE(s.display->visible(aux));
  EXPECT_EQ(r.records[2].aux_mode, kModeAux);
  EXPECT_EQ(r.records[2].owner, 0u);
  // A task keeps one task window: the next one closes the former.
  const platform::WindowId again = OpenWindow(0, 0, 5, 5, 0, kModeTask, nullptr, 0);
  EXPECT_EQ(window_record_index(task), -1);
  EXPECT_EQ(s.display->client_rect(task), std::nullopt);
  EXPECT_GT(window_record_index(again), 0);
  EXPECT_EQ(r.count, 3);
}

TEST_F(ServerDisplay, TopmostWindowsStayAboveLaterOnes) {
  open({"-vga=800x600"});
  const platform::WindowId top = OpenWindow(0, 0, 5, 5, 0, kModeNormal | kModeTopmost, nullptr, 0);
  const platform::WindowId later = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  const auto order = s.display->stacking_order();
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.back(), top);
  EXPECT_NE(std::find(order.begin(), order.end(), later), order.end());
}

TEST_F(ServerDisplay, PopupsOpenOnTopWithoutTakingTheActivation) {
  open({"-vga=800x600"});
  const platform::WindowId first = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(s.display->active(), first);
  struct Case {
    bool not_topmost;
    bool on_top;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    set_state_flag(8);
    if (c.not_topmost) set_state_flag(198);
    const platform::WindowId popup = OpenWindow(0, 0, 20, 20, first, kModeNormal, nullptr, 0);
    EXPECT_EQ(s.display->active(), first);  // the popup does not take it
    clear_state_flag(8);
    clear_state_flag(198);
    const platform::WindowId later = OpenWindow(0, 0, 20, 20, first, kModeNormal, nullptr, 0);
    EXPECT_TRUE(s.display->visible(popup));
    const auto order = s.display->stacking_order();
    const auto at = [&](platform::WindowId w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_EQ(at(popup) > at(later), c.on_top) << c.not_topmost;
    CloseWindow(later);
    CloseWindow(popup);
  }
}

// The web display clears its sending flag while the server waits.
int g_waits = 0;
void web_display_done() {
  if (++g_waits == 3)
    for (window_rec& w : window_stack()) w.flags &= ~0x4000000u;
}

TEST_F(ServerDisplay, ClosingWaitsForTheWebDisplayToLetGo) {
  open({"-vga=800x600"});
  const platform::WindowId a = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  window_stack().clear();
  window_rec rec;
  rec.window = int32_t(a);
  rec.flags = 0x4000000;
  window_stack().push_back(rec);
  g_waits = 0;
  main_loop_hooks().animate = web_display_done;
  EXPECT_EQ(CloseWindow(a), 0);
  main_loop_hooks().animate = nullptr;
  EXPECT_GE(g_waits, 3);  // waited until the flag went, not longer
  EXPECT_LT(g_waits, 100);
  EXPECT_EQ(s.display->client_rect(a), std::nullopt);
  window_stack().clear();
}

TEST_F(ServerDisplay, AWindowOpenedWithItsTreeRecordsWhatTheTreeSays) {
  open({"-vga=800x600"});
  std::vector<obj_rec> tree(3);
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].attr = 0x40;  // open maximised
  tree[1].typ = QE_MAIN_MENU;
  tree[2].typ = QE_END_OF_TREE;
  r.opening_tree = tree.data();
  const platform::WindowId w = OpenWindow(10, 10, 100, 100, 0, kModeNormal, u"title", 0);
  r.opening_tree = nullptr;
  ASSERT_NE(w, 0u);
  const window_dc_rec& rec = r.records[size_t(window_record_index(w))];
  EXPECT_EQ(rec.menu_window, 1);
  EXPECT_EQ(rec.opened_with_tree, 1);
  EXPECT_EQ(rec.tree_state, 1);
  EXPECT_EQ(s.display->class_name(w)->rfind("QeMenuWindowClass", 0), 0u);
  ASSERT_TRUE(s.display->state(w));
  EXPECT_TRUE(s.display->state(w)->maximized);

  // No main menu before the end record, and a tree that keeps no state.
  tree[0].attr = 0x40000;
  tree[1].typ = QE_END_OF_TREE;
  tree[2].typ = QE_MAIN_MENU;
  r.opening_tree = tree.data();
  const platform::WindowId plain = OpenWindow(10, 10, 100, 100, 0, kModeNormal, nullptr, 0);
  r.opening_tree = nullptr;
  const window_dc_rec& p = r.records[size_t(window_record_index(plain))];
  EXPECT_EQ(p.menu_window, 0);
  EXPECT_EQ(p.tree_state, 0);
  EXPECT_EQ(s.display->class_name(plain)->rfind("QeWindowClass", 0), 0u);
  EXPECT_FALSE(s.display->state(plain)->maximized);
  clear_state_flag(14);  // form drawing's to clear
}

TEST_F(ServerDisplay, TaskButtonWindowsAreOwnedByAHiddenWindowThatGoesWithThem) {
  open({"-vga=800x600"});
  const platform::WindowId button = OpenWindow(0, 0, 5, 5, 0, kModeTaskButton, u"title", 0);
  ASSERT_NE(button, 0u);
  const window_dc_rec& rec = r.records[size_t(window_record_index(button))];
  const platform::WindowId owner = rec.owner;
  ASSERT_NE(owner, 0u);
  EXPECT_NE(owner, button);
  EXPECT_FALSE(s.display->visible(button));
  EXPECT_EQ(CloseWindow(button), 0);
  EXPECT_EQ(s.display->client_rect(owner), std::nullopt);
}

TEST_F(ServerDisplay, WindowsGetTheirClassNames) {
  open({"-vga=800x600"});
  const platform::WindowId own = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  const std::string name = *s.display->class_name(own);
  EXPECT_EQ(name, "QeWindowClass" + std::to_string(r.class_counter));
  const platform::WindowId child = OpenWindow(0, 0, 5, 5, own, kModeNormal, nullptr, 0);
  EXPECT_EQ(s.display->class_name(child), name);
  const platform::WindowId layered = OpenWindow(0, 0, 5, 5, 0, kModeNormal | kModeTransparent, nullptr, 0);
  EXPECT_EQ(s.display->class_name(layered)->rfind("QeTransparentClass", 0), 0u);
  const platform::WindowId aux = OpenWindow(0, 0, 5, 5, 0, kModeAux, nullptr, 0);
  EXPECT_EQ(s.display->class_name(aux), "QeWindowClass");  // the hidden window has none of its own
  EXPECT_EQ(r.class_count, 2);
}

TEST_F(ServerDisplay, PaletteDisplayKeepsATasksOnlyWindowForReuse) {
  open({"-vga=800x600x8"});
  const platform::WindowId w = OpenWindow(0, 0, 50, 50, 0, kModeNormal, u"first", 0);
  r.keep_for_reuse = true;
  EXPECT_EQ(CloseWindow(w), 0);
  EXPECT_FALSE(r.keep_for_reuse);
  ASSERT_EQ(r.classes.size(), 1u);
  EXPECT_TRUE(s.display->client_rect(w));  // kept, hidden
  EXPECT_FALSE(s.display->visible(w));
  const platform::WindowId again = OpenWindow(10, 10, 60, 40, 0, kModeNormal, u"second", 0);
  EXPECT_EQ(again, w);
  EXPECT_TRUE(r.classes.empty());
  EXPECT_TRUE(s.display->visible(again));
  EXPECT_EQ(s.display->client_rect(again), Rect::from_xywh(10, 600 - 10 - 40, 60, 40));
  EXPECT_EQ(s.display->word(again), 1);
}

// A kept window gives up its class icon; taken again it loses its former
// title and goes into the band the new window asks for.
TEST_F(ServerDisplay, AKeptWindowIsMadeOverForItsNextUse) {
  open({"-vga=800x600x8"});
  const platform::WindowId w = OpenWindow(0, 0, 50, 50, 0, kModeNormal, u"first", 0);
  const IconHandle icon = create_icon(platform::Surface::create(platform::PixelFormat::Argb8888, {16, 16}));
  ASSERT_NE(icon, 0u);
  set_class_icon(w, icon);
  pointer_proc_state().last_window = w;
  r.keep_for_reuse = true;
  ASSERT_EQ(CloseWindow(w), 0);
  EXPECT_EQ(class_icon_of(w), 0u);
  EXPECT_TRUE(std::find(class_icon_list().begin(), class_icon_list().end(), icon) == class_icon_list().end());
  EXPECT_EQ(pointer_proc_state().last_window, 0u);

  const platform::WindowId again = OpenWindow(10, 10, 60, 40, 0, kModeNormal | kModeTopmost, nullptr, 0);
  ASSERT_EQ(again, w);
  EXPECT_EQ(s.display->title(again), std::u16string());
  const platform::WindowId later = OpenWindow(0, 0, 5, 5, 0, kModeNormal, nullptr, 0);
  ASSERT_NE(later, 0u);
  EXPECT_EQ(s.display->stacking_order().back(), again);
}

TEST_F(ServerDisplay, ATaskWithAnotherWindowDoesNotKeepTheClosedOne) {
  open({"-vga=800x600x8"});
  const platform::WindowId a = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  const platform::WindowId b = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  window_stack().clear();
  for (platform::WindowId w : {a, b}) {
    window_rec rec;
    rec.window = int32_t(w);
    rec.task = current_task();
    window_stack().push_back(rec);
  }
  // Records without trees are found through the task's main window.
  task_forms(current_task()).main_window = int32_t(a);
  r.keep_for_reuse = true;
  EXPECT_EQ(CloseWindow(a), 0);
  task_forms(current_task()) = TaskForms{};
  EXPECT_TRUE(r.classes.empty());
  EXPECT_EQ(s.display->client_rect(a), std::nullopt);
  window_stack().clear();
}

TEST_F(ServerDisplay, TrueColourDestroysEvenUnderTheKeepRequest) {
  open({"-vga=800x600"});
  const platform::WindowId w = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  const int32_t classes = r.class_count;
  r.keep_for_reuse = true;
  EXPECT_EQ(CloseWindow(w), 0);
  EXPECT_TRUE(r.classes.empty());
  EXPECT_EQ(s.display->client_rect(w), std::nullopt);
  EXPECT_EQ(r.class_count, classes - 1);
}

TEST_F(ServerDisplay, HiddenServerWindowUnderXIsUnmappedAndNamed) {
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  open({}, platform::display_open_x11(x.display().c_str()));
  const std::string info =
      test::run_output({"xwininfo", "-display", x.display(), "-name", "kill all Sarvint9 clients"});
  EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
  EXPECT_EQ(s.width_1, 1023);
  EXPECT_EQ(s.bits, 32);
}

// A real server on an Xvfb: its hidden window is there, and the X server's
// end ends it through the display pump of its waits.
TEST(ServerOnX, EndsWhenTheXServerGoes) {
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  const std::string display = test::unique_display("onx");
  test::ServerGuard server(display, {}, {{"DISPLAY", x.display()}});
  test::AreaView area;
  ASSERT_TRUE(area.open(display));
  const std::string info =
      test::run_output({"xwininfo", "-display", x.display(), "-name", "kill all Sarvint9 clients"});
  EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
  x.kill();
  for (int i = 0; i < 500 && server.running(); ++i) usleep(10000);
  EXPECT_FALSE(server.running()) << server.output();
}

// A server started with "-vga=" answers the screen size query from its display.
class ServerDisplaySize : public ::testing::TestWithParam<std::pair<std::string, std::vector<int32_t>>> {};

TEST_P(ServerDisplaySize, AnswersFromTheOpenedDisplay) {
  const auto& [option, expected] = GetParam();
  static int n = 0;
  const std::string display = test::unique_display("vga" + std::to_string(++n) + "_");
  test::ServerGuard server(display, {option});
  test::AreaView area;
  ASSERT_TRUE(area.open(display));
  test::RawClient client(area);
  ASSERT_GE(client.register_as("raw"), 1);
  char* args = client.lay_out({{62, {0, 0}}})[0];
  auto* w = reinterpret_cast<int32_t*>(args);
  w[0] = area.pseudo(args);
  w[1] = area.pseudo(args + 4);
  ASSERT_TRUE(client.send());
  EXPECT_EQ(w[0], expected[0]);
  EXPECT_EQ(w[1], expected[1]);
  EXPECT_EQ(client.header()->count, expected[2]);
  if (expected[2] == 8) {
    EXPECT_NE(server.output().find("Color palettes supported\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ServerDisplaySize,
                         ::testing::Values(std::make_pair(std::string("-vga=800x600"), std::vector<int32_t>{800, 600, 32}),
                                           std::make_pair(std::string("-vga=640x480x8"), std::vector<int32_t>{640, 480, 8}),
                                           std::make_pair(std::string("-vga=bad"), std::vector<int32_t>{1024, 768, 32})),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace qe
