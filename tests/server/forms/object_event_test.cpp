// The object event dispatch as a table of presses: which object a press
// reaches, what the window's task receives, and what a bad press leaves.
#include "server/forms/object_event.h"

#include <algorithm>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/forms/form_redraw.h"
#include "server/forms/press_wait.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/render/registers/register_layout.h"
#include "tests/server/forms/press_fixture.h"
#include "server/win32/display_open.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t L = kButtonCodeLeft;

class Dispatching : public Pressing {
 protected:
  std::vector<int32_t> objects_of(const std::string& name) {
    std::vector<int32_t> out;
    for (const PressingCall& c : pressing_calls_named(name)) out.push_back(c.object);
    return out;
  }
  // Gives the register pages with these state entries (page code and state
  // bits) and tab texts; the first is current.
  void give_pages(obj_rec* reg, std::vector<int32_t> states, std::vector<std::u16string> texts) {
    RscGlobals& g = rsc();
    const int32_t count = g.state_entry_count, more = int32_t(states.size());
    ASSERT_TRUE(grow_table(g.entry_texts, count, count + more));
    ASSERT_TRUE(grow_table(g.state_entries, count, count + more));
    ASSERT_GE(reg->structur, 0);
    state_desc& d = g.state_descs[reg->structur];
    d.first = int16_t(count), d.count = int16_t(more), d.current = 0;
    for (int32_t i = 0; i < more; ++i) {
      g.state_entries[count + i] = states[size_t(i)];
      g.entry_texts[count + i] = mem_wcsdup(texts[size_t(i)].c_str());
    }
    g.state_entry_count = int16_t(count + more);
    save_rsc_globals();
  }
  // A part of the register's layout, laid out as the window shows it, in window coordinates.
  template <class F>
  QeRect part(int32_t number, F&& of) {
    draw_env* env = alloc_env();
    (void)select_window_area(tree(), 0);
    const register_layout* l = laid_out_register(obj(number));
    free_env(env);
    return l ? in_window(*l, of(*l)) : QeRect{};
  }
  // How many moves the object trace saw begin.
  static int moves_traced(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& line : lines) n += is_event_line(line, "\x0cMoveEventProc()");
    return n;
  }
};

TEST_F(Dispatching, AWindowWithoutPointerInputIgnoresPressesOfMouseAndTouch) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}}));
  tree()->handle |= 0x2000000;
  auto [x, y] = on(10);
  ProtocolLines protocol;
  for (int32_t mode : {kPointerMouse, kPointerTouch}) {
    SCOPED_TRACE(mode);
    pointer_state().mode = mode;
    EXPECT_EQ(press(x, y, mode == kPointerTouch ? kKeyTouch : kKeyMouseLeft), -1);
    EXPECT_TRUE(button_drawings().empty());
    EXPECT_TRUE(event_proc_lines(protocol.lines()).empty());
    EXPECT_TRUE(take_events().empty());
  }
  // Input from the fifo is dispatched.
  pointer_state().mode = kPointerThird;
  pointer_position() = {x, y};
  pointer_button_word() = 0;
  EXPECT_EQ(ObjectEventProc(tree(), x, y, 13), 10);
  EXPECT_FALSE(button_drawings().empty());
}

TEST_F(Dispatching, InTouchModeAPressBesideAThinSelectableLineHitsTheLine) {
  // The button lies under the press; the line 10 px to its left wins.
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -150, 200, 140}}, {QE_V_LINE, 20, {100, -150, 1, 140}}}));
  std::swap(*obj(10), *obj(20));  // the line drawn first, the button above it
  pointer_state().mode = kPointerTouch;
  script({{20, sx(110), sy(-80), 0}});
  ProtocolLines protocol;
  EXPECT_EQ(press(sx(110), sy(-80), kKeyTouch), -1);
  EXPECT_EQ(moves_traced(protocol.lines()), 1);
  EXPECT_TRUE(button_drawings().empty());

  // In mouse mode the same press reaches the button.
  reset_state();
  script({{20, sx(110), sy(-80), 0}});
  protocol.clear();
  EXPECT_EQ(press(sx(110), sy(-80)), 10);
  EXPECT_EQ(moves_traced(protocol.lines()), 0);
}

