// The editor's sends as the server serves them: a server child built from
// the server's code counts the element commands (9 whole lists, 73 changed
// runs) and answers with the canvas's element array, which must equal the
// copy the editor built, however the library split the transfer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/objects/lookup.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/fixture_server.h"
// The client's API and the editor after the server's headers.
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/transport/transport.h"
#include "library/Sarvint9.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kSetList = 9, kChangeList = 73;

enum Question : int32_t {
  kServed,  // how often command arg[1] ran
  kCount,   // the canvas's element count, -1 without one
  kWord,    // word arg[2] of element arg[1]: 0 the four bytes, 1 value 1, 2 value 2
};

qe::Handler g_handlers[2] = {};
int32_t g_served[2] = {};

int32_t served(qe::Call& call) {
  const int slot = call.command == kSetList ? 0 : 1;
  ++g_served[slot];
  return g_handlers[slot] ? g_handlers[slot](call) : -1;
}

int32_t probe(qe::Call& call) {
  int32_t count = 0;
  qe::gbox_rec* box = call.arg[0] == kServed ? nullptr : qe::gbox_of_object(qe::find_obj(0, kCanvas));
  const vector_element* list = box ? qe::gbox_element_array(box, &count) : nullptr;
  switch (call.arg[0]) {
    case kServed: return call.arg[1] == kSetList ? g_served[0] : call.arg[1] == kChangeList ? g_served[1] : -1;
    case kCount: return box ? count : -1;
    case kWord: {
      if (!list || call.arg[1] < 0 || call.arg[1] >= count) return -1;
      const vector_element& e = list[call.arg[1]];
      if (call.arg[2] == 1) return e.value1;
      if (call.arg[2] == 2) return e.value2;
      return int32_t(uint32_t(e.code) | uint32_t(e.p1) << 8 | uint32_t(e.p2) << 16 | uint32_t(e.p3) << 24);
    }
  }
  return -1;
}

void install() {
  qe::set_command_handler(kProbe, probe);
  g_handlers[0] = qe::set_command_handler(kSetList, served);
  g_handlers[1] = qe::set_command_handler(kChangeList, served);
}

QE_CHILD(vecedit_served_server) { qe::test::run_fixture_server(install); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t{0});
}

class VecEditServed : public qe::test::FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_TRUE(start_session("vecserved", "vecedit_served_server", "QeVecEdit"));
    ASSERT_TRUE(qe::test::poll_for([] { return ask(kServed, kSetList) >= 0; }));
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeVecEdit"), 0);
    ASSERT_GT(qe_form_draw(0), 0);
    send_state() = SendState{};
  }
  void TearDown() override {
    if (object_) qe_vector_object_free(object_);
    send_state() = SendState{};
    stop_session();
    unsetenv("SARVINT9");
  }
  void canvas(vecedit_state& s, int w, int h, int zoom) {
    object_ = new_object_header(w, h);
    ASSERT_NE(object_, nullptr);
    s.object = object_;
    s.zoom = zoom;
  }
  // The server's array against the editor's last copy, element by element.
  static ::testing::AssertionResult server_holds_the_copy() {
    const std::vector<vector_element>& sent = send_state().last;
    const int32_t n = ask(kCount);
    if (n != static_cast<int32_t>(sent.size()))
      return ::testing::AssertionFailure() << "the server holds " << n << " elements, sent " << sent.size();
    for (int32_t i = 0; i < n; ++i) {
      const vector_element& e = sent[static_cast<size_t>(i)];
      const uint32_t bytes = uint32_t(e.code) | uint32_t(e.p1) << 8 | uint32_t(e.p2) << 16 | uint32_t(e.p3) << 24;
      if (static_cast<uint32_t>(ask(kWord, i, 0)) != bytes || ask(kWord, i, 1) != e.value1 ||
          ask(kWord, i, 2) != e.value2)
        return ::testing::AssertionFailure() << "element " << i << " differs";
    }
    return ::testing::AssertionSuccess();
  }
  static int32_t commands() { return ask(kServed, kSetList) + ask(kServed, kChangeList); }
  vector_object* object_ = nullptr;
};

// The whole list goes once; later sends of the same length change their
// differing run, a longer or shorter list changes the tail; every time the
// server ends with exactly the copy.
TEST_F(VecEditServed, TheServerHoldsEverySentCopy) {
  List list({});
  canvas(list.s, 200, 100, 1);
  vecedit_layout_canvas(list.s, 100);
  vecedit_send(list.s);
  ASSERT_EQ(send_state().last.size(), 19u);
  EXPECT_TRUE(server_holds_the_copy());
  EXPECT_EQ(ask(kServed, kSetList), 1);

  // A rectangle more.
  List drawn({el(kPos, 10, -10), el(kRect, 60, -40, 3)});
  drawn.s.object = object_;
  drawn.s.zoom = 1;
  vecedit_send(drawn.s);
  EXPECT_TRUE(server_holds_the_copy());

  // Moved: the same length, one run changed.
  int before = commands();
  drawn[1].value1 = 80;
  vecedit_send(drawn.s);
  EXPECT_TRUE(server_holds_the_copy());
  EXPECT_EQ(commands(), before + 1);
  EXPECT_GE(ask(kServed, kChangeList), 1);

  // The marker of a drag.
  send_state().dragging = true;
  vecedit_send(drawn.s);
  EXPECT_TRUE(server_holds_the_copy());
  EXPECT_EQ(static_cast<uint32_t>(ask(kWord, 18, 1)), 0x80494900u);
  send_state().dragging = false;
  vecedit_send(drawn.s);
  EXPECT_TRUE(server_holds_the_copy());

  // Nothing changed: nothing goes.
  before = commands();
  vecedit_send(drawn.s);
  EXPECT_EQ(commands(), before);

  // Zoom 2 drops the shadow: a shorter list.
  drawn.s.zoom = 2;
  vecedit_layout_canvas(drawn.s, 100);
  vecedit_send(drawn.s);
  ASSERT_EQ(send_state().last.size(), 3u + 2u);
  EXPECT_TRUE(server_holds_the_copy());
  drawn.s.object = nullptr;
}

// An animation's path index, raised by the frame in the copy, reaches the
// server raised; the editor's list keeps its own.
TEST_F(VecEditServed, PathIndexesArriveShiftedByTheFrame) {
  List list({el(kAnimationReference, 0, 0, 0, 0x03, 1), el(kName, 0, 3), el(kAnimateMode, 0, 0, 1),
             el(kPosPolyline, 0, 0, 0, kAnimationPath, 1), el(kLine, 10, 10)});
  canvas(list.s, 200, 100, 1);
  vecedit_layout_canvas(list.s, 100);
  vecedit_send_elements(list.s, kKeepAnimations);
  EXPECT_TRUE(server_holds_the_copy());
  EXPECT_EQ(ask(kWord, 19 + 1, 2), 3 + 19);
  EXPECT_EQ(list[1].value2, 3);
}

}  // namespace
