// The memory display's own window manager: stacking bands and owners,
// window_at, show states, activation and focus, and bad input.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::screen_pixel;

// Windows named by letters; A, B and C are made first, in this order.
struct Stack {
  Stack() : d(display_open_memory()) {
    for (char c : std::string("ABC")) add(c, WindowKind::Normal, {});
  }
  WindowId add(char name, WindowKind kind, WindowStyle style) {
    const WindowId w = d->create_window(Rect::from_xywh(10, 10, 50, 50), kind, {}, style);
    d->show(w, ShowCommand::ShowNoActivate);
    ids[name] = w;
    return w;
  }
  WindowId operator[](char c) { return ids.at(c); }
  std::string order() const {
    std::string out;
    for (WindowId w : d->stacking_order())
      for (const auto& [name, id] : ids)
        if (id == w) out += name;
    return out;
  }
  std::unique_ptr<Display> d;
  std::map<char, WindowId> ids;
};

struct StackCase {
  const char* what;
  std::function<void(Stack&)> steps;
  const char* order;
};

TEST(DisplayManager, StackingOrder) {
  const StackCase cases[] = {
      {"created in order", [](Stack&) {}, "ABC"},
      {"A to the top", [](Stack& s) { s.d->restack(s['A'], Restack::Top); }, "BCA"},
      {"C to the bottom", [](Stack& s) { s.d->restack(s['C'], Restack::Bottom); }, "CAB"},
      {"C above A", [](Stack& s) { s.d->restack(s['C'], Restack::AboveSibling, s['A']); }, "ACB"},
      {"popup above every normal window",
       [](Stack& s) {
         s.add('P', WindowKind::Popup, {});
         s.d->restack(s['A'], Restack::Top);
         s.d->activate(s['B']);
       },
       "CABP"},
      {"owned above its raised owner",
       [](Stack& s) {
         WindowStyle st;
         st.owner = s['A'];
         s.add('O', WindowKind::Owned, st);
         s.d->restack(s['A'], Restack::Top);
       },
       "BCAO"},
      {"owned window made before its owner's raise stays above it on activation",
       [](Stack& s) {
         WindowStyle st;
         st.owner = s['B'];
         s.add('O', WindowKind::Owned, st);
         s.d->activate(s['A']);
         s.d->activate(s['B']);
       },
       "CABO"},
      {"a bottom window stays first",
       [](Stack& s) {
         WindowStyle st;
         st.bottom = true;
         s.add('D', WindowKind::Normal, st);
         s.d->restack(s['D'], Restack::Top);
       },
       "DABC"},
      {"topmost stays above a window activated later",
       [](Stack& s) {
         WindowStyle st;
         st.topmost = true;
         s.add('T', WindowKind::Normal, st);
         s.d->activate(s['A']);
       },
       "BCAT"},
      {"topmost on and off",
       [](Stack& s) {
         s.d->restack(s['A'], Restack::TopmostOn);
         s.d->activate(s['B']);
         s.d->restack(s['A'], Restack::TopmostOff);
         s.d->activate(s['C']);
       },
       "BAC"},
      {"into the bottom band", [](Stack& s) { s.d->restack(s['C'], Restack::BottomBand), s.d->activate(s['C']); },
       "CAB"},
  };
  for (const StackCase& c : cases) {
    Stack s;
    c.steps(s);
    EXPECT_EQ(s.order(), c.order) << c.what;
  }
}

TEST(DisplayManager, WindowAtLooksThroughShapesHiddenAndDisabledWindows) {
  auto d = display_open_memory();
  const WindowId a = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  const WindowId b = d->create_window(Rect::from_xywh(50, 50, 100, 100), WindowKind::Normal);
  d->show(a, ShowCommand::Show);
  d->show(b, ShowCommand::Show);
  const Point overlap{70, 70};
  EXPECT_EQ(d->window_at(overlap), (WindowHit{HitKind::Own, b}));
  EXPECT_EQ(d->window_at({500, 500}), (WindowHit{HitKind::Desktop, 0}));
  EXPECT_EQ(d->window_at({-1, 5}), WindowHit{});
  EXPECT_EQ(d->window_at({1024, 5}), WindowHit{});

  Region shape(Rect::from_xywh(40, 40, 60, 60));  // B keeps only its lower right part
  ASSERT_TRUE(d->set_shape(b, &shape));
  EXPECT_EQ(d->window_at(overlap), (WindowHit{HitKind::Own, a}));
  EXPECT_EQ(d->window_at({95, 95}), (WindowHit{HitKind::Own, b}));
  ASSERT_TRUE(d->set_shape(b, nullptr));
  EXPECT_EQ(d->window_at(overlap), (WindowHit{HitKind::Own, b}));

  d->set_enabled(b, false);
  EXPECT_EQ(d->window_at(overlap), (WindowHit{HitKind::Own, a}));
  d->set_enabled(b, true);
  d->show(b, ShowCommand::Hide);
  EXPECT_EQ(d->window_at(overlap), (WindowHit{HitKind::Own, a}));
  EXPECT_EQ(d->window_at({140, 140}), (WindowHit{HitKind::Desktop, 0}));
}