// The trace of a dispatch names the window's task, resource and window, and
// on entry the chosen object; without the mask's object-event bit it is left out.
TEST_F(Dispatching, TheTraceNamesTaskResourceWindowAndObject) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}}));
  auto [x, y] = on(10);
  script({{10, x, y, 0}});
  ProtocolLines protocol;
  EXPECT_EQ(press(x, y), 10);
  ASSERT_NE(record(id_), nullptr);
  const std::string names = ", Task=\"Client1\", RSC=\"forms\", Window=" + std::to_string(record(id_)->tree_number);
  std::vector<std::string> lines = event_proc_lines(protocol.lines());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "\x0c" "ObjectEventProc()" + names + ", Object=10");
  EXPECT_EQ(lines.back(), "\x9d" "ObjectEventProc() = 10" + names);

  reset_state();
  server_area().entry(0)->proto_mask &= ~0x10;
  script({{10, x, y, 0}});
  EXPECT_EQ(press(x, y), 10);
  EXPECT_TRUE(event_proc_lines(protocol.lines()).empty());
}

TEST_F(Dispatching, TheResizeHandleOfAMarkedObjectIsFoundUnderASmallerObject) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -120, 100, 100}}, {QE_BTEXT, 11, {15, -125, 20, 20}}}, 1));
  obj(10)->stat = 0x10;  // marked
  auto [x, y] = std::pair{sx(21), sy(-119)};  // at the corner handle, inside the small object
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);  // a resize that changed nothing
  // A body press on the small object would have cleared the big one's mark.
  EXPECT_TRUE(obj(10)->stat & 0x10) << "a handle, not the body";
  EXPECT_FALSE(obj(11)->stat & 0x10);
}

TEST_F(Dispatching, ARightClickQueuesButtonThreeEventsUnlessATextListTakesIt) {
  struct Case {
    const char* name;
    int16_t type;
    int32_t number;
    std::vector<int32_t> codes;
  } cases[] = {
      {"plain object", QE_TEXT, 30, {-34, -37}},
      {"text list", QE_L_BOX, 31, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(window({{c.type, c.number, {20, -60, 80, 30}}}));
    reset_state();
    auto [x, y] = on(c.number);
    script({{30, x, y, 0}});
    EXPECT_EQ(press(x, y, kKeyMouseRight), -1);
    const auto events = take_events();
    EXPECT_EQ(codes(events), c.codes);
    for (const Queued& e : events) EXPECT_EQ(e.dest_name, c.number);
    EXPECT_EQ(objects_of("TextListEventProc").size(), c.type == QE_L_BOX ? 1u : 0u);
  }
}

TEST_F(Dispatching, ReleasingOnARegistersCloseButtonQueuesTheCloseEvent) {
  ASSERT_TRUE(window({{QE_REGISTER, 40, {20, -180, 250, 170}}}));
  give_pages(obj(40), {1, 2}, {u"One", u"Two"});
  obj(40)->elements = 0x2;  // the button at the right of the tabs
  const QeRect button = part(40, [](const register_layout& l) { return l.button_rect; });
  ASSERT_GT(button.w, 0);
  const int32_t x = sx(button.x + button.w / 2), y = sy(button.y + button.h / 2);
  script({{30, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  const auto events = take_events();
  ASSERT_EQ(codes(events), std::vector<int32_t>{-87});
  EXPECT_EQ(events[0].dest_name, 40);
  EXPECT_EQ(events[0].f, 0) << "the current page";

  // Released outside: nothing.
  reset_state();
  script({{20, x + 100, y, L}, {40, x + 100, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_TRUE(take_events().empty());
  // Another tab switches the page.
  reset_state();
  const QeRect tab = part(40, [](const register_layout& l) { return QeRect{l.tabs[1].x, l.tabs[1].y, l.tabs[1].w, l.tabs[1].h}; });
  const int32_t tx = sx(tab.x + tab.w / 2), ty = sy(tab.y + tab.h / 2);
  script({{20, tx, ty, 0}});
  EXPECT_EQ(press(tx, ty), -1);
  ASSERT_GE(obj(40)->structur, 0);
  EXPECT_EQ(rsc().state_descs[obj(40)->structur].current, 1);  // the page switched
}

TEST_F(Dispatching, AnObjectWithFrameStyleFiveReportsItsNumberEvenWithoutAnActivation) {
  ASSERT_TRUE(window({{QE_TEXT, 50, {20, -60, 80, 30}, 0x1}}));
  auto [x, y] = on(50);
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  obj(50)->design = 5;
  reset_state();
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), 50);
}

TEST_F(Dispatching, ASpinControlHeldOneSecondRepeatsAboutEveryTenthSecond) {
  ASSERT_TRUE(window({{QE_SPIN_CONTROL, 60, {20, -60, 80, 30}}}));
  auto [x, y] = on(60);
  script({{1000, x, y, 0}});
  EXPECT_EQ(press(x, y), 60);
  const auto clicks = pressing_calls_named("edit_field_click");
  ASSERT_GE(clicks.size(), 5u);
  EXPECT_LE(clicks.size(), 12u);
  const double mean = double(clicks.back().args[2] - clicks[1].args[2]) / double(clicks.size() - 2);
  EXPECT_GE(mean, 90.0);
  EXPECT_LE(mean, 170.0);
}

TEST_F(Dispatching, FocusMovesToThePressedObjectAndIsReportedWhenAsked) {
  // The form opens with its edit text focused; the press moves the focus.
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}, 0x9 | 0x8000000}, {QE_ETEXT, 11, {20, -120, 80, 20}, 0x1}}));
  ASSERT_EQ(record(id_)->active_input, obj(11));
  auto [x, y] = on(10);
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), 10);
  EXPECT_EQ(record(id_)->active_input, obj(10));
  const auto events = take_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].code, -46);
  EXPECT_EQ(events[0].h, 11);  // the object that had the focus
  EXPECT_EQ(events[0].f, 10);
}

