// Named elements with a travel time move in the real server: the main loop
// and the server's waits advance the animation list. A server child saves a
// box whose named square travels over positions 0..100 in 1000 ms; the client
// loads it, draws the form on the display in memory and sets new positions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/signals.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/animation_list.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/vector/gbox/gbox_client_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 113;
constexpr int32_t kBox = 4;
constexpr const char* kFileVariable = "GBOX_LOOPS_FILE";

enum Question : int32_t {
  kPos,       // of "lamp" in window arg[1]
  kMoving,    // entries in the animation list
  kWaitStep,  // 1 when the server's waits moved "lamp" of window arg[1]
};

int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

qe::obj_rec* box_object(int32_t window) {
  qe::window_rec* w = qe::find_window_by_handle(window);
  if (!w || !w->tree) return nullptr;
  for (qe::obj_rec* o = w->tree + 1; o->typ != qe::QE_END_OF_TREE; ++o)
    if (o->name == kBox) return o;
  return nullptr;
}

qe::gbox_name_entry* lamp(int32_t window) {
  qe::gbox_rec* box = qe::gbox_of_object(box_object(window));
  const int32_t at = box ? qe::gbox_find_name(box, "lamp") : -1;
  return at >= 0 ? &box->entries[at] : nullptr;
}

int32_t moving() {
  int32_t n = 0;
  (void)qe::animation_list(&n);
  return n;
}

// Only the server's waits run here, no pass of the main loop: 1 when they
// moved the element. Nothing moving, it is sent to the far end first. A
// call stays short (100 ms of waits at most): the client waits for its answer.
int32_t wait_step(int32_t window) {
  qe::gbox_name_entry* e = lamp(window);
  const qe::window_rec* w = qe::find_window_by_handle(window);
  // Entries are kept by resource: the window's, as a client's request would have it.
  if (!e || !w || qe::rs_change(w->resource) < 0) return -1;
  if (moving() == 0) qe::queue_animation(39, box_object(window), e, e->s.pos < 50 ? 100 : 0);
  const int32_t before = e->s.pos;
  const uint32_t start = qe_get_ticks();
  while (qe_get_ticks() - start < 100) {
    qe::wait_for_event(-2);
    e = lamp(window);
    if (!e) return -1;
    if (e->s.pos != before) return 1;
  }
  return 0;
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  switch (a(0)) {
    case kPos: {
      const qe::gbox_name_entry* e = lamp(a(1));
      return e ? e->s.pos : -1;
    }
    case kMoving: return moving();
    case kWaitStep: return wait_step(a(1));
  }
  return -1;
}

vector_element el(int code, uint8_t p1, uint8_t p3, int32_t v1, int32_t v2) {
  return {uint8_t(code), p1, 0, p3, v1, v2};
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  if (rs_creat("gloops", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kBox, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 200, 120);
  obj_rec* o = find_obj(t, kBox);
  o->x = 10, o->y = -90, o->width = 150, o->height = 60;
  gbox_rec* box = gbox_of_object(o);
  // Positions 0..100 travelled in 1000 ms, values 0..10.
  const std::vector<vector_element> figures = {
      el(kVAnimationReference, 0, 7, halves(0, 100), halves(1000, 0)),
      payload_element(kVName, "lamp", 5, halves(0, 100)),
      el(kVAnimateMode, 3, 0, halves(0, 10), halves(0, 0)),
      el(kVPos, 0, 0, 20, 20),
      el(kVFrect, 4, 0, 10, 10)};
  box->vector_object = make_object({figures});
  const int32_t view[9] = {kViewAnisotrop, 0, 0, 150, 60, 0, 0, 150, 60};
  std::copy_n(view, 9, box->stored);
  qe::test::save_built_resource(kFileVariable);
}

QE_CHILD(gbox_loops_server) { run_fixture_server(build_fixture); }

// A position set for the element: name, group, attribute 39, int32 value.
std::vector<uint8_t> position(const char* name, int32_t value) {
  std::vector<uint8_t> e(48, 0);
  std::memcpy(e.data(), name, std::strlen(name));
  const int32_t words[4] = {-1, 39, 4, value};
  std::memcpy(e.data() + 32, words, sizeof words);
  return e;
}

class GboxAnimationLoops : public GboxClientTest {
 protected:
  void SetUp() override { start(kFileVariable, "gloops", "gbl", "gbox_loops_server", "gboxloops"); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0) {
    return _qe_set_fkt(kProbe, 3, intptr_t(question), intptr_t(a), intptr_t(b));
  }
};

TEST_F(GboxAnimationLoops, TheMainLoopMovesAQueuedElementToItsTarget) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kPos, window), 0);
  const auto to = position("lamp", 80);
  EXPECT_EQ(qe_set_bitmap(0, kBox, 8, to.data(), long(to.size())), 1);
  ASSERT_TRUE(poll_for([&] { return ask(kPos, window) == 80; })) << "at " << ask(kPos, window);
  ASSERT_TRUE(poll_for([] { return ask(kMoving) == 0; })) << "the finished entry leaves the list";
  // Back the other way, from where it stands.
  const auto back = position("lamp", 30);
  EXPECT_EQ(qe_set_bitmap(0, kBox, 8, back.data(), long(back.size())), 1);
  ASSERT_TRUE(poll_for([&] { return ask(kPos, window) == 30 && ask(kMoving) == 0; })) << "at " << ask(kPos, window);
}

TEST_F(GboxAnimationLoops, TheServersWaitsMoveItToo) {
  const int window = load_and_draw();
  ASSERT_GT(window, 0);
  int32_t answer = 0;
  EXPECT_TRUE(poll_for([&] { return (answer = ask(kWaitStep, window)) != 0; }));
  EXPECT_EQ(answer, 1);
}

}  // namespace