TEST(DisplayManager, ShapedOutPartsShowWhatLiesBelow) {
  auto d = display_open_memory();
  const WindowId a = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  d->show(a, ShowCommand::Show);
  d->client_canvas(a)->fill_rect(Rect::from_xywh(0, 0, 100, 100), Rgb{0, 0, 200});
  d->flush();
  Region shape(Rect::from_xywh(0, 0, 50, 100));
  d->set_shape(a, &shape);
  EXPECT_EQ(screen_pixel(*d, 10, 10), (Rgb{0, 0, 200}));
  EXPECT_EQ(screen_pixel(*d, 60, 10), (Rgb{0, 0, 0}));
}

TEST(DisplayManager, MinimizeMaximizeAndRestore) {
  MemoryConfig config;
  config.monitors = {{Rect::from_xywh(0, 0, 1024, 768), Rect::from_xywh(0, 0, 1024, 728)}};
  auto d = display_open_memory(config);
  EventLoop loop(*d);
  const Rect normal = Rect::from_xywh(100, 100, 200, 150);
  const WindowId w = d->create_window(normal, WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 200, 150), Rgb{0, 0, 200});
  d->flush();

  RecordingSink sink(d.get());
  ASSERT_TRUE(d->show(w, ShowCommand::Minimize));
  loop.pump(sink);
  ASSERT_EQ(sink.count(EventType::StateChanged, w), 1);
  for (const Event& e : sink.events) {
    if (e.type == EventType::StateChanged) {
      EXPECT_TRUE(e.minimized && !e.maximized);
    }
  }
  EXPECT_TRUE(d->state(w)->minimized);
  EXPECT_TRUE(d->state(w)->visible);
  EXPECT_EQ(screen_pixel(*d, 150, 150), (Rgb{0, 0, 0}));  // not composed
  EXPECT_EQ(d->window_at({150, 150}).kind, HitKind::Desktop);

  ASSERT_TRUE(d->show(w, ShowCommand::Restore));
  EXPECT_FALSE(d->state(w)->minimized);
  EXPECT_EQ(screen_pixel(*d, 150, 150), (Rgb{0, 0, 200}));

  loop.pump(sink);
  sink.events.clear();
  ASSERT_TRUE(d->show(w, ShowCommand::Maximize));
  loop.pump(sink);
  auto s = d->state(w);
  EXPECT_TRUE(s->maximized);
  EXPECT_EQ(s->client, Rect::from_xywh(0, 0, 1024, 728));  // the work area
  EXPECT_EQ(s->normal, normal);
  EXPECT_EQ(s->outer, s->client);  // no frames in memory
  EXPECT_EQ(sink.count(EventType::Configure, w), 1);
  EXPECT_EQ(sink.count(EventType::StateChanged, w), 1);

  ASSERT_TRUE(d->show(w, ShowCommand::Restore));
  EXPECT_FALSE(d->state(w)->maximized);
  EXPECT_EQ(d->client_rect(w), normal);

  // Maximizing keeps within the size limits; a minimum above the maximum is
  // taken down to the maximum.
  ASSERT_TRUE(d->set_size_limits(w, {500, 500}, {300, 200}));
  d->show(w, ShowCommand::Maximize);
  EXPECT_EQ(d->client_rect(w), Rect::from_xywh(0, 0, 300, 200));
}