TEST_F(Dispatching, BadPressesGiveMinusOneQueueNothingAndRestoreTheDrawingState) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}}));
  const DrawingState before = drawing_state();
  auto same_state = [&] {
    const DrawingState& now = drawing_state();
    EXPECT_EQ(now.origin_x, before.origin_x);
    EXPECT_EQ(now.origin_y, before.origin_y);
    EXPECT_EQ(now.clip.x, before.clip.x);
    EXPECT_EQ(now.clip.w, before.clip.w);
    EXPECT_EQ(now.clip_on, before.clip_on);
  };
  const int32_t held = env_records_held();
  EXPECT_EQ(ObjectEventProc(nullptr, 0, 0, kKeyMouseLeft), -1);
  EXPECT_EQ(ObjectEventProc(obj(10), 0, 0, kKeyMouseLeft), -1) << "not a window's head";
  // A press beside every object.
  EXPECT_EQ(press(sx(250), sy(-150)), -1);
  same_state();
  // The window closes while the button is held.
  reset_state();
  auto [x, y] = on(10);
  at(40, [&] { record(id_)->tree = nullptr; });
  script({{80, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  same_state();
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(env_records_held(), held);
  EXPECT_EQ(dispatch_state().current_event_object, nullptr);
}

class ContextMenu : public Dispatching {
 protected:
  void SetUp() override {
    Dispatching::SetUp();
    event_sources().object_type = [](int32_t tree, int32_t object) -> int32_t {
      obj_rec* o = find_obj(tree, object);
      return o ? o->typ : -1;
    };
  }
  void TearDown() override {
    event_sources().object_type = nullptr;
    Dispatching::TearDown();
  }
  std::vector<int32_t> states() {
    std::vector<int32_t> out;
    for (const PopupCopy& e : last_popup()) out.push_back(e.state);
    return out;
  }
};

TEST_F(ContextMenu, ALongPressOnAnEditFieldInTouchModeOpensTheMenu) {
  ASSERT_TRUE(window({{QE_ETEXT, 70, {20, -60, 80, 30}}}));
  pointer_state().mode = kPointerTouch;
  auto [x, y] = on(70);
  trail({{x, y, 0, L}});
  script({{1500, x, y, 0}});
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(press(x, y, kKeyTouch), -1);
  EXPECT_GE(qe_get_ticks() - start, 750u);
  ASSERT_EQ(last_popup().size(), 6u);
  EXPECT_EQ(states(), (std::vector<int32_t>{0, 0, 0, 0, 0x1000000, 9}))
      << "no selection, no text on the clipboard";
  EXPECT_TRUE(objects_of("EditEventProc").empty());
}

TEST_F(ContextMenu, TheEntriesFollowTheSelectionAndTheClipboard) {
  ASSERT_TRUE(window({{QE_ETEXT, 70, {20, -60, 80, 30}}}));
  record_edit_selection(1, 4);
  ASSERT_TRUE(screen_state().display);
  ASSERT_TRUE(screen_state().display->clipboard_set_text(u"abc"));
  edit_context_menu(obj(70));
  EXPECT_EQ(states(), (std::vector<int32_t>{9, 9, 9, 9, 0x1000000, 9}));
}

TEST_F(ContextMenu, ARightClickOpensItOutsideEditingModesOnly) {
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    const int32_t number = 70 + mode;
    ASSERT_TRUE(window({{QE_ETEXT, number, {20, -60, 80, 30}}}, mode));
    reset_state();
    auto [x, y] = on(number);
    pointer_position() = {x, y};
    (void)ObjectEventProc(tree(), x, y, kKeyMouseRight);  // the button is up again
    EXPECT_EQ(last_popup().size(), mode == 0 ? 6u : 0u);
  }
}

TEST_F(ContextMenu, ChoosingSelectAllPushesTheTwoKeysIntoTheInput) {
  ASSERT_TRUE(window({{QE_ETEXT, 70, {20, -60, 80, 30}}}));
  popup_choice() = 5;
  edit_context_menu(obj(70));
  EXPECT_EQ(read_input_record(), 0x800001);
  EXPECT_EQ(read_input_record(), 0x840002);
  EXPECT_EQ(read_input_record(), -1);
  popup_choice() = -1;  // cancelled: nothing
  edit_context_menu(obj(70));
  EXPECT_EQ(read_input_record(), -1);
}

TEST_F(Dispatching, CountersOfMarkedObjectsAndGroupedLines) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}},
                      {QE_H_LINE, 20, {20, -80, 80, 1}},
                      {QE_H_LINE, 21, {20, -90, 80, 1}},
                      {QE_V_LINE, 22, {20, -120, 1, 30}}}));
  for (int32_t n : {10, 20, 21, 22}) obj(n)->stat = 0x10;
  obj(20)->design = obj(21)->design = obj(22)->design = 0x31;
  obj(20)->group = obj(21)->group = 2;
  obj(22)->group = 3;
  EXPECT_EQ(count_marked_objs(tree()), 4);
  EXPECT_EQ(count_marked_lines(obj(20)), 2);
  EXPECT_EQ(count_marked_lines(obj(22)), 1);
  obj(21)->design = 0x21;  // not a grouped line
  EXPECT_EQ(count_marked_lines(obj(20)), 1);
}

