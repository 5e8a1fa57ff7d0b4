// A key a client hands back to its text list while further keys already
// wait in the server's input fifo (typed meanwhile): the list applies the
// handed-back key alone, and the waiting keys still reach the client as
// typed keys. A server program in a child process on the display in memory;
// a probe queues the waiting keys and hands the key back in one request, as
// a busy server finds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

enum Question : int32_t {
  kReady = 0,
  kQueue,     // key arg[1] waits in the input fifo from the next hand-back on
  kHandBack,  // the waiting keys go to the fifo's end, then key arg[3] is handed back to object arg[2] of tree arg[1]
};

std::vector<int32_t>& waiting() {
  static std::vector<int32_t> keys;
  return keys;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kReady: return 0;
    case kQueue: waiting().push_back(call.arg[1]); return 0;
    case kHandBack: {
      for (int32_t k : waiting()) qe::write_input_record(k, 0, 0);
      waiting().clear();
      const int32_t key = call.arg[3];
      return qe::unget_keys(call.arg[1], call.arg[2], &key, 1);
    }
  }
  return -1;
}

QE_CHILD(handed_back_server) { run_probe_server(probe); }

constexpr int kWindowType = 13, kListType = 6, kText = 1;
constexpr int32_t kLineEditing = 3;
constexpr uint32_t kTakesAllKeys = 0x4000000;  // typed keys are only reported
constexpr int kSetCursor = 0, kInsertMode = 14;  // changes of a list's text
constexpr int32_t kReturn = 13, kRight = 0x80000C, kDown = 0x800016, kEnd = 0x800002;

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

class HandedBackKeys : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("handback", "handed_back_server", "handback_user"));
    // The probe is installed by the server's first input step.
    ASSERT_TRUE(poll_for([] { return ask(kReady) == 0; }, std::chrono::seconds(30)));
    ASSERT_GE(qe_rs_creatA("handback"), 0);
    tree_ = qe_obj_insert(-1, kWindowType, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, kListType, 0, kText, 0, -1, -1), kText);
    qe::Object o{};
    ASSERT_GE(qe_get_obj_desc(tree_, kText, &o), 0);
    o.event_mode = kLineEditing;
    o.handle |= kTakesAllKeys;
    o.x = 10, o.y = 10, o.width = 200, o.height = 80;
    ASSERT_GE(qe_set_obj_desc(tree_, kText, &o), 0);
    ASSERT_GT(qe_form_draw(tree_), 0);
    qe_set_keyboard_focus(tree_, kText);
  }
  void TearDown() override { stop_session(); }

  void set_text(const char16_t* text) {
    ASSERT_EQ(qe_set_listW(tree_, kText, text, -1, 0, nullptr, 0), 0);
    // At the start, inserting: the text of a case before leaves neither.
    ASSERT_GE(qe_change_ltextW(tree_, kText, kSetCursor, 0, 0, u""), 0);
    ASSERT_GE(qe_change_ltextW(tree_, kText, kInsertMode, -1, -1, u"1"), 0);
    typed();
  }
  std::u16string text() {
    std::u16string buffer(200, u'\0');
    const int got = qe_get_ltextW(tree_, kText, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    return got > 0 ? std::u16string(buffer.c_str()) : std::u16string();
  }
  // The keys of the key events that came for this client since the last call.
  std::vector<int32_t> typed() {
    Qe_event e;
    for (int code; (code = qe_read_event(&e)) != -1;)
      if (code == QE_KEY) typed_.push_back(e.button);
    return std::exchange(typed_, {});
  }

  int tree_ = -1;
  std::vector<int32_t> typed_;
};

// A movement goes on to the next waiting key when the keys are typed; a
// handed-back one must not, or the waiting key is applied unseen.
TEST_F(HandedBackKeys, KeysWaitingBehindAHandedBackMoveReachTheClient) {
  struct Case {
    const char* what;
    int32_t handed;
    std::vector<int32_t> waiting;
    const char16_t* after_x;  // once "x" is handed back too: the move was made once
  } cases[] = {
      {"Return behind Right", kRight, {kReturn}, u"axbc\ndef"},
      {"a letter behind Down", kDown, {'y'}, u"abc\nxdef"},
      {"two keys behind End", kEnd, {'y', kReturn}, u"abcx\ndef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_text(u"abc\ndef");
    for (int32_t k : c.waiting) ASSERT_EQ(ask(kQueue, k), 0);
    ASSERT_EQ(ask(kHandBack, tree_, kText, c.handed), 1);
    // A waiting key applied here would never reach the client.
    EXPECT_EQ(text(), u"abc\ndef");
    if (text() != u"abc\ndef") continue;
    std::vector<int32_t> got;
    EXPECT_TRUE(poll_for([&] {
      for (int32_t k : typed()) got.push_back(k);
      return got.size() >= c.waiting.size();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(got, c.waiting);
    // Only reported: the list takes all its keys from the client.
    EXPECT_EQ(text(), u"abc\ndef");
    const int32_t x = 'x';
    ASSERT_EQ(qe_unget_keys(tree_, kText, &x, 1), 1);
    EXPECT_EQ(text(), c.after_x);
  }
}

}  // namespace
