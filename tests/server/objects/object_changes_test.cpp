// Changing objects in process: whole descriptions, the one-aspect setters,
// fonts, zoom, sizes and colours, called as task 1's requests on a resource
// whose window is on the stack. What a change draws is read from the
// recording stand-ins of the drawing code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_hover.h"
#include "server/core/window_stack.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/placement.h"
#include "server/forms/resize_layout.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/relayout.h"
#include "server/objects/set_handlers.h"
#include "server/core/standin_recording.h"
#include "server/objects/standin_object_changes.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"

namespace qe::test {
namespace {

enum : int32_t {
  kButtonA = 0, kButtonB, kList, kText, kEdit, kRadio1, kRadio2, kRadio3, kOtherGroup, kPush, kLine1, kLine2,
  kLine3, kSlider, kSelection, kSpin, kIcon, kGbox, kSwitch, kCount,
};

class ObjectChanges : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    server_area().entry(1)->version = 7406;
    ASSERT_GE(make_rsc("changes"), 0);
    tree_ = make_tree({QE_BTEXT, QE_BTEXT, QE_L_BOX, QE_TEXT, QE_ETEXT, QE_SWITCH, QE_SWITCH, QE_SWITCH, QE_SWITCH,
                       QE_BTEXT, QE_H_LINE, QE_H_LINE, QE_H_LINE, QE_SLIDER_BOX, QE_SELECTION_BOX, QE_SPIN_CONTROL,
                       QE_ICON, QE_G_BOX, QE_SWITCH});
    ASSERT_GE(tree_, 0);
    obj_rec* head = find_obj(tree_, -1);
    head->width = 400, head->height = 300;
    for (int32_t n = 0; n < kCount; ++n) {
      obj_rec* o = obj(n);
      o->x = 10 + 20 * n, o->y = -20 - 10 * n, o->width = 15, o->height = 8;
      o->handle |= kHandleSelectable;
    }
    obj(kButtonA)->handle |= kHandleDefault | kHandleDefault2;
    obj(kList)->handle |= kHandleDefault;
    for (int32_t n : {kRadio1, kRadio2, kRadio3, kOtherGroup}) obj(n)->handle |= kHandleRadio, obj(n)->group = 4;
    obj(kOtherGroup)->group = 5;
    obj(kRadio1)->stat = kStatChecked;
    obj(kOtherGroup)->stat = kStatChecked;
    for (int32_t n : {kLine1, kLine2, kLine3}) obj(n)->design = 0x35, obj(n)->group = 2;
    obj(kSlider)->v_length = 100;
    entries(kSelection, {1, 2, 3, 4});
    lines(kList, 10);
    auto* spin = static_cast<spin_rec*>(obj(kSpin)->ext_rec);
    spin->value[0] = 5, spin->value[1] = 2;
    window_rec w;
    w.tree = head, w.window = 77, w.task = 1, w.resource = current_rsc();
    w.x = 0, w.y = 0, w.w = 400, w.h = 300;
    window_stack().push_back(w);
    standin_recording() = true;
    object_change_calls().clear();
    form_open_calls().clear();
    redraw_requests().clear();
    obj_draws_asked = 0;
  }