TEST_F(Dispatching, ObjectsAreFoundAgainByNumberAfterANestedCall) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}}));
  window_rec* w = nullptr;
  obj_rec* head = nullptr;
  obj_rec* o = nullptr;
  EXPECT_EQ(refresh_obj_ptrs(current_rsc(), tree_, 10, &w, &head, &o), 1);
  EXPECT_EQ(o, obj(10));
  EXPECT_EQ(head, tree());
  EXPECT_EQ(w, record(id_));
  EXPECT_EQ(refresh_obj_ptrs(current_rsc(), tree_, 10, &w, &head, &o), 0) << "nothing moved";
  error_word = 1234;
  EXPECT_EQ(refresh_obj_ptrs(current_rsc(), tree_, 99, &w, &head, &o), 0);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(head, tree());
  EXPECT_EQ(error_word, 1234) << "the error word is left as it was";
}

TEST_F(Dispatching, ObjectsThatAskForPointerEventsGetPressAndRelease) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}, 0x9 | 0x40000}, {QE_G_BOX, 11, {150, -100, 100, 80}, 0x9 | 0x40000}}));
  auto [x, y] = on(10);
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), 10);
  auto events = take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, 10);
  EXPECT_EQ(events[0].key & 0xFFFFFF, kKeyMouseLeft);
  EXPECT_EQ(events[0].h, 1);
  EXPECT_EQ(events[1].code, 10);
  EXPECT_EQ(events[1].h, 0);
  // A graphic box that takes presses itself is reported before its procedure,
  // the release once the buttons are up.
  reset_state();
  obj(11)->attr |= 0x800;
  auto [gx, gy] = on(11);
  script({{20, gx, gy, 0}});
  EXPECT_EQ(press(gx, gy), -1);
  EXPECT_EQ(codes(take_events()), (std::vector<int32_t>{-32, -35}));
  EXPECT_EQ(objects_of("VectorGraphicEventProc"), std::vector<int32_t>{11});
  EXPECT_FALSE(test_state_flag(kFlagPressReported));
}

