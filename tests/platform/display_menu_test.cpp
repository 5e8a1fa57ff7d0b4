// Menus on the display in memory: the bar strip above the client area, its
// tracking driven by injected clicks and keys, mnemonics, the modal
// track_popup, and calls with bad ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_port.h"
#include "tests/platform/display_util.h"
#include "tests/platform/menu_util.h"

namespace qe::platform {
namespace {

using test::RecordingSink;

// Bar titles 101 (40 x 20) and 102 (60 x 20) over popups of items 1..3 (80 x 18).
class MemoryMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = display_open_memory();
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
    menus().set_client(&client_);
    client_.sizes = {{101, {40, 20}}, {102, {60, 20}}};
    w_ = display_->create_window(kClient, WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    bar_ = menus().create_bar();
    for (uint32_t t : {101u, 102u}) {
      const MenuId p = menus().create_popup();
      for (uint32_t id : {1u, 2u, 3u}) menus().append(p, {0, id, kNoMenu});
      menus().append(bar_, {menu_flag::kPopup, t, p});
      popups_.push_back(p);
    }
    drain();
  }
  void TearDown() override { menus().set_client(nullptr); }
  MenuHost& menus() { return display_->menus(); }
  RecordingSink drain() {
    RecordingSink sink(display_.get());
    display_->deliver_events(sink);
    display_->deliver_paints(sink);
    display_->flush();
    return sink;
  }
  void click(Point p, MouseButton b = MouseButton::Left) {
    Injector in(*display_);
    in.move(p);
    in.button(b, true);
    in.button(b, false);
  }
  void key(uint32_t k) {
    Injector in(*display_);
    in.key(k, 0, true);
    in.key(k, 0, false);
  }
  std::vector<Event> commands(const RecordingSink& s) {
    std::vector<Event> out;
    for (const Event& e : s.events)
      if (e.type == EventType::MenuCommand) out.push_back(e);
    return out;
  }
  size_t window_count() const { return display_->windows().size(); }
  // The states of the item's latest drawing; kNever when it was not drawn.
  static constexpr uint32_t kNever = ~0u;
  uint32_t drawn(MenuId m, uint32_t id) const {
    for (auto it = client_.draws.rbegin(); it != client_.draws.rend(); ++it)
      if (it->menu == m && it->id == id) return it->states;
    return kNever;
  }