  void TearDown() override {
    handled_object() = nullptr;
    forget_mouse_over();
    standin_recording() = false;
    ObjectModel::TearDown();
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  // The pointer's highlight on object n.
  void hover(int32_t n) {
    track_mouse_over(obj(n));
    ASSERT_EQ(mouse_over_object(), obj(n));
  }

  void entries(int32_t n, std::vector<int32_t> values) {
    RscGlobals& g = rsc();
    ASSERT_TRUE(grow_table(g.state_entries, g.state_entry_count, g.state_entry_count + int32_t(values.size())));
    state_desc& d = g.state_descs[obj(n)->structur];
    d.first = int16_t(g.state_entry_count), d.count = int16_t(values.size()), d.current = 0;
    for (int32_t v : values) g.state_entries[g.state_entry_count++] = v;
    save_rsc_globals();
  }

  void lines(int32_t n, int32_t count) {
    list_rec& l = rsc().lists[obj(n)->structur];
    l.lines = static_cast<char16_t**>(qe_alloc(long(count) * long(sizeof(char16_t*))));
    for (int32_t i = 0; i < count; ++i) l.lines[i] = mem_wcsdup(u"line");
    l.line_count = count;
    l.marks = static_cast<uint8_t*>(qe_calloc(1, (count + 7) / 8));
    l.current = 0;
    obj(n)->event_mode = 1;
    obj(n)->v_length = 4;
  }
  list_rec& list(int32_t n) { return rsc().lists[obj(n)->structur]; }

  // Everything the drawing stand-ins were asked to draw.
  size_t drawn() {
    return size_t(obj_draws_asked) + redraw_requests().size() + calls_named("obj_draw").size() +
           objects_called("regenerate_area").size();
  }
  void forget_drawing() {
    object_change_calls().clear();
    redraw_requests().clear();
    form_open_calls().clear();
    obj_draws_asked = 0;
  }

  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = int32_t(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return handler(c);
  }

  // A description in task 1's argument area, as a client sends it.
  int32_t desc_slot(const Object& d) {
    char* p = server_area().arguments(1) + 12;
    std::memcpy(p, &d, sizeof d);
    return QE_PSEUDO_BASE + int32_t(p - server_area().base());
  }
  int32_t apply(int32_t n, const Object& d) { return run(handlers::set_obj_desc, {tree_, n, desc_slot(d)}); }

  int32_t tree_ = -1;
};

TEST_F(ObjectChanges, DescriptionsTakeOnlyTheirFields) {
  Object d = *obj(kButtonB);
  const int16_t text = d.text;
  EXPECT_EQ(apply(kButtonB, d), 0);
  EXPECT_EQ(drawn(), 0u);

  d.typ = QE_TEXT, d.name = 99, d.text = 5, d.help = 6, d.x += 3;
  EXPECT_EQ(apply(kButtonB, d), 0);
  EXPECT_EQ(obj(kButtonB)->typ, QE_BTEXT);
  EXPECT_EQ(obj(kButtonB)->name, kButtonB);
  EXPECT_EQ(obj(kButtonB)->text, text);
  EXPECT_EQ(obj(kButtonB)->x, 10 + 20 * kButtonB + 3);
  EXPECT_GT(drawn(), 0u);

  d = *obj(kText);
  d.refer_to_obj = kText, d.refer_to_nr = 2;
  EXPECT_EQ(apply(kText, d), 0);
  EXPECT_EQ(obj(kText)->refer_to_obj, -1);
  EXPECT_EQ(obj(kText)->refer_to_nr, -1);

  struct Elements {
    int16_t given, stored;
  };
  for (const Elements e : {Elements{0x100, 0x1C0}, Elements{0x800, 0xE00}, Elements{0xC0, 0}}) {
    d = *obj(kText);
    d.elements = e.given;
    EXPECT_EQ(apply(kText, d), 0);
    EXPECT_EQ(obj(kText)->elements, e.stored) << e.given;
  }

  d = *obj(kPush);
  d.handle = (d.handle & ~kHandleSelectable) | 0x404;
  EXPECT_EQ(apply(kPush, d), 0);
  EXPECT_EQ(obj(kPush)->handle & 0x404, 0u);
}

// With the soft keyboard's window on top, the focus moves from field `from`
// to `to`: the flags the keyboard is told.
class SoftKeyboardFocus : public ObjectChanges {
 protected:
  std::vector<int32_t> told(int32_t from, int32_t to) {
    task_entry* e = server_area().entry(1);
    const std::u16string name = u"QeKeyboard";
    std::copy(name.begin(), name.end(), e->name);
    e->name[name.size()] = 0;
    window_stack().back().active_input = obj(from);
    obj(to)->handle &= ~kHandleFocus;
    Object d = *obj(to);
    d.handle |= kHandleFocus;
    (void)task_events(1, Events::Take);
    EXPECT_EQ(apply(to, d), 0);
    std::vector<int32_t> flags;
    for (const raw_event& ev : task_events(1, Events::Take)) {
      if (int16_t(ev.w[0] & 0xffff) != -46) continue;
      flags.push_back(ev.w[6]);
      // The keyboard looks for the new field in the tree the event names.
      EXPECT_EQ(ev.w[0] >> 16 & 0x7fff, tree_);
    }
    return flags;
  }
};

TEST_F(SoftKeyboardFocus, ASpinControlTakesDigitsOnly) {
  EXPECT_EQ(told(kEdit, kSpin), std::vector<int32_t>{1});
}

TEST_F(SoftKeyboardFocus, ATextFieldTakesAnyCharacter) {
  EXPECT_EQ(told(kSpin, kEdit), std::vector<int32_t>{0});
}

// The served window is not the active one while the soft keyboard is on top:
// the field left behind still loses its bit, so that the focus can come back
// to it (and the keyboard hears of that move too).
TEST_F(ObjectChanges, TheFocusMovesThereAndBackInAnInactiveWindow) {
  window_stack().back().focus_state = 0;
  obj(kEdit)->handle |= kHandleFocus;
  obj(kSpin)->handle &= ~kHandleFocus;
  window_stack().back().active_input = obj(kEdit);
  for (const auto& [to, from] : {std::pair{kSpin, kEdit}, {kEdit, kSpin}}) {
    Object d = *obj(to);
    d.handle |= kHandleFocus;
    EXPECT_EQ(apply(to, d), 0);
    EXPECT_NE(obj(to)->handle & kHandleFocus, 0u) << to;
    EXPECT_EQ(obj(from)->handle & kHandleFocus, 0u) << from;
    EXPECT_EQ(window_stack().back().active_input, obj(to));
  }
}

TEST_F(ObjectChanges, OldClientsKeepReferencesAndExtraBytes) {
  for (int16_t version : {304, 305}) {
    server_area().entry(1)->version = version;
    obj(kText)->refer_to_obj = obj(kText)->refer_to_nr = -1;
    std::memset(obj(kText)->ext_data, 0, 8);
    Object d = *obj(kText);
    d.refer_to_obj = kList, d.refer_to_nr = 1, d.ext_data[6] = 9;
    EXPECT_EQ(apply(kText, d), 0);
    const bool takes = version > 304;
    EXPECT_EQ(obj(kText)->refer_to_obj, takes ? kList : -1) << version;
    EXPECT_EQ(obj(kText)->ext_data[6], takes ? 9 : 0) << version;
  }
}

TEST_F(ObjectChanges, DefaultFocusScrollAndHiddenDecisions) {
  Object d = *obj(kButtonB);
  d.handle |= kHandleDefault;
  EXPECT_EQ(apply(kButtonB, d), 0);
  EXPECT_EQ(obj(kButtonA)->handle & (kHandleDefault | kHandleDefault2), 0u);
  EXPECT_NE(obj(kList)->handle & kHandleDefault, 0u);
  const auto redrawn = redraw_requests();
  EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), kButtonA), redrawn.end());

  forget_drawing();
  d = *obj(kList);
  d.v_pos = 3;
  EXPECT_EQ(apply(kList, d), 0);
  EXPECT_EQ(obj(kList)->v_pos, 3);
  EXPECT_EQ(drawn(), 0u);

  // A hidden list going from mode 3 to mode 1 selects its current line again.
  obj(kList)->attr |= kAttrNoAutoRefresh;
  obj(kList)->event_mode = 3;
  list(kList).current = 6;
  d = *obj(kList);
  d.event_mode = 1;
  EXPECT_EQ(apply(kList, d), 0);
  EXPECT_EQ(list(kList).current, 6);
  EXPECT_EQ(list(kList).marks[0], 1 << 6);
  EXPECT_NE(obj(kList)->handle & 0x40, 0u);

  forget_drawing();
  obj(kText)->attr |= kAttrNoAutoRefresh;
  d = *obj(kText);
  d.color = 7, d.x = 200;
  EXPECT_EQ(apply(kText, d), 0);
  EXPECT_EQ(obj(kText)->color, 7);
  EXPECT_EQ(obj(kText)->x, 200);
  EXPECT_EQ(drawn(), 0u);
}

TEST_F(ObjectChanges, ARegisterCarriesItsPages) {
  const int32_t reg = obj_insert(tree_, QE_REGISTER, 0, 70, nullptr, -1, -1);
  const int32_t inner = obj_insert(tree_, QE_REGISTER, 0, 71, nullptr, -1, -1);
  const int32_t child = obj_insert(tree_, QE_TEXT, 0, 72, nullptr, -1, -1);
  ASSERT_EQ(reg, 70);
  ASSERT_EQ(inner, 71);
  ASSERT_EQ(child, 72);
  obj(71)->refer_to_obj = 70, obj(72)->refer_to_obj = 71;
  obj(70)->x = 10, obj(70)->y = -200, obj(70)->width = 300, obj(70)->height = 150;
  obj(71)->x = 20, obj(71)->y = -180, obj(71)->width = 100, obj(71)->height = 100;
  obj(72)->x = 30, obj(72)->y = -150, obj(72)->width = 20, obj(72)->height = 10;
  Object d = *obj(70);
  d.x += 10, d.y += 5, d.stat |= 0x40;
  EXPECT_EQ(apply(70, d), 0);
  EXPECT_EQ(obj(71)->x, 30);
  EXPECT_EQ(obj(71)->y, -175);
  EXPECT_EQ(obj(72)->x, 40);
  EXPECT_EQ(obj(72)->y, -145);
}

