// Keys typed through XTEST (xdotool) on an Xvfb of the test's own into a
// client's edit field: a server program in a child process, the client's
// form drawn by the client, its events and the field's value read by the
// client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "tests/server/server_support.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kSetSize = 0,    // tree arg[1] becomes 300 x 150 at (100, 100)
  kPlace,          // object arg[2] of tree arg[1] at (arg[3], -30), 100 x 24, editable
  kClientLeft,     // the screen position of window arg[1]'s client area
  kClientTop,
  kFocusedObject,  // the number of the focused window's active object, -1
};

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
      o->x = o->design_rect[0] = call.arg[3], o->y = o->design_rect[1] = -30;
      o->width = o->design_rect[2] = 100, o->height = o->design_rect[3] = 24;
      o->attr &= ~0x100u;
      o->handle |= 0x1;
      return 0;
    }
    case kClientLeft:
    case kClientTop: return client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kFocusedObject:
      for (const window_rec& w : window_stack())
        if (w.focus_state == 1 && w.active_input) return w.active_input->name;
      return -1;
  }
  return -1;
}

QE_CHILD(edit_keys_server) { run_probe_server(probe); }

class EditKeysClient : public XProbeClient {
 protected:
  void SetUp() override { start("ekc", "edit_keys_server", "editkeysclient", "editkeys"); }

  // Two fields side by side; the first reports its changes, holds "abc" and
  // has the focus after a click on its left edge.
  void form() {
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(ask(kSetSize, tree_), 0);
    for (int32_t n : {kField, kNext}) {
      ASSERT_EQ(qe_obj_insert(tree_, 3, 0, n, 0, -1, -1), n);
      ASSERT_EQ(ask(kPlace, tree_, n, n == kField ? 10 : 150), 0);
      ASSERT_EQ(qe_set_etextW(tree_, n, u"abc", u"________", u"xxxxxxxx"), 0);
    }
    ASSERT_EQ(qe_set_handling(tree_, kField, 0x800, 1), 0);
    // The arrows stay in the field: handed back at its ends, they move nothing.
    ASSERT_EQ(qe_set_handling(tree_, kField, 0x100000, 0), 0);
    const int window = qe_form_draw(tree_);
    ASSERT_GT(window, 0);
    const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
    run_output({"xdotool", "mousemove", std::to_string(left + 12), std::to_string(top + 18), "click", "1"});
    for (int k = 0; k < 1000 && ask(kFocusedObject) != kField; ++k) usleep(10000);
    ASSERT_EQ(ask(kFocusedObject), kField);
    drain(300);
  }
  // The keys, then the field's event for the last of them (`key`) within
  // 10 s; false none. Moves of the cursor before it report too.
  static bool typed(const std::vector<std::string>& keys, int32_t key, Qe_event* out) {
    std::vector<std::string> words{"xdotool", "key"};
    words.insert(words.end(), keys.begin(), keys.end());
    run_output(words);
    for (int k = 0; k < 1000; ++k) {
      Qe_event e;
      while (qe_read_event(&e) != -1)
        if (e.object == kField && e.button == key) {
          *out = e;
          return true;
        }
      usleep(10000);
    }
    return false;
  }
  std::u16string value() {
    char16_t v[64] = {}, t[64] = {}, c[64] = {};
    EXPECT_EQ(qe_get_etextW(tree_, kField, v, t, c), 0);
    return v;
  }

  static constexpr int32_t kField = 7, kNext = 8;
  int32_t tree_ = -1;
};

TEST_F(EditKeysClient, EachChangeReportsItsKeyAndTheCursorAndTabMovesOn) {
  form();
  if (HasFatalFailure()) return;
  struct Step {
    const char* what;
    std::vector<std::string> keys;
    int32_t key, cursor;
    std::u16string value;
  } steps[] = {
      // RIGHT at the end is handed back: the cursor stays behind the c.
      {"End Right y", {"End", "Right", "y"}, 'y', 0x8000 + 4, u"abcy"},
      // LEFT at 0 as well: x overwrites the a.
      {"Home Left x", {"Home", "Left", "x"}, 'x', 0x8000 + 1, u"xbcy"},
      // DELETE at the end takes nothing: q is typed on.
      {"End Delete q", {"End", "Delete", "q"}, 'q', 0x8000 + 5, u"xbcyq"},
      {"Insert z", {"Home", "Right", "Insert", "z"}, 'z', 0x8000 + 0x4000 + 2, u"xzbcyq"},
      {"Insert back", {"Insert", "End", "BackSpace"}, 8, 0x8000 + 5, u"xzbcy"},
      // Shift selects; BACKSPACE deletes the selection only.
      {"two selected, gone", {"shift+Left", "shift+Left", "BackSpace"}, 8, 0x8000 + 3, u"xzb"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Qe_event e{};
    ASSERT_TRUE(typed(s.keys, s.key, &e));
    EXPECT_EQ(e.source_pos & 0xffff, s.cursor);
    EXPECT_EQ(value(), s.value);
  }
  run_output({"xdotool", "key", "Tab"});
  for (int k = 0; k < 1000 && ask(kFocusedObject) != kNext; ++k) usleep(10000);
  EXPECT_EQ(ask(kFocusedObject), kNext);
}

}  // namespace