  static constexpr Rect kClient = Rect::from_xywh(100, 100, 300, 200);
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  test::RecordingMenuClient client_;
  WindowId w_ = kNoWindow;
  MenuId bar_ = kNoMenu;
  std::vector<MenuId> popups_;
};

TEST_F(MemoryMenus, StripLiesAboveTheClientAndGrowsTheOuterRectangle) {
  const WindowState before = *display_->state(w_);
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  EXPECT_EQ(menus().bar_of(w_), bar_);
  EXPECT_EQ(menus().bar_item_rect(w_, 0), Rect::from_xywh(100, 80, 40, 20));
  EXPECT_EQ(menus().bar_item_rect(w_, 1), Rect::from_xywh(140, 80, 60, 20));
  EXPECT_EQ(menus().bar_item_rect(w_, 2), std::nullopt);
  WindowState with = *display_->state(w_);
  EXPECT_EQ(with.client, before.client);
  EXPECT_EQ(with.outer.top, before.outer.top - 20);
  EXPECT_EQ(with.outer.bottom, before.outer.bottom);
  EXPECT_EQ(display_->frame_extents(w_)->top, 20);
  EXPECT_EQ(display_->window_at({250, 85}), (WindowHit{HitKind::Own, w_}));

  // The strip shows the titles as drawn and COLOR_MENUBAR beyond them.
  display_->flush();
  EXPECT_EQ(test::screen_pixel(*display_, 110, 85), (Rgb{uint8_t(101 * 16), 0, 0, 255}));
  EXPECT_EQ(test::screen_pixel(*display_, 250, 85), (Rgb{240, 240, 240, 255}));

  ASSERT_TRUE(menus().attach_bar(w_, kNoMenu));
  with = *display_->state(w_);
  EXPECT_EQ(with.client, before.client);
  EXPECT_EQ(with.outer, before.outer);
  EXPECT_EQ(menus().bar_item_rect(w_, 0), std::nullopt);
  EXPECT_EQ(display_->window_at({250, 85}).kind, HitKind::Desktop);
}

TEST_F(MemoryMenus, TitlesWrapWhenTheBarIsNarrowerThanThem) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  struct Case {
    int32_t width;
    Rect first, second;
    int32_t strip;
  } cases[] = {
      {100, Rect::from_xywh(100, 80, 40, 20), Rect::from_xywh(140, 80, 60, 20), 20},  // just fits
      {99, Rect::from_xywh(100, 60, 40, 20), Rect::from_xywh(100, 80, 60, 20), 40},
      {30, Rect::from_xywh(100, 60, 40, 20), Rect::from_xywh(100, 80, 60, 20), 40},  // wider than the bar
      {300, Rect::from_xywh(100, 80, 40, 20), Rect::from_xywh(140, 80, 60, 20), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Rect client = Rect::from_xywh(100, 100, c.width, 200);
    ASSERT_TRUE(display_->set_geometry(w_, client));
    EXPECT_EQ(menus().bar_item_rect(w_, 0), c.first);
    EXPECT_EQ(menus().bar_item_rect(w_, 1), c.second);
    const WindowState st = *display_->state(w_);
    EXPECT_EQ(st.client, client);
    EXPECT_EQ(st.outer.top, 100 - c.strip);
    display_->flush();
    EXPECT_EQ(test::screen_pixel(*display_, c.second.left + 5, c.second.top + 5), (Rgb{uint8_t(102 * 16), 0, 0, 255}));
    EXPECT_EQ(display_->window_at({101, 65}).kind, c.strip > 20 ? HitKind::Own : HitKind::Desktop);
  }
}

TEST_F(MemoryMenus, MaximizedWindowKeepsItsStripOnTheScreen) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  ASSERT_TRUE(display_->show(w_, ShowCommand::Maximize));
  const WindowState st = *display_->state(w_);
  EXPECT_EQ(st.outer.top, display_->screen().monitors[0].work.top);
  EXPECT_EQ(st.client.top, st.outer.top + 20);
}

// HotLight for the title under the pointer while nothing is open; NoAccel
// until the keyboard steers the menu.
TEST_F(MemoryMenus, ItemStatesFollowThePointerAndTheKeyboard) {
  using namespace item_state;
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  Injector in(*display_);
  in.move({110, 90});
  EXPECT_EQ(drawn(bar_, 101), kHotLight | kNoAccel);
  EXPECT_EQ(drawn(bar_, 102), kNoAccel);
  EXPECT_FALSE(menus().tracking());
  in.move({110, 150});
  EXPECT_EQ(drawn(bar_, 101), kNoAccel);

  click({170, 90});  // opened by the pointer
  ASSERT_TRUE(menus().tracking());
  EXPECT_EQ(drawn(bar_, 102), kSelected | kNoAccel);
  EXPECT_EQ(drawn(popups_[1], 1), kNoAccel);
  key(vk::kDown);  // a key shows the mnemonics
  EXPECT_EQ(drawn(bar_, 102), kSelected);
  EXPECT_EQ(drawn(popups_[1], 1), kSelected);
  EXPECT_EQ(drawn(popups_[1], 2), 0u);
  key(vk::kEscape);
  key(vk::kEscape);
  ASSERT_FALSE(menus().tracking());
  EXPECT_EQ(drawn(bar_, 102), kHotLight | kNoAccel);  // the pointer is still over it

  in.move({110, 150});
  client_.draws.clear();
  key(vk::kF1 + 9);  // opened by the keyboard
  ASSERT_TRUE(menus().tracking());
  EXPECT_EQ(drawn(bar_, 101), kSelected);
  key(vk::kEscape);
  EXPECT_FALSE(menus().tracking());
}

// A capture holds the pointer: a press on the bar goes to its holder, but a
// menu opened from the keyboard takes the pointer over.
TEST_F(MemoryMenus, CaptureGivesWayOnlyToAMenuOpenedByKeys) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  const WindowId other = display_->create_window(Rect::from_xywh(500, 500, 50, 50), WindowKind::Normal);
  display_->show(other, ShowCommand::ShowNoActivate);
  display_->set_focus(w_);
  ASSERT_TRUE(display_->capture_pointer(other));
  drain();
  click({110, 90});
  EXPECT_FALSE(menus().tracking());
  RecordingSink sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton, other), 2);

  key(vk::kF1 + 9);
  ASSERT_TRUE(menus().tracking());
  EXPECT_EQ(display_->capture(), kNoWindow);
  sink = drain();
  EXPECT_EQ(sink.count(EventType::CaptureLost, other), 1);
  key(vk::kEscape);
  EXPECT_FALSE(menus().tracking());
}