// A register placed carries the objects on its pages (a register among them
// through its own change) and takes its own place, whatever the order of the
// records and whether the objects of its pages were placed before it was made.
TEST_F(ObjectChanges, APlacedRegisterCarriesItsPagesInEitherRecordOrder) {
  struct Place {
    int32_t n, owner, x, y, w, h;
  };
  // The steps of a round: make the register, place it, make and place the
  // objects on the pages.
  enum Step { kMakeOuter, kPlaceOuter, kPages };
  struct Round {
    const char* what;
    std::vector<Step> steps;
  };
  const Round rounds[] = {{"the register made and placed first", {kMakeOuter, kPlaceOuter, kPages}},
                          {"the register placed after its pages", {kMakeOuter, kPages, kPlaceOuter}},
                          {"the register made after its pages", {kPages, kMakeOuter, kPlaceOuter}}};
  int32_t numbers = 90;  // objects are numbered across the resource
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.what);
    const int32_t outer_n = numbers += 10, note = outer_n + 1, inner = outer_n + 2;
    const Place outer{outer_n, -1, 10, -440, 320, 400};
    const Place pages[] = {{note, outer_n, 20, -120, 160, 20},
                           {inner, outer_n, 20, -360, 240, 160},
                           {inner + 1, inner, 30, -260, 120, 20}};
    // A window of its own, not shown, as a client building a form has it.
    const int32_t t = make_tree({});
    ASSERT_GE(t, 0);
    find_obj(t, -1)->width = 640, find_obj(t, -1)->height = 480;
    auto place = [&](const Place& p, int32_t dx, int32_t dy) {
      Object d = *find_obj(t, p.n);
      d.x = p.x + dx, d.y = p.y + dy, d.width = p.w, d.height = p.h;
      d.refer_to_obj = int16_t(p.owner), d.refer_to_nr = int16_t(p.owner < 0 ? -1 : 1);
      return run(handlers::set_obj_desc, {t, p.n, desc_slot(d)});
    };
    for (const Step step : r.steps) {
      if (step == kMakeOuter) {
        ASSERT_EQ(obj_insert(t, QE_REGISTER, 0, outer_n, nullptr, -1, -1), outer_n);
      } else if (step == kPlaceOuter) {
        ASSERT_EQ(place(outer, 0, 0), 0);
      }
      for (const Place& p : step == kPages ? std::span<const Place>(pages) : std::span<const Place>()) {
        ASSERT_EQ(obj_insert(t, p.n == inner ? QE_REGISTER : QE_TEXT, 0, p.n, nullptr, -1, -1), p.n);
        ASSERT_EQ(place(p, 0, 0), 0);
      }
    }
    // Placed after them, the register has carried them all alike.
    const int32_t cx = find_obj(t, note)->x - pages[0].x, cy = find_obj(t, note)->y - pages[0].y;
    if (r.steps[1] == kPlaceOuter) {
      EXPECT_EQ((std::vector<int32_t>{cx, cy}), (std::vector<int32_t>{0, 0}));
    }
    // Moved as a whole, the size kept: a little, then far enough that the
    // objects on the page change their order while they are carried.
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{30, -15}, std::pair{400, -300}, std::pair{-50, 200}}) {
      SCOPED_TRACE("moved by " + std::to_string(dx) + ", " + std::to_string(dy));
      ASSERT_EQ(place(outer, dx, dy), 0);
      for (const Place& p : {outer, pages[0], pages[1], pages[2]}) {
        const obj_rec* o = find_obj(t, p.n);
        ASSERT_NE(o, nullptr) << p.n;
        const int32_t ox = p.owner < 0 ? 0 : cx, oy = p.owner < 0 ? 0 : cy;
        EXPECT_EQ((std::vector<int32_t>{o->x, o->y, o->width, o->height, o->refer_to_obj}),
                  (std::vector<int32_t>{p.x + ox + dx, p.y + oy + dy, p.w, p.h, p.owner}))
            << "object " << p.n;
      }
    }
  }
}

TEST_F(ObjectChanges, LinkedScrollLinesShareTheirValues) {
  obj(kLine2)->attr = 0x11;
  Object d = *obj(kLine1);
  d.color = 9, d.font_height = 14, d.v_length = 500, d.h_step = 3, d.attr |= kAttrBackground, d.x = 300;
  EXPECT_EQ(apply(kLine1, d), 0);
  for (int32_t n : {kLine2, kLine3}) {
    EXPECT_EQ(obj(n)->color, 9) << n;
    EXPECT_EQ(obj(n)->font_height, 14) << n;
    EXPECT_EQ(obj(n)->v_length, 500) << n;
    EXPECT_EQ(obj(n)->h_step, 3) << n;
    EXPECT_NE(obj(n)->attr & kAttrBackground, 0u) << n;
    EXPECT_EQ(obj(n)->x, 10 + 20 * n) << n;  // the rest stays theirs
  }
  EXPECT_EQ(obj(kLine2)->attr & 0x11, 0x11u);
  EXPECT_EQ(obj(kLine1)->x, 300);
  int32_t count = -1;
  (void)scroll_links(&count);
  EXPECT_EQ(count, 0);  // the list was freed
}

TEST_F(ObjectChanges, OneAspectSetters) {
  struct Case {
    const char* what;
    int32_t (*handler)(Call&);
    std::vector<int32_t> args;
    int32_t result, error;
  };
  const int32_t t = tree_;
  const Case cases[] = {
      {"handling on = 2", handlers::set_handling, {t, kButtonB, 4, 2}, -1, kErrHandlingMode},
      {"attr mode 2", handlers::set_attr, {t, kText, 4, 2}, -1, kErrAttrMode},
      {"state on = 3", handlers::set_state, {t, kText, 1, 3}, -1, kErrStateMode},
      {"slider beyond", handlers::set_pos, {t, kSlider, 101}, -1, kErrSliderPos},
      {"slider at its length", handlers::set_pos, {t, kSlider, 100}, 0, -1},
      {"element = count", handlers::set_pos, {t, kSelection, 4}, -1, kErrElementPos},
      {"element 3", handlers::set_pos, {t, kSelection, 3}, 0, -1},
      {"position of a text", handlers::set_pos, {t, kText, 0}, -1, kErrPosType},
      {"edit field without selection word", handlers::set_pos, {t, kEdit, 0}, -1, kErrElementPos},
      {"switch value 2", handlers::set_switch, {t, kSwitch, 2}, -1, kErrSwitchValue},
      {"switch a text", handlers::set_switch, {t, kText, 1}, -1, kErrSwitchType},
      {"missing object", handlers::set_state, {t, 99, 1, 1}, -1, kErrNoObject},
      {"missing tree", handlers::set_attr, {t + 7, 0, 1, 1}, -1, kErrBadTree},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.handler, c.args), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  EXPECT_EQ(obj(kSlider)->v_pos, 100);
}

