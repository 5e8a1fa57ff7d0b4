// The display of window variables without a server: states from values, when
// an object is drawn, colours and hex texts, text references, the delayed
// display on the real clock, and the refresh pass over hand-bound variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/poll.h"

namespace {

constexpr int32_t kText = 1, kGraphicBox = 21, kHLine = 23;

hmi_value i64(int64_t v) {
  hmi_value x{};
  x.s64 = v;
  return x;
}
hmi_value flt(float v) {
  hmi_value x{};
  x.f = v;
  return x;
}

// A record whose value maps from [min, max] onto [amin, amax].
data_node record(int32_t type, hmi_value min, hmi_value max, int32_t amin, int32_t amax, int32_t object_type = kText) {
  data_node r{};
  r.name = qe::hmi::dup_text("Plant.V");
  r.type = type;
  r.min = min;
  r.max = max;
  r.amin = amin;
  r.amax = amax;
  r.object_type = object_type;
  r.resource_id = r.window_id = -1;
  r.object_id = 5;
  r.code = HMI_GAUGE;
  r.display_state = HMI_STATE_INVALID;
  r.timing = -1;
  return r;
}

class Display : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAppl(), 1); }
  void TearDown() override {
    while (true) {
      int32_t n = 0;
      hmi_display_entry* e = hmi_display_entries(&n);
      if (!n) break;
      hmi_drop_display_entries(e[0].record->resource_id, e[0].record->window_id, -1);
    }
    for (data_node& r : owned_) HMI_FreeVariable(&r);
    qe::hmi::runtime().handled_object = -1;
  }
  // Records the display list points at: they stay where they are.
  std::deque<data_node> owned_;
};

TEST_F(Display, StatesFromValues) {
  const struct {
    const char* what;
    data_node r;
    hmi_value v;
    int32_t state;
  } cases[] = {
      {"gauge at the middle", record(HMI_SINT32, i64(-50), i64(50), 0, 100), i64(0), 50},
      {"gauge at three quarters", record(HMI_SINT32, i64(-50), i64(50), 0, 100), i64(25), 75},
      {"switch on for any other value", record(HMI_SINT8, i64(0), i64(0), 0, 1), i64(-3), 1},
      {"switch off", record(HMI_SINT8, i64(0), i64(0), 0, 1), i64(0), 0},
      {"uint32 above 21 million (mend)", record(HMI_UINT32, i64(0), i64(100000000), 0, 100), i64(50000000), 50},
      {"uint32 unsigned division", record(HMI_UINT32, i64(0), i64(4000000000), 0, 100), i64(3000000000), 75},
      {"uint64 over its whole range", record(HMI_UINT64, i64(0), i64(-1), 0, 100), i64(INT64_MIN), 50},
      {"no range: the value itself", record(HMI_SINT16, i64(7), i64(7), 0, 100), i64(42), 42},
      {"kept in amin..amax when drawn", record(HMI_SINT16, i64(7), i64(7), 0, 100), i64(-300), 0},
      {"float truncated toward zero", record(HMI_FLOAT, flt(0), flt(0), 0, 0), flt(-1.7f), -1},
  };
  for (auto c : cases) {
    hmi_value v = c.v;
    hmi_show_value(&c.r, &v);
    EXPECT_EQ(c.r.display_state, c.state) << c.what;
    EXPECT_EQ(std::memcmp(&c.r.value, &v, 8), 0) << c.what;
    HMI_FreeVariable(&c.r);
  }
}