TEST(DisplayManager, ActivationAndFocusEvents) {
  auto d = display_open_memory();
  EventLoop loop(*d);
  const WindowId a = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  const WindowId b = d->create_window(Rect::from_xywh(200, 0, 100, 100), WindowKind::Normal);
  d->show(a, ShowCommand::Show);
  EXPECT_EQ(d->active(), a);
  EXPECT_EQ(d->focus(), a);
  d->show(b, ShowCommand::ShowNoActivate);
  EXPECT_EQ(d->active(), a);

  RecordingSink sink(d.get());
  loop.pump(sink);
  sink.events.clear();
  ASSERT_TRUE(d->activate(b));
  loop.pump(sink);
  std::vector<std::tuple<EventType, WindowId, bool, WindowId>> got;
  for (const Event& e : sink.events)
    if (e.type == EventType::Activate || e.type == EventType::Focus)
      got.emplace_back(e.type, e.window, e.gained, e.other);
  const std::vector<std::tuple<EventType, WindowId, bool, WindowId>> want = {
      {EventType::Activate, a, false, b},
      {EventType::Activate, b, true, a},
      {EventType::Focus, a, false, b},
      {EventType::Focus, b, true, a},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(d->state(b)->active);
  EXPECT_FALSE(d->state(a)->focused);

  // Popups and no-activate windows are never activated.
  const WindowId p = d->create_window(Rect::from_xywh(0, 200, 50, 50), WindowKind::Popup);
  d->show(p, ShowCommand::Show);
  EXPECT_FALSE(d->activate(p));
  d->set_no_activate(a, true);
  EXPECT_FALSE(d->activate(a));
  EXPECT_EQ(d->active(), b);

  // Hiding the active window passes activation on; with none left, nobody has it.
  d->set_no_activate(a, false);
  d->show(b, ShowCommand::Hide);
  EXPECT_EQ(d->active(), a);
  d->show(a, ShowCommand::Minimize);
  EXPECT_EQ(d->active(), kNoWindow);
  EXPECT_EQ(d->focus(), kNoWindow);
  // Activating a minimized window restores it (OpenIcon).
  EXPECT_TRUE(d->activate(a));
  EXPECT_FALSE(d->state(a)->minimized);
}

TEST(DisplayManager, OwnedWindowsGoWithTheirOwner) {
  auto d = display_open_memory();
  EventLoop loop(*d);
  const WindowId a = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  WindowStyle st;
  st.owner = a;
  const WindowId o = d->create_window(Rect::from_xywh(10, 10, 50, 50), WindowKind::Owned, {}, st);
  ASSERT_TRUE(d->destroy_window(a));
  EXPECT_FALSE(d->client_rect(o));
  RecordingSink sink(d.get());
  loop.pump(sink);
  EXPECT_EQ(sink.count(EventType::Destroyed, o), 1);
  EXPECT_EQ(sink.count(EventType::Destroyed, a), 0);  // the caller knows
}

TEST(DisplayManager, BadInputDoesNothingAndAnswersFalse) {
  auto d = display_open_memory();
  const WindowId a = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  const WindowId gone = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  d->show(a, ShowCommand::Show);
  d->destroy_window(gone);
  const std::vector<WindowId> before = d->stacking_order();
  EXPECT_FALSE(d->restack(a, Restack::AboveSibling, 0x7777));
  EXPECT_FALSE(d->restack(a, Restack::AboveSibling, a));
  EXPECT_FALSE(d->restack(gone, Restack::Top));
  EXPECT_EQ(d->stacking_order(), before);
  Region r(Rect::from_xywh(0, 0, 5, 5));
  EXPECT_FALSE(d->set_shape(gone, &r));
  for (ShowCommand c : {ShowCommand::Hide, ShowCommand::Show, ShowCommand::Minimize, ShowCommand::Maximize,
                        ShowCommand::Restore, ShowCommand::ShowNoActivate})
    EXPECT_FALSE(d->show(gone, c));
  EXPECT_FALSE(d->activate(gone));
  EXPECT_FALSE(d->set_focus(gone));
  EXPECT_FALSE(d->state(gone));
  EXPECT_FALSE(d->frame_extents(gone));
  EXPECT_FALSE(d->set_size_limits(gone, {1, 1}, {2, 2}));
  // No pointer button is ever held on the memory display without input.
  EXPECT_FALSE(d->begin_interactive_move(a));
  EXPECT_FALSE(d->begin_interactive_resize(a, Edge::BottomRight));
  EXPECT_FALSE(d->begin_interactive_move(gone));
}

}  // namespace
}  // namespace qe::platform