// The release of the click that opened the menus is the tracker's; once
// Escape closed them, the next click reaches the window whole.
TEST_F(MemoryMenus, AfterEscapeTheNextClickReachesTheWindow) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  click({170, 90});
  ASSERT_TRUE(menus().tracking());
  key(vk::kEscape);
  key(vk::kEscape);
  ASSERT_FALSE(menus().tracking());
  drain();
  click({250, 200});
  const RecordingSink sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton, w_), 2);  // press and release
}

TEST_F(MemoryMenus, ClickOnTitleThenItemDeliversTheCommand) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  const size_t windows = window_count();
  Injector(*display_).move({170, 90});  // its HotLight drawing comes before the menu loop
  client_.calls.clear();
  client_.draws.clear();
  click({170, 90});  // title 102
  ASSERT_TRUE(menus().tracking());
  ASSERT_EQ(window_count(), windows + 1);
  const WindowState popup = *display_->state(display_->windows().back());
  EXPECT_EQ(popup.client, Rect::from_xywh(140, 100, 82, 56));  // under the title, with its border
  display_->flush();
  EXPECT_EQ(test::screen_pixel(*display_, 140, 100), (Rgb{160, 160, 160, 255}));  // COLOR_BTNSHADOW
  for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(client_.count("draw " + std::to_string(id)), 1);

  click({150, 101 + 2 * 18 + 9});  // item 3
  EXPECT_FALSE(menus().tracking());
  EXPECT_EQ(window_count(), windows);
  RecordingSink sink = drain();
  const auto cmds = commands(sink);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].window, w_);
  EXPECT_EQ(cmds[0].command, 3u);
  EXPECT_EQ(sink.count(EventType::PointerButton), 0);  // the menu took every click
  EXPECT_EQ(client_.count("enter"), 1);
  EXPECT_EQ(client_.count("leave"), 1);
  EXPECT_EQ(client_.calls.front(), "enter");
  EXPECT_EQ(client_.calls.back(), "leave");
  const bool hovered = std::any_of(client_.draws.begin(), client_.draws.end(), [&](const auto& d) {
    return d.menu == popups_[1] && d.id == 3 && (d.states & item_state::kSelected);
  });
  EXPECT_TRUE(hovered);
}

TEST_F(MemoryMenus, PressesOnTheStripThatDoNotTrack) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  const size_t windows = window_count();
  struct Case {
    const char* what;
    MouseButton button;
    bool tracking_on;
    bool refuse_enter;
  } cases[] = {
      {"right press", MouseButton::Right, true, false},
      {"left press with tracking off", MouseButton::Left, false, false},
      {"left press refused by menu_loop", MouseButton::Left, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menus().set_bar_tracking(w_, c.tracking_on);
    client_.allow_enter = !c.refuse_enter;
    client_.draws.clear();
    click({110, 90}, c.button);
    EXPECT_FALSE(menus().tracking());
    EXPECT_EQ(window_count(), windows);
    RecordingSink sink = drain();
    const int buttons = sink.count(EventType::PointerButton, w_);
    if (c.refuse_enter) {
      EXPECT_EQ(buttons, 0);
      EXPECT_EQ(client_.draws.size(), 0u);
    } else {
      EXPECT_EQ(buttons, 2);
      for (const Event& e : sink.events) {
        if (e.type == EventType::PointerButton) {
          EXPECT_EQ(e.area, PointerArea::MenuBar);
        }
      }
    }
  }
}

TEST_F(MemoryMenus, KeysMoveThroughTheBar) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  key(vk::kF1 + 9);  // F10 selects the bar, nothing opens
  ASSERT_TRUE(menus().tracking());
  const size_t windows = window_count();
  key(vk::kRight);
  key(vk::kDown);  // opens title 102's popup, nothing hot yet
  ASSERT_EQ(window_count(), windows + 1);
  key(vk::kUp);  // wraps to the last item
  key(vk::kReturn);
  EXPECT_FALSE(menus().tracking());
  const auto cmds = commands(drain());
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].command, 3u);
}