// A text object shows its value as "$(x)" or "$(f.x)": what it drew last
// becomes its previous text.
TEST_F(Display, WhenAnObjectIsDrawn) {
  data_node r = record(HMI_SINT32, i64(0), i64(0), 0, 0);
  r.attributes = qe::hmi::dup_text("$(x)");
  hmi_value v = i64(5);
  hmi_show_value(&r, &v);
  ASSERT_STREQ(r.previous_text, "5");
  hmi_show_value(&r, &v);  // equal: nothing at all
  EXPECT_STREQ(r.previous_text, "5");
  r.display_state = HMI_STATE_INVALID;
  hmi_show_value(&r, &v);  // equal but invalid: drawn again
  EXPECT_STREQ(r.previous_text, "5");
  EXPECT_EQ(r.display_state, 5);

  r.display_state = HMI_STATE_SHOWN;  // the user has just set it
  v = i64(9);
  hmi_show_value(&r, &v);
  EXPECT_EQ(r.previous_text, nullptr);  // not drawn
  EXPECT_EQ(r.display_state, 9);
  EXPECT_EQ(r.value.s32, 9);
  HMI_FreeVariable(&r);

  data_node f = record(HMI_FLOAT, flt(0), flt(0), 0, 0);
  f.attributes = qe::hmi::dup_text("$(f.x)");
  for (float x : {1.2f, 1.7f}) {
    hmi_value fv = flt(x);
    hmi_show_value(&f, &fv);  // the state stays 1, a real is drawn anyway
    EXPECT_EQ(f.display_state, 1);
    EXPECT_STREQ(f.previous_text, x == 1.2f ? "1.2" : "1.7");
  }
  HMI_FreeVariable(&f);

  // The handled object is not drawn.
  data_node h = record(HMI_SINT32, i64(0), i64(0), 0, 0);
  h.attributes = qe::hmi::dup_text("$(x)");
  qe::hmi::runtime().handled_object = h.object_id;
  hmi_value hv = i64(3);
  hmi_show_value(&h, &hv);
  EXPECT_EQ(h.previous_text, nullptr);
  EXPECT_EQ(h.value.s32, 3);
  HMI_FreeVariable(&h);
}

TEST_F(Display, HexTexts) {
  const struct {
    int32_t type;
    uint64_t value;
    const char* text;  // null: nothing shown
  } cases[] = {
      {HMI_UINT8, 0x1ab, "ab"},       {HMI_UINT16, 255, "00ff"},          {HMI_SINT32, 0xffffffff, "ffffffff"},
      {HMI_UINT64, 0x1234, "0000000000001234"}, {HMI_FLOAT, 0x3f800000, nullptr},
  };
  for (const auto& c : cases) {
    data_node r = record(c.type, i64(0), i64(0), 0, 0);
    r.attributes = qe::hmi::dup_text("hex");
    hmi_value v{};
    v.u64 = c.value;
    hmi_show_value(&r, &v);
    if (c.text) EXPECT_STREQ(r.previous_text, c.text) << c.type;
    else EXPECT_EQ(r.previous_text, nullptr) << c.type;
    HMI_FreeVariable(&r);
  }
}

TEST_F(Display, LineColours) {
  data_node r = record(HMI_SINT32, i64(0), i64(0), 0, 100, kHLine);
  r.min_color = 0x000000;
  r.max_color = 0x0000c8;
  const struct {
    int32_t toggle, state, colour;
  } cases[] = {{50, 49, 0x000000}, {50, 50, 0x0000c8}, {255, 50, 0x000064}, {255, 100, 0x0000c8}, {0, 0, 0x0000c8}};
  for (const auto& c : cases) {
    r.parameter = c.toggle << 8;
    EXPECT_EQ(qe::hmi::state_colour(&r, c.state), c.colour) << c.toggle << " " << c.state;
  }
  // A blend keeps each byte modulo 256.
  r.parameter = 200 << 8;
  r.min_color = 0x0000f0;
  r.max_color = 0x000010;
  EXPECT_EQ(qe::hmi::state_colour(&r, 50), 0x000080);
  HMI_FreeVariable(&r);
}

TEST_F(Display, TextReferences) {
  for (const char* text : {"$(UNITS)", "$(UNIT)", "$(LANGDIR)", "$(f.xx)", "$(x)", "$(yyyy-mm-dd) x)", "NAME", "$(NAME",
                           "$()", "(NAME)"})
    EXPECT_EQ(hmi_text_reference_id(nullptr, text), -1) << text;
}

// Runs the due steps until `done` or 30 s; the states drawn, with the ticks
// before and after the call that drew each: a step falls between them.
struct Movement {
  std::vector<int32_t> states;
  std::vector<uint32_t> before, after;
};
Movement follow(data_node* r, int32_t until) {
  Movement m;
  int32_t last = r->display_state;
  qe::test::poll_for([&] {
    const uint32_t before = qe_get_uticks();
    HMI_DisplayVariables();
    if (r->display_state != last) {
      last = r->display_state;
      m.states.push_back(last);
      m.before.push_back(before);
      m.after.push_back(qe_get_uticks());
    }
    return last == until;
  });
  return m;
}