TEST_F(Dispatching, TheMenuIsLeftOutWhenItsEntriesCannotBeAllocated) {
  ASSERT_TRUE(window({{QE_ETEXT, 70, {20, -60, 80, 30}}}));
  mem_inject_failures(1);
  edit_context_menu(obj(70));
  mem_inject_failures(0);
  EXPECT_TRUE(last_popup().empty());
  EXPECT_EQ(error_word, kAllocErrorWord);
}

TEST_F(Dispatching, TheRegisterPartUnderAPoint) {
  ASSERT_TRUE(window({{QE_REGISTER, 45, {20, -180, 250, 170}}}));
  give_pages(obj(45), {1, 2 | 0x1000, 3}, {u"One", u"Two", u"Three"});
  obj(45)->v_length = 1000;  // taller than its page: a vertical bar when asked for
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(tree(), 0), 0);
  using Place = QeRect (*)(const register_layout&);
  const Place tab0 = [](const register_layout& l) { return QeRect{l.tabs[0].x, l.tabs[0].y, l.tabs[0].w, l.tabs[0].h}; };
  const Place tab1 = [](const register_layout& l) { return QeRect{l.tabs[1].x, l.tabs[1].y, l.tabs[1].w, l.tabs[1].h}; };
  const Place tab2 = [](const register_layout& l) { return QeRect{l.tabs[2].x, l.tabs[2].y, l.tabs[2].w, l.tabs[2].h}; };
  const Place track = [](const register_layout& l) { return l.bar_rects[kAreaVTrack - kAreaUp]; };
  const Place button = [](const register_layout& l) { return l.button_rect; };
  const Place view = [](const register_layout& l) { return l.view_rect; };
  const Place outside = [](const register_layout& l) { return QeRect{l.frame_rect.x + l.frame_rect.w + 10, l.frame_rect.y, 1, 1}; };
  constexpr uint32_t kVerticalSlider = 0x1000000, kContainer = 0x40;
  struct Case {
    const char* name;
    uint32_t attr;
    Place at;
    int32_t expected;
  } cases[] = {
      {"first tab", 0, tab0, 0},
      {"a tab with state bits 0x3000", 0, tab1, -1},
      {"third tab", 0, tab2, 2},
      {"tabs not tried in a container", kContainer, tab2, -1},
      {"the page's scroll bar", kVerticalSlider, track, -2},
      {"the button beside the tabs", 0, button, -8},
      {"page", 0, view, -1},
      {"page of a register that scrolls", kVerticalSlider, view, -17},
      {"outside", 0, outside, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj(45)->attr = c.attr;
    obj(45)->elements = 0x2;
    const QeRect r = part(45, c.at);
    ASSERT_GT(r.w, 0);
    EXPECT_EQ(object_area_at(obj(45), sx(r.x + r.w / 2), sy(r.y + r.h / 2)), c.expected);
  }
  free_env(env);
  EXPECT_EQ(object_area_at(nullptr, 0, 0), -1);
}