TEST_F(ObjectChanges, ListPositions) {
  list(kList).visible_rows = 4;  // as its last drawing left it
  forget_drawing();
  EXPECT_EQ(run(handlers::set_pos, {tree_, kList, 0}), 0);  // the current line
  EXPECT_EQ(drawn(), 0u);
  EXPECT_EQ(run(handlers::set_pos, {tree_, kList, 25}), 0);
  EXPECT_EQ(list(kList).current, 9);
  EXPECT_EQ(run(handlers::set_pos, {tree_, kList, -1}), 0);
  EXPECT_EQ(list(kList).current, 0);
  list(kList).marks[0] = 1;
  EXPECT_EQ(run(handlers::set_pos, {tree_, kList, 0x30005}), 0);
  EXPECT_EQ(list(kList).current, 5);
  EXPECT_EQ(list(kList).second, 3);
  EXPECT_EQ(list(kList).marks[0], 1 << 5);
  EXPECT_GT(obj(kList)->v_pos, 0);  // scrolled to show the current line
}

TEST_F(ObjectChanges, LinkedListsEndTheirUpdate) {
  const int32_t other = obj_insert(tree_, QE_L_BOX, 0, 50, nullptr, -1, -1);
  ASSERT_EQ(other, 50);
  lines(50, 10);
  list(kList).sync[0] = int32_t(0x80000000u | 50);
  list(50).sync[0] = int32_t(0x80000000u | kList);
  EXPECT_EQ(run(handlers::set_pos, {tree_, kList, 4}), 0);
  EXPECT_EQ(list(50).current, 4);
  EXPECT_EQ(list(kList).current, 4);
}

TEST_F(ObjectChanges, SpinAttrAndStateValues) {
  EXPECT_EQ(run(handlers::set_pos, {tree_, kSpin, -3}), 0);
  EXPECT_EQ(static_cast<spin_rec*>(obj(kSpin)->ext_rec)->value[1], 0);

  obj(kText)->attr = 0x1234;
  EXPECT_EQ(run(handlers::set_attr, {tree_, kText, 0, 1}), 0);
  EXPECT_EQ(obj(kText)->attr, 0u);
  obj(kText)->attr = 0x1234;
  EXPECT_EQ(run(handlers::set_attr, {tree_, kText, 0, 0}), 0);
  EXPECT_EQ(obj(kText)->attr, 0u);

  obj_rec* head = find_obj(tree_, -1);
  EXPECT_EQ(run(handlers::set_attr, {tree_, -1, 0x200, 1}), 0);
  EXPECT_NE(window_stack().back().flags & 0x2000000u, 0u);

  head->attr |= 0x4000;
  head->design_rect[0] = 1, head->design_rect[2] = 2;
  obj(kText)->design_rect[0] = 3, obj(kText)->design_rect[2] = 4;
  EXPECT_EQ(run(handlers::set_attr, {tree_, -1, 0x4000, 0}), 0);
  EXPECT_EQ(head->design_rect[2], head->width);
  EXPECT_EQ(obj(kText)->design_rect[0], obj(kText)->x);
  EXPECT_EQ(obj(kText)->design_rect[2], obj(kText)->width);

  obj(kText)->stat = 0x13;
  EXPECT_EQ(run(handlers::set_state, {tree_, kText, 0, 1}), 0);
  EXPECT_EQ(obj(kText)->stat, 0);
  handled_object() = obj(kText);
  EXPECT_EQ(run(handlers::set_state, {tree_, kText, 1, 1}), 0);
  EXPECT_EQ(obj(kText)->stat, 0);  // the handled object is left alone
  hover(kButtonB);
  obj(kButtonB)->stat = 0x1;
  EXPECT_EQ(run(handlers::set_state, {tree_, kButtonB, 0x10, 1}), 0);
  EXPECT_EQ(obj(kButtonB)->stat, 0x10);
}