data_node gauge(int32_t value, int32_t delay) {
  data_node r = record(HMI_SINT32, i64(0), i64(100), 0, 100, kGraphicBox);
  r.animate = qe::hmi::dup_text("Needle");
  r.access = HMI_ACCESS_READ;
  r.value = i64(value);
  r.timing = delay;
  return r;
}

TEST_F(Display, GaugeMovesOverItsDelay) {
  hmi_set_display_timing(250000, 25000);
  owned_.push_back(gauge(80, -1));
  data_node* r = &owned_.back();
  const uint32_t bound = qe_get_uticks();
  HMI_AddToDisplayList(r);
  int32_t n = 0;
  hmi_display_entries(&n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(r->timing, 250000);
  EXPECT_EQ(r->value.s32, 0);  // moves from 0
  Movement m = follow(r, 80);
  ASSERT_FALSE(m.states.empty());
  EXPECT_EQ(m.states.back(), 80);
  EXPECT_GE(m.after.back() - bound, 250000u);
  for (size_t i = 1; i < m.states.size(); ++i) {
    EXPECT_GE(m.after[i] - m.before[i - 1], 25000u) << i;
    EXPECT_GT(m.states[i], m.states[i - 1]) << i;
  }
  EXPECT_EQ(hmi_display_entries(nullptr)[0].next_update, 0u);

  // A new value while moving starts from the position shown then.
  hmi_value target = i64(20);
  owned_.push_back(gauge(0, 200000));
  data_node* g = &owned_.back();
  g->object_id = 6;
  g->value = i64(100);
  HMI_AddToDisplayList(g);
  qe::test::poll_for([&] {
    HMI_DisplayVariables();
    return g->display_state > 0 && g->display_state < 100;
  });
  int32_t count = 0;
  hmi_display_entry* list = hmi_display_entries(&count);
  hmi_display_entry* e = nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (list[i].record == g) e = &list[i];
  ASSERT_NE(e, nullptr);
  hmi_variable_changed(g, &target);
  for (int32_t i = 0; i < count; ++i)
    if (list[i].record == g) e = &list[i];
  EXPECT_EQ(e->from.s32, e->shown.s32);
  EXPECT_GT(e->from.s32, 0);
  EXPECT_EQ(e->target.s32, 20);
  EXPECT_EQ(g->value.s32, 20);
  follow(g, 20);
  EXPECT_EQ(g->display_state, 20);
}

TEST_F(Display, ShortDelaysAndOvershoots) {
  owned_.push_back(gauge(80, 1000));
  data_node* r = &owned_.back();
  HMI_AddToDisplayList(r);
  int32_t n = 0;
  hmi_display_entries(&n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r->display_state, 80);  // drawn at once

  // Not a gauge on a graphic box, a range below 2, written by the user: at once.
  for (auto change : {+[](data_node* x) { x->object_type = kText; },
                      +[](data_node* x) { x->max = i64(1); },
                      +[](data_node* x) { x->access |= HMI_ACCESS_WRITE; }}) {
    data_node g = gauge(1, -1);
    change(&g);
    HMI_AddToDisplayList(&g);
    hmi_display_entries(&n);
    EXPECT_EQ(n, 0);
    EXPECT_NE(g.display_state, HMI_STATE_INVALID);
    HMI_FreeVariable(&g);
  }

  // Moving up from 0 below the range of 10..100: the display jumps to the target.
  owned_.push_back(gauge(50, 100000));
  data_node* o = &owned_.back();
  o->min = i64(10);
  HMI_AddToDisplayList(o);
  hmi_display_entry* e = hmi_display_entries(&n);
  ASSERT_EQ(n, 1);
  hmi_value shown{};
  EXPECT_EQ(hmi_display_step(e, &shown), 1);
  EXPECT_EQ(shown.s32, 50);
  EXPECT_EQ(e->from.s32, 50);
}

// A pass that comes after the whole delay lands on the target in one step,
// which is the value already stored: it is drawn all the same.
TEST_F(Display, LatePassDrawsTheTarget) {
  owned_.push_back(gauge(50, 100000));
  data_node* r = &owned_.back();
  HMI_AddToDisplayList(r);
  follow(r, 50);
  ASSERT_EQ(r->display_state, 50);
  hmi_value v = i64(80);
  hmi_variable_changed(r, &v);
  hmi_display_entry* e = hmi_display_entries(nullptr);
  e->start -= 200000;
  e->next_update -= 200000;
  HMI_DisplayVariables();
  EXPECT_EQ(r->display_state, 80);
  EXPECT_EQ(e->next_update, 0u);
}

TEST_F(Display, CyclicPointerTakesTheShortWay) {
  owned_.push_back(gauge(350, 60000));
  data_node* r = &owned_.back();
  r->max = i64(359);
  r->amax = 359;
  r->flags |= HMI_VAR_CYCLIC;
  HMI_AddToDisplayList(r);
  follow(r, 350);
  ASSERT_EQ(r->display_state, 350);
  const struct {
    int32_t value, from, target, end;
  } steps[] = {{10, 0, 10, 10}, {350, 359, 350, 350}, {0, 350, 359, 359}};
  for (const auto& s : steps) {
    hmi_value v = i64(s.value);
    hmi_variable_changed(r, &v);
    hmi_display_entry* e = hmi_display_entries(nullptr);
    EXPECT_EQ(e->from.s32, s.from) << s.value;
    EXPECT_EQ(e->target.s32, s.target) << s.value;
    follow(r, s.end);
    EXPECT_EQ(r->display_state, s.end) << s.value;
  }
}

TEST_F(Display, DroppingEntries) {
  const struct {
    int32_t resource, window, object;
  } made[] = {{0, 1, 1}, {0, 1, 2}, {0, 2, 1}, {1, 1, 1}};
  for (size_t i = 0; i < 4; ++i) owned_.push_back(gauge(50, 500000));
  for (size_t i = 0; i < 4; ++i) {
    owned_[i].resource_id = made[i].resource, owned_[i].window_id = made[i].window, owned_[i].object_id = made[i].object;
    HMI_AddToDisplayList(&owned_[i]);
  }
  auto left = [] {
    std::vector<data_node*> v;
    int32_t n = 0;
    hmi_display_entry* e = hmi_display_entries(&n);
    for (int32_t i = 0; i < n; ++i) v.push_back(e[i].record);
    return v;
  };
  hmi_drop_display_entries(0, 1, 2);
  EXPECT_EQ(left(), (std::vector<data_node*>{&owned_[0], &owned_[2], &owned_[3]}));
  hmi_drop_display_entries(0, 1, -1);
  EXPECT_EQ(left(), (std::vector<data_node*>{&owned_[2], &owned_[3]}));
}

TEST_F(Display, EntryOrder) {
  auto entry = [](uint32_t next) {
    hmi_display_entry e{};
    e.next_update = next;
    return e;
  };
  const struct {
    uint32_t a, b;
    int sign;
  } cases[] = {{0, 5, 1}, {5, 0, -1}, {0, 0, 0}, {10, 20, -1}, {0xfffffff0u, 0x10, -1}};
  for (const auto& c : cases) {
    hmi_display_entry a = entry(c.a), b = entry(c.b);
    int r = hmi_compare_display_entries(&a, &b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST_F(Display, CyclicChangesAcrossTheWrap) {
  const struct {
    int64_t max, stored, now;
    bool changed;
  } cases[] = {{359, 359, 0, false}, {359, 0, 359, false}, {359, 358, 0, true}, {1, 0, 1, true}, {1, 1, 0, true}};
  for (const auto& c : cases) {
    data_node r = record(HMI_SINT16, i64(0), i64(c.max), 0, 0);
    r.flags |= HMI_VAR_CYCLIC;
    r.value = i64(c.stored);
    hmi_value v = i64(c.now);
    EXPECT_EQ(hmi_value_changed(&r, &v) != 0, c.changed) << c.max << " " << c.stored << " " << c.now;
    HMI_FreeVariable(&r);
  }
}

}  // namespace