TEST_F(Dispatching, InAnEditingModeAGroupBoxPressedInsideIsMarkedAfterTheDispatch) {
  ASSERT_TRUE(window({{QE_GROUP_BOX, 80, {20, -180, 200, 160}}}, 1));
  struct Case {
    const char* name;
    int32_t x, y;
    uint8_t stat;
  } cases[] = {{"inside: remembered, then marked", 100, -100, 0x10}, {"on its edge: taken at once", 21, -100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    obj(80)->stat = 0;
    script({{20, sx(c.x), sy(c.y), 0}});
    (void)press(sx(c.x), sy(c.y));
    EXPECT_EQ(obj(80)->stat & 0x10, c.stat);
  }
}

TEST_F(Dispatching, InputFromTheFifoGoesToTheFocusObjectWithoutASearch) {
  ASSERT_TRUE(window({{QE_ETEXT, 90, {20, -60, 80, 30}}, {QE_BTEXT, 91, {150, -60, 80, 30}}}));
  record(id_)->active_input = obj(90);
  pointer_state().mode = kPointerThird;
  auto [ex, ey] = on(90);
  pointer_position() = {ex, ey};
  (void)ObjectEventProc(tree(), ex, ey, 'a');
  EXPECT_EQ(objects_of("EditEventProc"), std::vector<int32_t>{90});
  // On the button the focus object is still the one chosen: it misses, and
  // the button gets nothing.
  auto [bx, by] = on(91);
  pointer_position() = {bx, by};
  EXPECT_EQ(ObjectEventProc(tree(), bx, by, 'a'), -1);
  EXPECT_EQ(objects_of("EditEventProc").size(), 1u);
  EXPECT_TRUE(button_drawings().empty());
}

TEST_F(Dispatching, ARightButtonDragInEditingModeOneIsLeftToTheEditingHandling) {
  ASSERT_TRUE(window({{QE_TEXT, 95, {20, -60, 80, 30}}}, 1));
  auto [x, y] = on(95);
  const int32_t R = kButtonCodeRight;
  script({{20, x + 10, y, R}, {60, x + 10, y, 0}});
  // The editing handling draws a band that marks the text it started on.
  EXPECT_EQ(press(x, y, kKeyMouseRight), -1);
  EXPECT_EQ(codes(take_events()), std::vector<int32_t>{-34}) << "no release: a drag began";
}

TEST_F(Dispatching, AComboBoxTakesTheChosenLineAndReportsItWhenAsked) {
  ASSERT_TRUE(window({{QE_COMBO_BOX, 96, {20, -60, 120, 30}, 0x9 | 0x4000000}}));
  auto [x, y] = on(96, 110, 5);  // on the drop-down button
  pressing_results().edit_click = 2;
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(objects_of("edit_field_click"), std::vector<int32_t>{96});
  // The chosen line, which has no text here, is offered as the value.
  EXPECT_EQ(error_word, 0x1013f801);
  const auto events = take_events();
  ASSERT_EQ(codes(events), std::vector<int32_t>{96});
  EXPECT_EQ(events[0].key, 0);
  EXPECT_EQ(dispatch_state().current_key, 0);
  // Nothing chosen: nothing taken.
  reset_state();
  pressing_results().edit_click = -12345678;
  script({{20, x, y, 0}});
  error_word = -1;
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(error_word, -1);
  EXPECT_TRUE(take_events().empty());
}

// Which part of a combo box a press lands on, pixel by pixel: its text part
// (the edit field's procedure) is the text rectangle its value box lays out
// inside the frame; the rest opens the drop-down loop. The box is 120 x 30
// with a frame 2 wide; the value box kind's button is 20 wide (plus 1).
TEST_F(Dispatching, AComboBoxPressIsOnItsTextPartWhereItsValueBoxLaysOutTheText) {
  ASSERT_TRUE(window({{QE_COMBO_BOX, 97, {20, -60, 120, 30}}}));
  ASSERT_NE(core_tables().frame_styles, nullptr);
  ASSERT_NE(core_tables().text_styles, nullptr);
  const auto saved_frames = std::vector<frame_style>(core_tables().frame_styles, core_tables().frame_styles + 4);
  const auto saved_styles = std::vector<control_style>(core_tables().text_styles, core_tables().text_styles + 4);
  const int32_t saved_flags = design_state().settings.flags_a;
  design_state().settings.flags_a &= ~0x100;  // boxes not shrunk
  for (int32_t d : {2, 3}) {
    core_tables().frame_styles[d] = frame_style{1, 2, 0, 0};
    core_tables().text_styles[d] = control_style{};
    core_tables().text_styles[d].word[18] = 20;
  }
  struct Case {
    const char* name;
    uint8_t design;
    int32_t dx, dy;
    bool text;
  } cases[] = {
      // Kind 2: the text, then one button on the right.
      {"on the frame, left", 2, 1, 15, false},
      {"inside the frame, left", 2, 2, 15, true},
      {"middle", 2, 60, 15, true},
      {"left of the button, past the square", 2, 95, 15, true},
      {"last text column", 2, 97, 15, true},
      {"first button column", 2, 98, 15, false},
      {"on the frame, bottom", 2, 60, 1, false},
      {"on the frame, top", 2, 60, 28, false},
      // Kind 3: a button on each side of the text.
      {"left button", 3, 10, 15, false},
      {"first text column", 3, 22, 15, true},
      {"last text column", 3, 97, 15, true},
      {"right button", 3, 98, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    obj(97)->design = c.design;
    auto [x, y] = on(97, c.dx, c.dy);
    script({{20, x, y, 0}});
    (void)press(x, y);
    EXPECT_EQ(objects_of("EditEventProc").size(), c.text ? 1u : 0u);
    EXPECT_EQ(objects_of("edit_field_click").size(), c.text ? 0u : 1u);
  }
  std::copy(saved_frames.begin(), saved_frames.end(), core_tables().frame_styles);
  std::copy(saved_styles.begin(), saved_styles.end(), core_tables().text_styles);
  design_state().settings.flags_a = saved_flags;
}

// Waits for a release that never comes. Each must end by itself, when the
// window closes or the bound has passed; should one go on, the test lets the
// button go itself after a number of turns and notes that it had to.
class LostRelease : public Dispatching {
 protected:
  void SetUp() override {
    Dispatching::SetUp();
    each_tick = [this] {
      if (++turns_ > kValveTurns && pointer_button_word()) {
        released_by_test_ = true;
        pointer_button_word() = 0;
      }
    };
  }
  void TearDown() override {
    each_tick = nullptr;
    press_wait_cap_ms = cap_;
    Dispatching::TearDown();
  }
  static std::vector<int32_t> button_codes(const std::vector<Queued>& events) {
    std::vector<int32_t> out;
    for (const Queued& e : events)
      if (e.code <= -32 && e.code >= -37) out.push_back(e.code);
    return out;
  }

  static constexpr int kValveTurns = 40;
  int turns_ = 0;
  bool released_by_test_ = false;
  const uint32_t cap_ = press_wait_cap_ms;
};

TEST_F(LostRelease, EveryButtonWaitEndsWhenTheWindowClosesOrTheBoundPasses) {
  enum class End { WindowCloses, BoundPasses };
  enum class Wait { SideButton, OwedRelease, EditingLongPress, EditFieldLongPress };
  struct Case {
    const char* name;
    Wait wait;
    End end;
    std::vector<int32_t> codes;
  } cases[] = {
      {"right button held", Wait::SideButton, End::WindowCloses, {-34}},
      {"right button held", Wait::SideButton, End::BoundPasses, {-34, -37}},
      {"press reported by a graphic box it missed", Wait::OwedRelease, End::WindowCloses, {-32}},
      {"press reported by a graphic box it missed", Wait::OwedRelease, End::BoundPasses, {-32, -35}},
      {"touch held in an editing window", Wait::EditingLongPress, End::WindowCloses, {}},
      {"touch held on an edit field", Wait::EditFieldLongPress, End::WindowCloses, {}},
  };
  int32_t number = 200;  // object numbers are unique in the resource
  for (const Case& c : cases) {
    number += 10;
    SCOPED_TRACE(testing::Message() << c.name << (c.end == End::WindowCloses ? ", window closes" : ", bound passes"));
    reset_state();
    pending_.clear();
    fed_ = -1;
    turns_ = 0;
    released_by_test_ = false;
    int32_t x = 0, y = 0, key = kKeyMouseLeft;
    switch (c.wait) {
      case Wait::SideButton:
        ASSERT_TRUE(window({{QE_TEXT, number, {20, -60, 80, 30}}}));
        std::tie(x, y) = on(number);
        key = kKeyMouseRight;
        break;
      case Wait::OwedRelease:
        // Beside a box 2 px wide: the search widens it, its own test does not.
        ASSERT_TRUE(window({{QE_G_BOX, number, {150, -100, 2, 80}, 0x9 | 0x40000}}));
        obj(number)->attr |= 0x800;
        x = sx(153), y = sy(-60);
        break;
      case Wait::EditingLongPress:
      case Wait::EditFieldLongPress:
        ASSERT_TRUE(window({{QE_ETEXT, number, {20, -60, 80, 30}}}, c.wait == Wait::EditingLongPress ? 1 : 0));
        pointer_state().mode = kPointerTouch;
        gesture_state().long_press_ms = 1000000000;
        std::tie(x, y) = on(number);
        trail({{x, y, 0, L}});
        key = kKeyTouch;
        break;
    }
    if (c.end == End::WindowCloses) {
      const int32_t window = id_;
      at(0, [window] {
        set_current_task(1);
        EXPECT_EQ(form_redraw(window), 0);
      });
    } else {
      press_wait_cap_ms = 0;
    }
    EXPECT_EQ(press(x, y, key), -1);
    EXPECT_FALSE(released_by_test_) << "the wait outlived " << (c.end == End::WindowCloses ? "its window" : "its bound");
    EXPECT_EQ(button_codes(take_events()), c.codes);
    EXPECT_EQ(record(id_) == nullptr, c.end == End::WindowCloses);
    EXPECT_TRUE(last_popup().empty());
    press_wait_cap_ms = cap_;
    if (record(id_)) (void)form_redraw(id_);
  }
}

}  // namespace
