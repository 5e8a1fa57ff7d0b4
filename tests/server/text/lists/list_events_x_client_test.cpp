// A client's text list under an Xvfb of the test's own, pressed and typed
// into through XTEST (xdotool): a list that does not report keeps its id to
// itself while its keys arrive as events -26. The server runs in a child
// process; the client reads the events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/win32/display_open.h"
#include "server/text/lists/list_model.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3;
enum ProbeQuestion : int32_t {
  kPlace = 0,  // tree arg[1] 300 x 200 at (100, 100), its list arg[2] at (10, -190), 200 x 180, mode 1
  kRowX,       // the X screen point inside row 2 of list arg[2]
  kRowY,
  kCurrent,    // the list's current line
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kPlace: {
      obj_rec* head = find_obj(call.arg[1], -1);
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!head || !o) return -1;
      place_form_head(head, 300, 200);
      o->x = o->design_rect[0] = 10, o->y = o->design_rect[1] = -190;
      o->width = o->design_rect[2] = 200, o->height = o->design_rect[3] = 180;
      o->attr &= ~0x100u;
      o->event_mode = 1;
      return 0;
    }
    case kRowX:
    case kRowY: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      area_rec a;
      if (!o || calc_obj_work_area(o, &a, -1, -1) < 0) return -1;
      const QeRect& w = a.rect[kAreaClient];
      const int32_t lh = obj_line_height(o);
      return call.arg[0] == kRowX ? w.x + 30 : screen_state().height_1 - (w.y + w.h - 2 * lh - lh / 2);
    }
    case kCurrent: {
      const list_rec* l = text_list_of(find_obj(call.arg[1], call.arg[2]));
      return l ? l->current : -1;
    }
  }
  return -1;
}

QE_CHILD(list_events_x_server) { run_probe_server(probe); }

class ListEventsX : public XProbeClient {
 protected:
  void SetUp() override { start("lex", "list_events_x_server", "listeventsx", "listeventsx"); }

  // The list of ten lines with handle `handle` alone, drawn; the X point of row 2.
  void form(int handle) {
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    ASSERT_EQ(ask(kPlace, tree_, kList), 0);
    ASSERT_EQ(qe_set_listW(tree_, kList, u"l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9", -1, 0, nullptr, 0), 0);
    ASSERT_EQ(qe_set_handling(tree_, kList, -1, 0), 0);
    ASSERT_EQ(qe_set_handling(tree_, kList, handle, 1), 0);
    const int window = qe_form_draw(tree_);
    ASSERT_GT(window, 0);
    x_ = ask(kRowX, tree_, kList), y_ = ask(kRowY, tree_, kList);
    drain(300);
  }
  // The events (code and record) up to the first of `code` (10 s at most).
  static std::vector<std::pair<int, Qe_event>> until(int code) {
    std::vector<std::pair<int, Qe_event>> got;
    for (int k = 0; k < 1000; ++k) {
      Qe_event e;
      for (int c; (c = qe_read_event(&e)) != -1;) {
        got.emplace_back(c, e);
        if (c == code) return got;
      }
      usleep(10000);
    }
    return got;
  }
  int32_t tree_ = -1, x_ = 0, y_ = 0;
};

TEST_F(ListEventsX, WithoutReportsTheListKeepsItsIdAndHandsKeysOn) {
  form(0x1);
  if (HasFatalFailure() || IsSkipped()) return;
  run_output({"xdotool", "mousemove", std::to_string(x_), std::to_string(y_), "click", "1"});
  for (int k = 0; k < 1000 && ask(kCurrent, tree_, kList) != 2; ++k) usleep(10000);
  ASSERT_EQ(ask(kCurrent, tree_, kList), 2) << "the press reached the list";
  run_output({"xdotool", "key", "k"});
  const auto got = until(-26);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().first, -26);
  EXPECT_EQ(got.back().second.button, 'k');
  EXPECT_EQ(got.back().second.object, kList);
  for (const auto& [code, e] : got) EXPECT_NE(code, kList) << "no event with the list's id";
}

}  // namespace