TEST_F(ObjectChanges, HidingTheHandledObjectUnderAModalWindowAsksForTheRefocus) {
  struct Case {
    const char* what;
    bool modal;
    bool described;  // hidden through its description, else through its attributes
    bool refocus;
  } cases[] = {
      {"attributes, a modal window", true, false, true},
      {"attributes, no modal window", false, false, false},
      {"description, a modal window", true, true, true},
      {"description, no modal window", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_state_flag(162);
    obj(kText)->attr &= ~kAttrInvisible;
    window_stack().back().flags = c.modal ? kWindowModal : 0;
    handled_object() = obj(kText);
    if (c.described) {
      Object d = *obj(kText);
      d.attr |= kAttrInvisible;
      EXPECT_EQ(apply(kText, d), 0);
    } else {
      EXPECT_EQ(run(handlers::set_attr, {tree_, kText, int32_t(kAttrInvisible), 1}), 0);
    }
    EXPECT_EQ(test_state_flag(162), c.refocus ? 1 : 0);
  }
}

TEST_F(ObjectChanges, ASwitchSetOutsideAPressEndsTheWaitingPress) {
  for (bool pressing : {false, true}) {
    SCOPED_TRACE(pressing ? "during a press" : "outside a press");
    set_pending_press(obj(kButtonA));
    pressed_object() = pressing ? obj(kButtonA) : nullptr;
    const int32_t on = obj(kSwitch)->stat & kStatChecked ? 0 : 1;
    EXPECT_EQ(run(handlers::set_switch, {tree_, kSwitch, on}), 0);
    EXPECT_EQ(pending_press() != nullptr, pressing);
    pressed_object() = nullptr;
    set_pending_press(nullptr);
  }
}

TEST_F(ObjectChanges, MenusChangeTheirWindowsMenu) {
  const int32_t menu = obj_insert(tree_, QE_MAIN_MENU, 0, 80, nullptr, -1, -1);
  ASSERT_EQ(menu, 80);
  EXPECT_EQ(run(handlers::set_attr, {tree_, 80, int32_t(kAttrInvisible), 1}), 0);
  EXPECT_EQ(run(handlers::set_attr, {tree_, 80, int32_t(kAttrInvisible), 1}), 0);  // no change
  EXPECT_EQ(run(handlers::set_attr, {tree_, 80, int32_t(kAttrInvisible), 0}), 0);
  EXPECT_EQ(objects_called("change_menu_item"), std::vector<int32_t>{80});
  EXPECT_EQ(objects_called("insert_menu_item"), std::vector<int32_t>{80});
  EXPECT_EQ(run(handlers::set_state, {tree_, 80, 1, 1}), 0);
  EXPECT_TRUE(redraw_requests().empty());
  EXPECT_FALSE(objects_called("update_menu_bar").empty());

  object_change_calls().clear();
  Object d = *obj(80);
  d.attr |= kAttrInvisible;
  EXPECT_EQ(apply(80, d), 0);
  EXPECT_EQ(objects_called("change_menu_item"), std::vector<int32_t>{80});
  EXPECT_EQ(drawn(), 0u);
}

// The server keeps no record of these calls unless a test asks for one.
TEST_F(ObjectChanges, CallsAreNotedOnlyWhileRecording) {
  standin_recording() = false;
  const int32_t menu = obj_insert(tree_, QE_MAIN_MENU, 0, 80, nullptr, -1, -1);
  ASSERT_EQ(menu, 80);
  EXPECT_EQ(run(handlers::set_attr, {tree_, 80, int32_t(kAttrInvisible), 1}), 0);
  EXPECT_EQ(run(handlers::set_attr, {tree_, 80, int32_t(kAttrInvisible), 0}), 0);
  const QeRect whole[] = {{0, 0, 0, 0}};
  draw_refresh_rects(obj(kGbox), whole, 1);
  EXPECT_TRUE(object_change_calls().empty());
}

TEST_F(ObjectChanges, RadioGroupsSwitch) {
  EXPECT_EQ(run(handlers::set_switch, {tree_, kRadio2, 1}), 0);
  EXPECT_EQ(obj(kRadio1)->stat, 0);
  EXPECT_EQ(obj(kRadio2)->stat, kStatChecked);
  EXPECT_EQ(obj(kRadio3)->stat, 0);
  EXPECT_EQ(obj(kOtherGroup)->stat, kStatChecked);
  auto redrawn = redraw_requests();
  std::sort(redrawn.begin(), redrawn.end());
  EXPECT_EQ(redrawn, (std::vector<int32_t>{kRadio1, kRadio2}));

  forget_drawing();
  EXPECT_EQ(run(handlers::set_switch, {tree_, kPush, 0}), 0);
  EXPECT_EQ(run(handlers::set_switch, {tree_, kPush, 1}), 0);
  EXPECT_EQ(obj(kPush)->stat, 0);  // no double state: nothing happens
  EXPECT_EQ(drawn(), 0u);

  Object d = *obj(kRadio3);
  d.stat = kStatChecked;
  EXPECT_EQ(apply(kRadio3, d), 0);
  EXPECT_EQ(obj(kRadio2)->stat, 0);
  EXPECT_EQ(obj(kRadio3)->stat, kStatChecked);
}

TEST_F(ObjectChanges, ARadioMemberUnderThePointerIsClearedNotRedrawn) {
  obj(kRadio3)->refer_to_obj = 7;  // another owner: another group
  obj(kRadio3)->stat = kStatChecked;
  hover(kRadio1);
  redraw_requests().clear();
  set_state_flag(89);  // the mouse-over look is on; it is neutral only while the group switches
  EXPECT_EQ(run(handlers::set_switch, {tree_, kRadio2, 1}), 0);
  EXPECT_EQ(test_state_flag(89), 1);
  clear_state_flag(89);
  EXPECT_EQ(obj(kRadio1)->stat, 0);
  EXPECT_EQ(obj(kRadio3)->stat, kStatChecked);
  EXPECT_EQ(redraw_requests(), std::vector<int32_t>{kRadio2});
}

TEST_F(ObjectChanges, FontsColoursZoomAndSizes) {
  EXPECT_EQ(run(handlers::set_obj_font, {tree_, kButtonB, 12, 0x0203}), 0);
  EXPECT_EQ(obj(kButtonB)->font_type, 3);
  EXPECT_EQ(obj(kButtonB)->ext_data[1], 2);
  EXPECT_EQ(run(handlers::set_obj_font, {tree_, kButtonB, 12, 0x0208}), 0);
  EXPECT_EQ(obj(kButtonB)->font_type, 8);
  EXPECT_EQ(obj(kButtonB)->ext_data[1], 0);
  EXPECT_EQ(obj(kButtonB)->font_height, 12);
  // A shown text is hidden and shown again around the change, and stays shown.
  forget_drawing();
  EXPECT_EQ(run(handlers::set_obj_font, {tree_, kText, 14, 2}), 0);
  EXPECT_EQ(obj(kText)->attr & kAttrInvisible, 0u);
  EXPECT_EQ(obj(kText)->font_height, 14);
  EXPECT_TRUE(redraw_requests().empty());

  ServerPalette& p = server_palette();
  p.use_counts[200] = 0;
  p.use_counts[201] = 1;
  struct Case {
    const char* what;
    int32_t (*handler)(Call&);
    std::vector<int32_t> args;
    int32_t result, error;
  };
  const int32_t t = tree_;
  const Case cases[] = {
      {"unused palette index", handlers::set_color, {t, kText, 200}, -1, kErrColour},
      {"colour 256", handlers::set_color, {t, kText, 256}, -1, kErrColour},
      {"frame colour ignored", handlers::set_color, {-2, 261, 201}, 0, -1},
      {"system id without slot", handlers::set_color, {-2, 5000, 201}, -1, kErrSystemColour},
      {"stretch on an icon", handlers::set_obj_zoom, {t, kIcon, 2, 2, 1}, -1, kErrStretchType},
      {"zoom on a button", handlers::set_obj_zoom, {t, kButtonB, 2, 2, 0}, -1, kErrZoomType},
      {"zoom on an icon", handlers::set_obj_zoom, {t, kIcon, 2, 3, 0}, 0, -1},
      {"tool on a list", handlers::set_obj_tool, {t, kList, 1, 2, 3, 4, 5, 6, 7}, -1, kErrToolType},
      {"no tree", handlers::change_obj_size, {-100, 0, 1, 2, 3, 4, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.handler, c.args), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  EXPECT_EQ((obj(kIcon)->v_pos >> 8) & 0xffff, 0x0302);

  forget_drawing();
  obj(kText)->color = 201;
  EXPECT_EQ(run(handlers::set_color, {tree_, kText, 201}), 0);
  EXPECT_EQ(drawn(), 0u);
  EXPECT_EQ(run(handlers::set_color, {tree_, kText, 254}), 0);
  EXPECT_EQ(obj(kText)->attr & 0x1800u, 0x1800u);
  EXPECT_EQ(obj(kText)->elements, 0);
  EXPECT_EQ(obj(kText)->color, 255);
  obj(kText)->ext_data[4] = 0x55;
  EXPECT_EQ(run(handlers::set_color, {tree_, kText, 0x01071234}), 0);
  EXPECT_EQ(obj(kText)->ext_data[5], 7);
  EXPECT_EQ(obj(kText)->ext_data[4], 0x55);
  error_word = 0x01020304;
  EXPECT_EQ(run(handlers::set_color, {-1, -1, 0x01020000}), 0);
  EXPECT_EQ(error_word, -1);  // the design in force was applied again

  obj(kPush)->refer_to_obj = kButtonA;
  EXPECT_EQ(run(handlers::change_obj_size, {tree_, kPush, 5, -4, -1, -1, 0x1}), 0);
  EXPECT_EQ(obj(kPush)->x, obj(kButtonA)->x + 5);
  EXPECT_EQ(obj(kPush)->y, obj(kButtonA)->y + obj(kButtonA)->height - 4);

  forget_drawing();
  const obj_rec* head = find_obj(tree_, -1);
  EXPECT_EQ(run(handlers::change_obj_size, {tree_, -1, head->x, head->y, head->width, head->height, 0}), 0);
  EXPECT_EQ(drawn(), 0u);
}

TEST_F(ObjectChanges, RelayoutOfChildren) {
  obj_rec* head = find_obj(tree_, -1);
  auto design = [](obj_rec* o) {
    o->design_rect[0] = o->x, o->design_rect[1] = o->y, o->design_rect[2] = o->width, o->design_rect[3] = o->height;
  };
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o) design(o);
  obj_rec* child = obj(kText);
  child->attr |= 0x10000;  // gravity right
  head->width += 100;
  relayout_child(head, child);
  EXPECT_EQ(child->x, child->design_rect[0] + 100);
  EXPECT_EQ(child->width, child->design_rect[2]);

  // A plain child keeps its distance to the top when the window grows.
  obj_rec* plain = obj(kEdit);
  head->height += 50;
  relayout_child(head, plain);
  EXPECT_EQ(plain->y, plain->design_rect[1]);

  // Proportional width between two vertical lines.
  const int32_t left = obj_insert(tree_, QE_V_LINE, 0, 60, nullptr, -1, -1);
  const int32_t right = obj_insert(tree_, QE_V_LINE, 0, 61, nullptr, -1, -1);
  ASSERT_EQ(left, 60);
  ASSERT_EQ(right, 61);
  head = find_obj(tree_, -1);
  obj_rec* l = find_obj(tree_, 60), *r = find_obj(tree_, 61), *c = find_obj(tree_, kSlider);
  l->x = 100, l->y = 0, l->width = 0, l->height = -300;
  l->y = -300, l->height = 300;
  r->x = 300, r->y = -300, r->width = 0, r->height = 300;
  c->x = 150, c->y = -100, c->width = 100, c->height = 10;
  c->attr |= 0x4000;
  design(l), design(r), design(c);
  r->x = 500;  // the lines now 400 apart instead of 200
  relayout_child(head, c);
  EXPECT_EQ(c->x, 200);
  EXPECT_EQ(c->width, 200);

  // Window zoom: W0 = 2, W1 = 3, x = 1, w = 1.
  obj_rec* z = obj(kIcon);
  head->attr |= 0x4000;
  head->design_rect[2] = 2, head->width = 3;
  z->design_rect[0] = 1, z->design_rect[2] = 1, z->design_rect[1] = -5, z->design_rect[3] = 1;
  relayout_child(head, z);
  EXPECT_EQ(z->width, 1);
  relayout_child(head, z, QE_ICON);
  EXPECT_EQ(z->width, 2);
}

TEST_F(ObjectChanges, AMovedObjectTakesItsPlaceInTheDrawingOrder) {
  // Two texts of equal size: the higher one is drawn first.
  for (int32_t n : {60, 61}) ASSERT_EQ(obj_insert(tree_, QE_TEXT, 0, n, nullptr, -1, -1), n);
  auto place = [&](int32_t n, int32_t y) {
    obj_rec* o = find_obj(tree_, n);
    o->x = 10, o->y = y, o->width = 40, o->height = 10;
  };
  place(60, -250);
  place(61, -270);
  ASSERT_NE(sort_tree(find_obj(tree_, -1)), nullptr);
  auto index = [&](int32_t n) { return find_obj(tree_, n) - find_obj(tree_, -1); };
  ASSERT_LT(index(60), index(61));
  // Command 76 moves the first below the second: the tree is in the new order.
  Object d = *find_obj(tree_, 60);
  d.y = -290;
  ASSERT_EQ(apply(60, d), 0);
  EXPECT_GT(index(60), index(61));
  EXPECT_EQ(find_obj(tree_, 60)->y, -290);
}

TEST_F(ObjectChanges, ResizeLayoutAnchors) {
  obj_rec* head = find_obj(tree_, -1);
  head->design_rect[2] = head->width, head->design_rect[3] = head->height;
  // A line with resize-height follows the bottom anchor: at height 0.
  obj_rec* line = obj(kLine1);
  line->attr |= 0x80000;
  line->x = 0, line->y = -290, line->width = 400, line->height = 0;
  line->design_rect[0] = 0, line->design_rect[1] = -290, line->design_rect[2] = 400, line->design_rect[3] = 0;
  for (int32_t n : {kLine2, kLine3}) obj(n)->x = 5000;  // out of the way
  head->height = 350;
  relayout_child(head, line, -1);
  EXPECT_EQ(line->y, -340);
  EXPECT_EQ(line->height, 0);

  // A resize-width object without a line beside it stretches with the window.
  obj_rec* o = obj(kGbox);
  o->attr |= 0x40000;
  o->x = 10, o->y = -100, o->width = 50, o->height = 20;
  o->design_rect[0] = 10, o->design_rect[1] = -100, o->design_rect[2] = 50, o->design_rect[3] = 20;
  head->width = 500;
  relayout_child(head, o, QE_G_BOX);
  EXPECT_EQ(o->width, 150);
  // An icon keeps its size in 32-pixel steps in the upper bytes of v_pos.
  obj_rec* icon = obj(kIcon);
  icon->x = 10, icon->y = -100, icon->width = 64, icon->height = 96;
  icon->design_rect[0] = 10, icon->design_rect[1] = -100, icon->design_rect[2] = 64, icon->design_rect[3] = 96;
  icon->v_pos = 0x1234;
  relayout_child(head, icon, QE_ICON);
  EXPECT_EQ(uint32_t(icon->v_pos), 0x03021234u);

  // Candidates farther than 9999 px are no anchors.
  obj(kLine2)->x = 0, obj(kLine2)->width = 400, obj(kLine2)->y = 10000 - 80, obj(kLine2)->height = 0;
  obj(kLine2)->design_rect[0] = 0, obj(kLine2)->design_rect[1] = 10000 - 80, obj(kLine2)->design_rect[2] = 400;
  EXPECT_EQ(find_adjacent_object(1, o, head, QE_H_LINE), nullptr);
  obj(kLine2)->design_rect[1] = 9999 - 80;
  EXPECT_EQ(find_adjacent_object(1, o, head, QE_H_LINE), obj(kLine2));
  EXPECT_EQ(find_adjacent_object(5, o, head, QE_H_LINE), nullptr);
}

TEST_F(ObjectChanges, RefreshRectanglesAndTheirRegions) {
  obj_rec* g = obj(kGbox);
  g->x = 10, g->y = -300, g->width = 250, g->height = 200;
  auto messages = [] {
    std::vector<std::vector<int64_t>> out;
    for (const ObjectChangeCall& c : object_change_calls())
      if (c.name == "web_message") out.push_back(c.args);
    return out;
  };
  const QeRect whole[] = {{0, 0, 0, 0}};
  draw_refresh_rects(g, whole, 1);
  EXPECT_EQ(obj_draws_asked, 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0][3], g->width);
  EXPECT_EQ(messages()[0][4], g->height);

  forget_drawing();
  const QeRect apart[] = {{0, 0, 10, 10}, {110, 0, 10, 10}};
  draw_refresh_rects(g, apart, 2);
  // Apart: both in one message, as the parts of one picture.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], (std::vector<int64_t>{37, 0, 190, 10, 10, 110, 190, 10, 10}));

  forget_drawing();
  const QeRect side_by_side[] = {{10, 0, 10, 10}, {0, 0, 10, 10}};
  draw_refresh_rects(g, side_by_side, 2);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], (std::vector<int64_t>{37, 0, 190, 20, 10}));
  EXPECT_FALSE(refresh_state().restricted);
  EXPECT_TRUE(refresh_state().rects.empty());

  forget_drawing();
  g->attr |= kAttrInvisible;
  draw_refresh_rects(g, whole, 1);
  EXPECT_EQ(obj_draws_asked, 0);
  draw_refresh_rects(nullptr, whole, 1);
  draw_refresh_rects(obj(kText), nullptr, 3);
  EXPECT_EQ(obj_draws_asked, 0);
}