TEST_F(MemoryMenus, MnemonicsGoThroughMenuChar) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  client_.chars = {{u'f', {MenuCharAction::Execute, 1}},
                   {u'x', {MenuCharAction::Execute, 2}},
                   {u'q', {MenuCharAction::Close, 0}}};
  Injector in(*display_);
  const size_t windows = window_count();
  auto alt_f = [&] {
    in.key(vk::kMenu, 0x38, true);
    in.key('F', 0x21, true);
    in.text(u"f");
    in.key('F', 0x21, false);
    in.key(vk::kMenu, 0x38, false);
  };
  alt_f();
  ASSERT_TRUE(menus().tracking());
  ASSERT_EQ(window_count(), windows + 1);
  EXPECT_TRUE(std::any_of(client_.draws.begin(), client_.draws.end(),
                          [&](const auto& d) { return d.menu == popups_[1]; }));
  in.text(u"x");  // Execute(2) in the popup: item 3
  EXPECT_FALSE(menus().tracking());
  auto cmds = commands(drain());
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].command, 3u);

  alt_f();
  ASSERT_TRUE(menus().tracking());
  drain();
  in.key('Q', 0x10, true);
  in.text(u"q");
  in.key('Q', 0x10, false);
  EXPECT_FALSE(menus().tracking());
  EXPECT_EQ(window_count(), windows);
  RecordingSink sink = drain();
  EXPECT_EQ(sink.count(EventType::Key), 0);
  EXPECT_EQ(sink.count(EventType::Text), 0);
  EXPECT_EQ(commands(sink).size(), 0u);
}

// track_popup runs its own loop: each case's steps run when the port message
// the test posted itself arrives inside it.
struct ScriptSink : RecordingSink {
  using RecordingSink::RecordingSink;
  void on_event(const Event& e) override {
    RecordingSink::on_event(e);
    if (e.type == EventType::PortMessage && script) {
      tracking_at_message = host->tracking();
      auto s = std::move(script);
      script = nullptr;
      s();
    }
  }
  MenuHost* host = nullptr;
  std::function<void()> script;
  bool tracking_at_message = false;
};

