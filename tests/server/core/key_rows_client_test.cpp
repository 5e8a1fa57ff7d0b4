// Keys typed through XTEST (xdotool) on an Xvfb of the test's own reach a
// client's list and register: a server program in a child process, the
// client's form drawn by the client, events read by the client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kSetSize = 0,  // tree arg[1] becomes 300 x 150 at (100, 100)
  kPlace,        // object arg[2] of tree arg[1] at (10, arg[3]), 100 x 20, shown and selectable
  kClientLeft,   // the screen position of window arg[1]'s client area
  kClientTop,
  kFocusedObject,  // the number of the focused window's active object, -1
  kEntries,        // object arg[2] of tree arg[1] gets the entries of set arg[3] (below)
};

// The entry texts of the sets kEntries gives: a list's lines, a register's pages.
const std::vector<std::vector<const char16_t*>> kEntrySets = {{u"one", u"two", u"three"}, {u"General", u"Graphics"}};

int32_t set_entries(int32_t tree, int32_t number, int32_t set) {
  using namespace qe;
  obj_rec* o = find_obj(tree, number);
  if (!o || set < 0 || set >= int32_t(kEntrySets.size())) return -1;
  const auto& texts = kEntrySets[size_t(set)];
  RscGlobals& g = rsc();
  const int32_t first = g.state_entry_count, n = int32_t(texts.size());
  if (!grow_table(g.entry_texts, first, first + n) || !grow_table(g.state_entries, first, first + n)) return -1;
  state_desc& d = g.state_descs[o->structur];
  d.first = int16_t(first), d.count = int16_t(n), d.current = 0;
  for (int32_t i = 0; i < n; ++i) {
    g.state_entries[first + i] = i;
    g.entry_texts[first + i] = mem_wcsdup(texts[size_t(i)]);
  }
  g.state_entry_count = int16_t(first + n);
  save_rsc_globals();
  return 0;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, 300, 150);
      return 0;
    }
    case kPlace: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = o->design_rect[0] = 10, o->y = o->design_rect[1] = call.arg[3];
      o->width = o->design_rect[2] = 100, o->height = o->design_rect[3] = 20;
      o->attr &= ~0x100u;
      o->handle |= 0x1;
      return 0;
    }
    case kClientLeft:
    case kClientTop: return qe::test::client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kEntries:
      return set_entries(call.arg[1], call.arg[2], call.arg[3]);
    case kFocusedObject:
      for (const window_rec& w : window_stack())
        if (w.focus_state == 1 && w.active_input) return w.active_input->name;
      return -1;
  }
  return -1;
}

QE_CHILD(key_rows_server) { qe::test::run_probe_server(probe); }

class KeyRowsClient : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("krc", "key_rows_server", "keyrowsclient", "keyrows");
    if (IsSkipped() || HasFatalFailure()) return;
  }
  // A form with a list of three lines that opens focused and a register of
  // two pages below it; its window.
  int form() {
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(tree_, 0);
    EXPECT_EQ(ask(kSetSize, tree_), 0);
    EXPECT_EQ(qe_obj_insert(tree_, 7, 0, kList, 0, -1, -1), kList);
    EXPECT_EQ(ask(kPlace, tree_, kList, -30), 0);
    EXPECT_EQ(ask(kEntries, tree_, kList, 0), 0);
    EXPECT_EQ(qe_set_handling(tree_, kList, 0x400, 1), 0);
    EXPECT_EQ(qe_obj_insert(tree_, 35, 0, kRegister, 0, -1, -1), kRegister);
    EXPECT_EQ(ask(kPlace, tree_, kRegister, -130), 0);
    EXPECT_EQ(ask(kEntries, tree_, kRegister, 1), 0);
    const int window = qe_form_draw(tree_);
    EXPECT_GT(window, 0);
    // The window takes the keyboard: a press on its empty corner.
    const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
    run_output({"xdotool", "mousemove", std::to_string(left + 280), std::to_string(top + 140), "click", "1"});
    for (int k = 0; k < 1000 && ask(kFocusedObject) != kList; ++k) usleep(10000);
    EXPECT_EQ(ask(kFocusedObject), kList);
    drain(300);
    return window;
  }
  // The first event of `object` within 10 s after the keys.
  static bool typed(const std::string& keys, int32_t object, Qe_event* out) {
    run_output({"xdotool", "key", keys});
    for (int k = 0; k < 1000; ++k) {
      Qe_event e;
      while (qe_read_event(&e) != -1)
        if (e.object == object) {
          *out = e;
          return true;
        }
      usleep(10000);
    }
    return false;
  }

  static constexpr int32_t kList = 7, kRegister = 8;
  int32_t tree_ = -1;
};

TEST_F(KeyRowsClient, UpOnTheFirstLineAndDownReportTheLine) {
  form();
  Qe_event e{};
  ASSERT_TRUE(typed("Up", kList, &e));
  EXPECT_EQ(e.source_pos, 0);
  EXPECT_EQ(ask(kFocusedObject), kList);
  ASSERT_TRUE(typed("Down", kList, &e));
  EXPECT_EQ(e.source_pos, 1);
  EXPECT_EQ(qe_get_pos(tree_, kList), 1);
}

TEST_F(KeyRowsClient, AltAndAPageHotkeySelectsTheRegisterPage) {
  form();
  Qe_event e{};
  // "General" takes G, "Graphics" its next free letter r.
  ASSERT_TRUE(typed("alt+r", kRegister, &e));
  EXPECT_EQ(e.button, 0x10031);
  EXPECT_EQ(e.source_pos, 1);
  EXPECT_EQ(ask(kFocusedObject), kRegister);
  EXPECT_EQ(qe_get_pos(tree_, kRegister), 1);
}

}  // namespace
