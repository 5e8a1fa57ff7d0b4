// What browsers send: pointer input into the mouse fifo, acknowledgements,
// the end of the connection, messages, and texts that must do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/objects/lookup.h"
#include "server/web/web_commands.h"
#include "tests/server/web/display_support.h"

namespace {

using qe::test::PeerBrowser;

class BrowserCommands : public testing::Test {
 protected:
  void SetUp() override {
    clear_fifo();
    qe::clear_state_flag(qe::kFlagWebPointerInput);
    qe::clear_state_flag(qe::kFlagWebTouchCancel);
  }
  void TearDown() override { clear_fifo(); }
  static void clear_fifo() {
    void*& f = qe::mode_fifo(qe::kPointerMouse);
    if (f) qe_fifo_free(f);
    f = nullptr;
  }
  static std::vector<qe::mode_record> queued() {
    std::vector<qe::mode_record> out;
    void* f = qe::mode_fifo(qe::kPointerMouse);
    qe::mode_record r;
    while (f && qe_fifo_read(f, &r, sizeof r) == long(sizeof r)) out.push_back(r);
    return out;
  }
  void run(PeerBrowser& b, const std::string& text) {
    qe::current_connection() = b.served();
    qe::httpd_command(text.c_str());
    qe::current_connection() = -1;
  }
  qe::test::WebDisplayState state_;
};

TEST_F(BrowserCommands, MouseTextsQueueRecordsInServerCoordinates) {
  struct Case {
    const char* text;
    qe::mode_record want;
    bool now;  // the time is the current tick
  } cases[] = {
      {"Mouse=10,20,1", {10, 579, 0, qe::kWebButtonLeft, 0, 0, 0}, true},
      {"Mouse=-5,700,0,123", {0, 0, 0, 0, 0, 123, 0}, false},
      {"Mouse=900,-3,2,7", {799, 599, 0, qe::kWebButtonRight, 0, 7, 0}, false},
      {"Mouse=1,1,4,8", {1, 598, 0, qe::kWebButtonMiddle, 0, 8, 0}, false},
      {"Mouse=1,1,7,9", {1, 598, 0, qe::kWebButtonLeft, 0, 9, 0}, false},  // left wins
      {"Mouse=1,1,6,9", {1, 598, 0, qe::kWebButtonRight, 0, 9, 0}, false},
  };
  PeerBrowser b;
  for (const Case& c : cases) {
    const uint32_t before = qe_get_ticks();
    run(b, c.text);
    std::vector<qe::mode_record> got = queued();
    ASSERT_EQ(got.size(), 1u) << c.text;
    EXPECT_EQ(got[0].x, c.want.x) << c.text;
    EXPECT_EQ(got[0].y, c.want.y) << c.text;
    EXPECT_EQ(got[0].code, c.want.code) << c.text;
    EXPECT_EQ(got[0].word2 | got[0].word4 | got[0].word6, 0) << c.text;
    if (c.now) {
      EXPECT_LE(uint32_t(got[0].tick) - before, qe_get_ticks() - before) << c.text;
    } else {
      EXPECT_EQ(got[0].tick, c.want.tick) << c.text;
    }
  }
  EXPECT_TRUE(qe::test_state_flag(qe::kFlagWebPointerInput));
}

TEST_F(BrowserCommands, TouchIsDroppedAndSecondFingerStored) {
  PeerBrowser b;
  run(b, "Touch=1,2,1");
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(qe::test_state_flag(qe::kFlagWebPointerInput));
  EXPECT_FALSE(qe::test_state_flag(qe::kFlagWebTouchCancel));
  run(b, "Touch2=30,100,1");
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(qe::second_touch_point().x, 30);
  EXPECT_EQ(qe::second_touch_point().y, 499);
  EXPECT_TRUE(qe::second_touch_point().down);
  run(b, "Touch2=cancel");
  EXPECT_TRUE(qe::test_state_flag(qe::kFlagWebTouchCancel));
}

// The event writer drops nearly every event while the flag is set: it must
// not outlive the gesture it ended.
TEST_F(BrowserCommands, ACancelledTouchHoldsEventsBackUntilTheNextPress) {
  PeerBrowser b;
  run(b, "Mouse=5,5,1");
  run(b, "Touch2=cancel");
  struct Step {
    const char* text;
    bool cancelled;  // afterwards
  } steps[] = {
      {"Mouse=5,5,0", true},   // the release of the cancelled gesture
      {"Mouse=6,6,0", true},   // a move without buttons
      {"Touch=6,6,1", true},   // dropped text: no press
      {"Mouse=6,6,1", false},  // a new press
      {"Mouse=7,7,1", false},
  };
  for (const Step& s : steps) {
    run(b, s.text);
    EXPECT_EQ(qe::test_state_flag(qe::kFlagWebTouchCancel) != 0, s.cancelled) << s.text;
  }
  // Cancelled during a held press, the next press is the release's successor.
  run(b, "Touch2=cancel");
  run(b, "Mouse=7,7,1");
  EXPECT_TRUE(qe::test_state_flag(qe::kFlagWebTouchCancel)) << "still the cancelled press";
}

TEST_F(BrowserCommands, MalformedTextsQueueNothingAndAnswerNothing) {
  const std::string digits40(40, '7');
  const std::vector<std::string> texts = {
      "Mouse=", "Mouse=,5,1", "Mouse=1", "Mouse=" + digits40 + "," + digits40 + ",1",
      "Mouse=1," + digits40 + ",1", "OK=", "OK=x", "KO=-", "hello", "", "=", "Mouse", "Touch2=,",
      std::string(65535, 'M'), "Mouse=" + std::string(65000, ','), "Mouse=--1,2,3", "Mouse=a,b,c",
  };
  PeerBrowser b;
  qe::httpd_pending_slot(12).owing = qe::client_slot_bit(b.served());
  for (const std::string& t : texts) {
    run(b, t);
    EXPECT_TRUE(queued().empty()) << t.substr(0, 60);
    EXPECT_TRUE(b.frames().empty()) << t.substr(0, 60);
    ASSERT_NE(qe::find_web_client(b.served()), nullptr) << t.substr(0, 60);
  }
  EXPECT_EQ(qe::pending_commands().size(), 1u);
}

TEST_F(BrowserCommands, AcknowledgementIsForTheSendingConnectionOnly) {
  PeerBrowser a, b;
  qe::httpd_pending_slot(12).owing = qe::client_slot_bit(a.served()) | qe::client_slot_bit(b.served());
  run(a, "OK=12");
  ASSERT_EQ(qe::pending_commands().size(), 1u);
  EXPECT_EQ(qe::pending_commands()[0].owing, qe::client_slot_bit(b.served()));
  run(a, "KO=12");  // again from the same browser: still owed by the other
  EXPECT_EQ(qe::pending_commands().size(), 1u);
  run(b, "KO=12");
  EXPECT_TRUE(qe::pending_commands().empty());
}

TEST_F(BrowserCommands, TextsOfAnUnknownConnectionAreIgnored) {
  PeerBrowser a;
  qe::httpd_pending_slot(3).owing = qe::client_slot_bit(a.served());
  qe::current_connection() = 999;
  qe::httpd_command("OK=3");
  qe::httpd_command("Mouse=1,1,1");
  qe::current_connection() = -1;
  EXPECT_EQ(qe::pending_commands().size(), 1u);
  EXPECT_TRUE(queued().empty());
}

TEST_F(BrowserCommands, ExitClosesWithAnEmptyCloseFrame) {
  auto b = std::make_unique<PeerBrowser>();
  PeerBrowser other;
  const int fd = b->served();
  qe::httpd_pending_slot(4).owing = qe::client_slot_bit(other.served());
  run(*b, "Exit now");
  EXPECT_EQ(qe::find_web_client(fd), nullptr);
  EXPECT_NE(qe::find_web_client(other.served()), nullptr);
  // A closing browser takes every pending command with it.
  EXPECT_TRUE(qe::pending_commands().empty());
  std::vector<qe::test::Frame> f = b->frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].opcode, 8);
  EXPECT_TRUE(f[0].payload.empty());
}

TEST_F(BrowserCommands, MessagesAreOnlyPrinted) {
  PeerBrowser b;
  run(b, "CommandLine=Mouse=1,1,1");
  run(b, "Msg=hi Mouse=1,1,1");
  EXPECT_TRUE(queued().empty());
  EXPECT_NE(qe::find_web_client(b.served()), nullptr);
}

}  // namespace