TEST_F(MemoryMenus, TrackPopupIsModal) {
  const MenuId p = menus().create_popup();
  menus().append(p, {0, 11, kNoMenu});
  menus().append(p, {menu_flag::kSeparator, 0, kNoMenu});
  menus().append(p, {menu_flag::kGrayed, 13, kNoMenu});
  menus().append(p, {0, 14, kNoMenu});
  WindowId other = display_->create_window(Rect::from_xywh(0, 0, 50, 50), WindowKind::Normal);
  display_->show(other, ShowCommand::ShowNoActivate);
  drain();
  Injector in(*display_);
  Rect opened;
  bool nested = true;
  struct Case {
    const char* what;
    Point at;
    std::function<void()> steps;
    bool chosen;
    uint32_t command;
  } cases[] = {
      {"escape", {300, 200}, [&] { key(vk::kEscape); }, false, 0},
      {"down down return skips the separator and the grayed item", {300, 200},
       [&] { key(vk::kDown), key(vk::kDown), key(vk::kReturn); }, true, 14},
      {"the character of the key that chose comes with it and reaches no window", {300, 200},
       [&] {
         key(vk::kDown);
         in.key(vk::kReturn, 0x1c, true);
         in.text(u"\r");
         in.key(vk::kReturn, 0x1c, false);
       },
       true, 11},
      {"a press outside closes it", {300, 200},
       [&] { in.move({10, 10}), in.button(MouseButton::Left, true), in.button(MouseButton::Left, false); },
       false, 0},
      {"near the bottom it opens above its point", {300, 760},
       [&] { opened = display_->state(display_->windows().back())->client, key(vk::kEscape); }, false, 0},
      {"a second track_popup is refused", {300, 200},
       [&] {
         RecordingSink inner;
         nested = menus().track_popup(p, {10, 10}, w_, inner);
         key(vk::kEscape);
       },
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptSink sink(display_.get());
    sink.host = &menus();
    sink.script = c.steps;
    ASSERT_TRUE(post_message(getpid(), Message{0x8001, 0, 7, 0}));
    EXPECT_EQ(menus().track_popup(p, c.at, w_, sink), c.chosen);
    EXPECT_TRUE(sink.tracking_at_message);  // dispatched while the popup was open
    EXPECT_FALSE(menus().tracking());
    const auto cmds = commands(sink);
    ASSERT_EQ(cmds.size(), c.chosen ? 1u : 0u);
    if (c.chosen) {
      EXPECT_EQ(cmds[0].command, c.command);
    }
    EXPECT_EQ(sink.count(EventType::PointerButton), 0);
    EXPECT_EQ(sink.count(EventType::Text) + drain().count(EventType::Text), 0);
  }
  EXPECT_EQ(opened, Rect::from_xywh(300, 760 - 74, 82, 74));  // four items 18 high
  EXPECT_FALSE(nested);
}

TEST_F(MemoryMenus, BadIdsAndCalls) {
  const MenuId p = popups_[0];
  EXPECT_FALSE(menus().remove_by_id(p, 99));
  EXPECT_FALSE(menus().insert(p, 4, {0, 9, kNoMenu}));
  EXPECT_FALSE(menus().modify(p, 3, {0, 9, kNoMenu}));
  EXPECT_FALSE(menus().append(p, {menu_flag::kPopup, 9, bar_}));  // a bar is no submenu
  EXPECT_EQ(menus().count(p), 3u);
  EXPECT_TRUE(menus().insert(p, 3, {0, 4, kNoMenu}));
  EXPECT_TRUE(menus().remove_at(p, 3));

  // An empty popup returns at once, without entering the menu loop.
  RecordingSink sink;
  const MenuId empty = menus().create_popup();
  EXPECT_FALSE(menus().track_popup(empty, {10, 10}, w_, sink));
  EXPECT_EQ(client_.count("enter"), 0);

  // Destroying an attached bar detaches it first; its popups go with it.
  const Rect outer = display_->state(w_)->outer;
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  ASSERT_TRUE(menus().destroy(bar_));
  EXPECT_EQ(menus().bar_of(w_), kNoMenu);
  EXPECT_EQ(display_->state(w_)->outer, outer);
  for (MenuId gone : {bar_, popups_[0], popups_[1]}) {
    EXPECT_FALSE(menus().append(gone, {0, 1, kNoMenu}));
    EXPECT_FALSE(menus().insert(gone, 0, {0, 1, kNoMenu}));
    EXPECT_FALSE(menus().modify(gone, 0, {0, 1, kNoMenu}));
    EXPECT_FALSE(menus().remove_by_id(gone, 1));
    EXPECT_FALSE(menus().remove_at(gone, 0));
    EXPECT_FALSE(menus().attach_bar(w_, gone));
    EXPECT_FALSE(menus().track_popup(gone, {10, 10}, w_, sink));
    EXPECT_FALSE(menus().destroy(gone));
    EXPECT_EQ(menus().count(gone), std::nullopt);
  }
}

// Whatever goes while a popup is tracked ends the tracking with false.
TEST_F(MemoryMenus, DestroyedWhileTrackingEndsWithFalse) {
  const MenuId p = menus().create_popup();
  menus().append(p, {0, 1, kNoMenu});
  WindowId owner = kNoWindow;
  struct Case {
    const char* what;
    std::function<void()> destroy;
    int windows_gone;
  } cases[] = {
      {"the popup's own window", [&] { display_->destroy_window(display_->windows().back()); }, 0},
      {"the owner window", [&] { display_->destroy_window(owner); }, 1},
      {"the popup menu", [&] { EXPECT_TRUE(menus().destroy(p)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner = display_->create_window(kClient, WindowKind::Normal);
    display_->show(owner, ShowCommand::Show);
    ScriptSink sink(display_.get());
    sink.host = &menus();
    sink.script = c.destroy;
    ASSERT_TRUE(post_message(getpid(), Message{0x8001, 0, 7, 0}));
    const size_t windows = window_count();
    EXPECT_FALSE(menus().track_popup(p, {300, 200}, owner, sink));
    EXPECT_TRUE(sink.tracking_at_message);
    EXPECT_FALSE(menus().tracking());
    EXPECT_EQ(window_count(), windows - size_t(c.windows_gone));
    EXPECT_EQ(commands(sink).size(), 0u);
  }
  EXPECT_EQ(menus().count(p), std::nullopt);
}

}  // namespace
}  // namespace qe::platform