// The button held down by an auto-repeat press is drawn released with the
// colour, handle and attr it has when the press ends, not those of its start.
TEST_F(ObjectChanges, TheHeldButtonIsReleasedInItsNewLook) {
  PressedState& p = pressed_state();
  p.pending = true;
  p.pending_object = obj(kPush);
  p.pending_look.colour = 11, p.pending_look.handle = 0, p.pending_look.attr = 0;
  Object d = *obj(kPush);
  d.color = 77;
  d.handle |= 0x100;  // auto-repeat
  d.attr |= 0x10;
  ASSERT_EQ(apply(kPush, d), 0);
  ASSERT_EQ(obj(kPush)->color, 77);
  const int32_t label = object_label_color(obj(kPush));
  EXPECT_EQ(p.pending_look.colour, label == -1 ? drawing_state().base_colour : label);
  EXPECT_EQ(p.pending_look.handle, obj(kPush)->handle);
  EXPECT_EQ(p.pending_look.attr, obj(kPush)->attr);
  // Another object's change leaves the held look alone.
  const ButtonLook held = p.pending_look;
  d = *obj(kButtonB);
  d.color = 78;
  ASSERT_EQ(apply(kButtonB, d), 0);
  EXPECT_EQ(p.pending_look.colour, held.colour);
  EXPECT_EQ(p.pending_look.handle, held.handle);
  p.pending = false;
  p.pending_object = nullptr;
}

