// A client's text list under an Xvfb of the test's own, pressed and typed
// into through XTEST (xdotool): a list that does not report keeps its id to
// itself while its keys arrive as events -26; a dragged row names where it
// was dropped. The server runs in a child process; the client reads the
// events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3;
enum ProbeQuestion : int32_t {
  kPlace = 0,  // tree arg[1] 300 x 200 at (100 + arg[3], 100), its list arg[2] at (10, -190), 200 x 180, mode 1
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
      head->x = head->design_rect[0] = 100 + call.arg[3];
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

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

// A form `shift` pixels right of (100, 100) with the list of ten lines and
// handle `handle` alone, drawn; its tree and the X point of row 2; -1 when
// something failed.
int32_t list_form(uint32_t handle, int32_t shift, int32_t* x, int32_t* y) {
  const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0 || qe_obj_insert(tree, 6, 0, kList, 0, -1, -1) != kList) return -1;
  if (ask(kPlace, tree, kList, shift) != 0) return -1;
  if (qe_set_listW(tree, kList, u"l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9", -1, 0, nullptr, 0) != 0) return -1;
  if (qe_set_handling(tree, kList, -1, 0) != 0 || qe_set_handling(tree, kList, int32_t(handle), 1) != 0) return -1;
  if (qe_form_draw(tree) <= 0) return -1;
  *x = ask(kRowX, tree, kList), *y = ask(kRowY, tree, kList);
  return tree;
}

// The other program: opens its list 400 pixels right of the first, writes
// "<tree> <x> <y>" (its row 2) into argv[0] and leaves once argv[1] exists
// (at most 30 s).
QE_CHILD(list_events_x_other) {
  if (argc < 2) return 2;
  static char name[] = "listeventsy";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 3;
  int32_t tree = -1, x = 0, y = 0;
  if (qe_rs_creatA("listeventsy") >= 0) tree = list_form(0x1, 400, &x, &y);
  {
    std::ofstream out(std::string(argv[0]) + ".part");
    out << tree << ' ' << x << ' ' << y << '\n';
  }
  std::rename((std::string(argv[0]) + ".part").c_str(), argv[0]);
  for (int k = 0; k < 3000 && access(argv[1], F_OK) != 0; ++k) usleep(10000);
  qe_deinit_appl();
  return tree >= 0 ? 0 : 4;
}

class ListEventsX : public XProbeClient {
 protected:
  void SetUp() override { start("lex", "list_events_x_server", "listeventsx", "listeventsx"); }
  void TearDown() override {
    // A drag the server still holds serves no client until it ends: a case
    // that failed midway lets the button go before the client leaves.
    if (xvfb_ && xvfb_->ok()) (void)run_output({"xdotool", "mouseup", "1"});
    if (other_ > 0) {
      std::ofstream(dir_.file("done")) << "done\n";
      EXPECT_EQ(exit_code(wait_child(other_, 20000)), 0);
    }
    XProbeClient::TearDown();
  }

  // This client's list (at (100, 100)) with handle `handle`.
  void form(uint32_t handle) {
    tree_ = list_form(handle, 0, &x_, &y_);
    ASSERT_GE(tree_, 0);
    drain(300);
  }
  // The other program's list: its tree and the X point of its row 2 (20 s at most).
  bool open_other(int32_t* tree, int32_t* x, int32_t* y) {
    other_ = spawn_child("list_events_x_other", {dir_.file("opened"), dir_.file("done")});
    for (int k = 0; other_ > 0 && k < 3000; ++k) {
      std::ifstream in(dir_.file("opened"));
      if (in >> *tree >> *x >> *y) return *tree >= 0;
      usleep(10000);
    }
    return false;
  }
  // Row 2 of this client's list dragged to X point (x, y) and dropped there;
  // the events up to the list's own.
  std::vector<std::pair<int, Qe_event>> drag_row_to(int32_t x, int32_t y) {
    const auto at = [](int32_t px, int32_t py) { return "mousemove," + std::to_string(px) + "," + std::to_string(py); };
    const pid_t script = spawn_child("pointer_script", {at(x_, y_), "mousedown,1", "sleep:300", at(x_ + 20, y_),
                                                        "sleep:300", at(x - 10, y), "sleep:300", at(x, y),
                                                        "sleep:300", "mouseup,1"});
    EXPECT_GT(script, 0);
    auto got = until(kList);
    if (script > 0) (void)wait_child(script, 10000);
    return got;
  }
  // The events (code and record) up to the first of `code` (30 s at most).
  static std::vector<std::pair<int, Qe_event>> until(int code) {
    std::vector<std::pair<int, Qe_event>> got;
    for (int k = 0; k < 3000; ++k) {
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
  TempDir dir_;
  pid_t other_ = -1;
};

TEST_F(ListEventsX, WithoutReportsTheListKeepsItsIdAndHandsKeysOn) {
  form(0x1);
  if (HasFatalFailure() || IsSkipped()) return;
  run_output({"xdotool", "mousemove", std::to_string(x_), std::to_string(y_), "click", "1"});
  for (int k = 0; k < 3000 && ask(kCurrent, tree_, kList) != 2; ++k) usleep(10000);
  ASSERT_EQ(ask(kCurrent, tree_, kList), 2) << "the press reached the list";
  run_output({"xdotool", "key", "k"});
  const auto got = until(-26);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().first, -26);
  EXPECT_EQ(got.back().second.button, 'k');
  EXPECT_EQ(got.back().second.object, kList);
  for (const auto& [code, e] : got) EXPECT_NE(code, kList) << "no event with the list's id";
}

TEST_F(ListEventsX, ADraggedRowNamesWhereItWasDropped) {
  form(0x9 | 0x80000);  // reports, rows dragged
  if (HasFatalFailure() || IsSkipped()) return;
  int32_t other_tree = -1, ox = 0, oy = 0;
  ASSERT_TRUE(open_other(&other_tree, &ox, &oy));
  drain(300);
  struct Case {
    const char* where;
    int32_t x, y, name, pos;
  } cases[] = {
      {"on the other program's list", ox, oy, other_tree, kList},
      {"outside every window", 1000, 740, -40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const auto got = drag_row_to(c.x, c.y);
    ASSERT_FALSE(got.empty());
    const Qe_event& e = got.back().second;
    EXPECT_EQ(got.back().first, kList);
    EXPECT_EQ(e.source_pos, 2) << "the dragged row";
    EXPECT_EQ(e.dest_name, c.name);
    EXPECT_EQ(e.dest_pos, c.pos);
    if (c.name >= 0) EXPECT_GE(e.dest_rsc, 0) << "the other program's resource";
    else EXPECT_EQ(e.dest_rsc, -1);
  }
}

}  // namespace