// An object moved over others is drawn with its area from the tree; the
// object with the window's focus then takes it again, so that its focus
// look comes back.
TEST_F(ObjectChanges, TheFocusIsHandedBackAfterTheAreaIsDrawnAgain) {
  window_stack().back().focus_state = 1;  // the active window
  obj_rec* field = obj(kSelection);
  field->handle |= kHandleFocus;
  window_stack().back().active_input = field;
  struct Case {
    const char* what;
    int32_t object;
    int32_t x;
    bool drawn_alone, handed_back;
  };
  const Case cases[] = {
      {"only the focused object's colour", kSelection, -1, true, false},
      {"the focused object moved a little", kSelection, field->x + 3, false, true},
      {"another object moved onto it", kButtonB, field->x + 3, false, true},
      {"another object moved elsewhere", kButtonA, 600, false, false},
  };
  for (const Case& c : cases) {
    forget_drawing();
    Object d = *obj(c.object);
    if (c.x == -1) d.color = uint8_t(d.color + 1);
    else d.x = c.x, d.y = field->y;
    ASSERT_EQ(apply(c.object, d), 0) << c.what;
    EXPECT_EQ(objects_called("regenerate_area").empty(), c.drawn_alone) << c.what;
    const auto focus = calls_named("draw_active_input");
    if (!c.handed_back) {
      EXPECT_TRUE(focus.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(focus.size(), 1u) << c.what;
    EXPECT_EQ(focus[0].args, (std::vector<int64_t>{kSelection, 1})) << c.what;
    EXPECT_EQ(window_stack().back().active_input, field) << c.what;
    EXPECT_NE(field->handle & kHandleFocus, 0u) << c.what;
  }
}

// Objects anchored on a moved object follow it, and at the window's designed
// size the new places are the designed ones, so that resizing the window
// later starts from where the client put them.
TEST_F(ObjectChanges, ObjectsAnchoredOnAMovedObjectFollowIt) {
  obj_rec* head = find_obj(tree_, -1);
  for (obj_rec* o = head; o->typ != QE_END_OF_TREE; ++o)
    o->design_rect[0] = o->x, o->design_rect[1] = o->y, o->design_rect[2] = o->width, o->design_rect[3] = o->height;
  ASSERT_EQ(obj_insert(tree_, QE_V_LINE, 0, 60, nullptr, -1, -1), 60);
  ASSERT_EQ(obj_insert(tree_, QE_BTEXT, 0, 61, nullptr, -1, -1), 61);
  head = find_obj(tree_, -1);
  auto place = [](obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h) {
    o->x = o->design_rect[0] = x, o->y = o->design_rect[1] = y;
    o->width = o->design_rect[2] = w, o->height = o->design_rect[3] = h;
  };
  place(find_obj(tree_, 60), 200, -290, 0, 280);   // a vertical line
  place(find_obj(tree_, 61), 220, -150, 40, 20);   // right of it
  place(obj(kButtonA), 10, -100, 100, 60);          // an owner ...
  place(obj(kText), 20, -80, 30, 10);               // ... and what it holds
  obj(kText)->refer_to_obj = kButtonA;
  place(obj(kButtonB), 30, -295, 20, 3);            // below the line's reach
  obj(kButtonB)->attr |= 0x10000;                   // keeps its distance to the right edge

  struct Case {
    const char* what;
    int32_t moved, dx;
    int32_t follower, follower_x;
  };
  const Case cases[] = {
      {"an owner carries what it holds", kButtonA, 20, kText, 40},
      {"a line carries what lies beside it", 60, 15, 61, 235},
      {"a plain object carries nothing", kButtonB, 30, 61, 235},
  };
  for (const Case& c : cases) {
    forget_drawing();
    Object d = *obj(c.moved);
    d.x += c.dx;
    ASSERT_EQ(apply(c.moved, d), 0) << c.what;
    EXPECT_EQ(obj(c.follower)->x, c.follower_x) << c.what;
    EXPECT_EQ(obj(c.follower)->design_rect[0], c.follower_x) << c.what;
    EXPECT_EQ(obj(c.moved)->design_rect[0], obj(c.moved)->x) << c.what;
  }
  // The followers' places are drawn again with the moved object's.
  forget_drawing();
  Object d = *obj(kButtonA);
  d.x += 100;
  ASSERT_EQ(apply(kButtonA, d), 0);
  EXPECT_EQ(obj(kText)->x, 140);
  bool text_drawn = false;
  for (const ObjectChangeCall& call : object_change_calls())
    if (call.name == "regenerate_area" && call.args[0] <= 140 && call.args[0] + call.args[2] >= 170) text_drawn = true;
  EXPECT_TRUE(text_drawn);

  // The window grows by 100: the object kept right moves from where the
  // client put it, not from where it was designed first.
  const int32_t before = obj(kButtonB)->x;
  ASSERT_EQ(set_window_size(head, head->x, head->y, head->width + 100, head->height), 0);
  EXPECT_EQ(obj(kButtonB)->x, before + 100);
  EXPECT_EQ(obj(kText)->x, 140);

  // At another than the designed size nothing becomes the design.
  head = find_obj(tree_, -1);
  const int32_t designed = obj(kButtonB)->design_rect[0];
  d = *obj(kButtonB);
  d.x += 7;
  ASSERT_EQ(apply(kButtonB, d), 0);
  EXPECT_EQ(obj(kButtonB)->design_rect[0], designed);

  // A window that asks for no layout keeps everything in place.
  head->attr |= 0x2000;
  const int32_t held = obj(kText)->x;
  d = *obj(kButtonA);
  d.x += 10;
  ASSERT_EQ(apply(kButtonA, d), 0);
  EXPECT_EQ(obj(kText)->x, held);
}

// Centring a window: x from the screen's largest x and its monitors'
// smallest one, y from the largest y with the bottom reserve left out.
TEST_F(ObjectChanges, CentringLeavesOutTheBottomReserve) {
  ScreenState& screen = screen_state();
  const int32_t width_1 = screen.width_1, height_1 = screen.height_1;
  const std::vector<platform::Rect> monitors = screen.monitors;
  screen.width_1 = 1023, screen.height_1 = 767;
  struct Case {
    const char* what;
    int32_t reserve, leftmost, width, height;
    int32_t x, y;
  };
  const Case cases[] = {
      {"no reserve", 0, 0, 400, 300, 711, 533},
      {"a reserve of 40", 40, 0, 400, 300, 711, 553},
      {"an odd reserve", 41, 0, 400, 300, 711, 554},
      {"a monitor left of the screen", 40, -1280, 400, 300, 71, 553},
      {"halves toward zero", 0, -2000, 100, 1, -438, 384},
  };
  for (const Case& c : cases) {
    placement_metrics().icon_line = c.reserve;
    screen.monitors = {platform::Rect::from_xywh(c.leftmost, 0, 1024, 768)};
    obj_rec* head = find_obj(tree_, -1);
    head->attr &= ~0x2u;
    head->width = c.width, head->height = c.height;
    EXPECT_EQ(run(handlers::set_attr, {tree_, -1, 0x2, 1}), 0) << c.what;
    EXPECT_EQ(head->x, c.x) << c.what;
    EXPECT_EQ(head->y, c.y) << c.what;
    EXPECT_EQ(head->design_rect[0], c.x) << c.what;
    EXPECT_EQ(head->design_rect[1], c.y) << c.what;
  }
  placement_metrics() = PlacementMetrics{};
  screen.width_1 = width_1, screen.height_1 = height_1, screen.monitors = monitors;
}

TEST_F(ObjectChanges, BadInputNeverHalfChanges) {
  const Object before = *obj(kText);
  Object moved = before;
  moved.x += 40;
  mem_inject_failures(1);
  EXPECT_EQ(apply(kText, moved), -1);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(std::memcmp(static_cast<const Object*>(obj(kText)), &before, sizeof before), 0);

  // A resource shared with a task whose window shows the tree: its objects
  // change only through the setters that do not check protection.
  rsc_slot(current_rsc())->share_count = 2;
  window_stack().back().task = 2;
  EXPECT_EQ(run(handlers::set_state, {tree_, kText, 1, 1}), -1);
  EXPECT_EQ(error_word, kErrPermission);
  EXPECT_EQ(run(handlers::set_pos, {tree_, kSlider, 7}), 0);
  EXPECT_EQ(obj(kSlider)->v_pos, 7);
  window_stack().back().task = 1;
  rsc_slot(current_rsc())->share_count = 0;

  EXPECT_EQ(run(handlers::set_obj_desc, {int32_t(QE_PSEUDO_BASE + 64), -1, desc_slot(before)}), -1);
  EXPECT_EQ(error_word, kErrBadTree);
  EXPECT_EQ(run(handlers::set_obj_desc, {tree_, kText, 0x7fffffff}), -1);
  EXPECT_EQ(error_word, kErrDescAddress);
  EXPECT_EQ(std::memcmp(static_cast<const Object*>(obj(kText)), &before, sizeof before), 0);

  const std::vector<int32_t> extremes = {int32_t(0x80000000), -1, 0x7fffffff, 0};
  using Handler = int32_t (*)(Call&);
  for (Handler h : std::initializer_list<Handler>{handlers::set_pos, handlers::set_handling, handlers::set_attr, handlers::set_state,
                  handlers::set_switch, handlers::set_obj_font, handlers::set_obj_tool, handlers::set_obj_zoom,
                  handlers::change_obj_size, handlers::set_color, handlers::set_obj_desc})
    for (int32_t a : extremes)
      for (int32_t n : {int32_t(kList), int32_t(kSlider), int32_t(kSpin), int32_t(kSelection), -1, a})
        (void)run(h, {tree_, n, a, a, a, a, a, a, a});
  SUCCEED();
}

}  // namespace
}  // namespace qe::test
