// The serial engine on a scripted line and a fake clock: answer waits and
// their limits, the transfer rate, delivery through the overflow queue, and
// header input that must not crash or take memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/serial/comm_engine.h"
#include "tests/link/serial/comm_script_port.h"

namespace qe::link {
namespace {

using test::Ended;
using test::ScriptPort;

class CommTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    CommSettings s;
    port_name = "TIMING" + std::to_string(getpid());
    s.port = port_name.c_str();
    s.baud_rate = 9600;
    record = comm_memory_prepare(s);
    ASSERT_NE(record, nullptr);
    comm_engine_init(e, &port, record);
    e.end = test::throw_end;
    comm_connected_phase(e);
  }
  void TearDown() override {
    char memory[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_name.c_str(), memory, sizeof memory)) qe_free_shared_memory(memory);
  }
  // The reset code and exit status of a run that must end the link.
  template <typename Run>
  std::pair<int, int> ended(Run run) {
    try {
      run();
    } catch (const Ended& end) {
      return {comm_load(record->state), end.status};
    }
    return {-1, -1};
  }

  std::string port_name;
  ScriptPort port;
  CommLinkRecord* record = nullptr;
  CommEngine e;
};

// At 9600 baud a 10,000-byte block is given the base wait plus its expected
// transmission time (10,416 ms) less what its data already took (here 1 s);
// after that the silence is already past 3 s, so the ask follows at once.
TEST_F(CommTiming, AnswerWaitCoversTheBlocksTransmissionTime) {
  const uint32_t start = port.clock;
  uint32_t asked_at = 0;
  port.respond = [&](ScriptPort& p) {
    if (!asked_at && p.written("<s><i>")) {
      asked_at = p.clock;
      p.input += "<1>";
    }
  };
  std::vector<unsigned char> block(10000, 7);
  comm_wait_ack(e, block.data(), long(block.size()), start - 1000);
  const uint32_t due = start + 500 + 10416 - 1000;
  EXPECT_GE(asked_at, due);
  EXPECT_LT(asked_at, due + 40);
  EXPECT_EQ(comm_load(record->blocks_acked), 1);
  EXPECT_EQ(comm_load(record->repeats), 1);
}

// A small block is asked about after 3 s of silence, and the wait passes
// through state 21 on its way.
TEST_F(CommTiming, LateAnswerIsAskedForAfterThreeSeconds) {
  const uint32_t start = port.clock;
  uint32_t asked_at = 0;
  int state_at_ask = 0;
  port.respond = [&](ScriptPort& p) {
    if (!asked_at && p.written("<s><i>")) {
      asked_at = p.clock;
      state_at_ask = comm_load(record->state);
      p.input += "<1>";
    }
  };
  uint32_t late_seen = 0;
  port.on_sleep = [&](ScriptPort& p) {
    if (!late_seen && comm_load(record->state) == kCommAnswerLate) late_seen = p.clock;
  };
  comm_wait_ack(e, "abc", 3, start);
  EXPECT_GE(asked_at, start + 3000);
  EXPECT_LT(asked_at, start + 3000 + 600);
  EXPECT_GE(late_seen, start + 1500);
  EXPECT_EQ(state_at_ask, kCommAskedAgain);
}

TEST_F(CommTiming, AnswersThatEndTheLink) {
  struct Case {
    const char* name;
    std::function<void(ScriptPort&)> peer;
    int code;
    int asks;
  };
  const Case cases[] = {
      // A peer that never answers: eleven asks, then "no response".
      {"silent", nullptr, kCommResetNoResponse, 11},
      // A peer that always says "<0>": the tenth resend is the last.
      {"always wrong", [](ScriptPort& p) { if (p.output.ends_with("data")) p.input += "<0>"; },
       kCommResetResendFailed, 0},
      {"hangup", [](ScriptPort& p) { if (p.output.ends_with("data")) p.input += "KIL"; }, kCommResetHangupMessage,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    port.respond = c.peer;
    const auto [code, status] = ended([&] { comm_send_block(e, "data", 4, true); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(status, 1);  // no system error: never 0, which would read as success
    EXPECT_EQ(port.written("<s><i>"), c.asks) << port.output.substr(0, 80);
    if (c.code == kCommResetResendFailed) {
      EXPECT_EQ(port.written("<s>[4][19a]data"), 11);
    }
    EXPECT_EQ(comm_load(record->comm_pid), -1);
    // Every reset but the peer's own hang-up tells the peer.
    EXPECT_EQ(port.written(kCommKillString), c.code == kCommResetHangupMessage ? 0 : 1);
    port = ScriptPort{};
  }
}

// A line that takes no bytes does not hold the sender forever; the reset
// hands the line's error on as the exit status.
TEST_F(CommTiming, DeadLineEndsWithItsError) {
  port.refuse_writes = true;
  const auto [code, status] = ended([&] { comm_send_block(e, "data", 4, true); });
  EXPECT_EQ(code, kCommResetNoResponse);
  EXPECT_EQ(status, EIO);
}

TEST_F(CommTiming, LineTestEndsAfterThreeSecondsOfSilence) {
  port.clock += 10001;
  const uint32_t start = port.clock;
  const auto [code, status] = ended([&] { comm_test_alive(e); });
  EXPECT_EQ(code, kCommResetReadFailed);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(port.output.starts_with("<s>[0][0]"));
  EXPECT_GE(port.clock - start, 3000u);
  EXPECT_LT(port.clock - start, 3600u);
}

TEST_F(CommTiming, LineIsTestedOnlyWhenIdleOnADirectLine) {
  port.respond = [](ScriptPort& p) {
    if (p.output.ends_with("[0][0]")) p.input += "<1>";
  };
  EXPECT_EQ(comm_test_alive(e), 0);  // a block was received just now
  port.clock += 10001;
  e.modem = true;
  EXPECT_EQ(comm_test_alive(e), 0);
  e.modem = false;
  EXPECT_EQ(comm_test_alive(e), 1);
  EXPECT_EQ(port.output, "<s>[0][0]");
  EXPECT_EQ(comm_load(record->blocks_acked), 1);
  EXPECT_EQ(comm_test_alive(e), 0);  // the answer counts as a sign of life
}

TEST_F(CommTiming, RateFollowsTheBlocks) {
  struct Step {
    long len, ms;
    int32_t rate, short_ms;
  };
  const Step steps[] = {
      {1000, 100, 10000, 0},                         // the first sample as it is
      {2000, 100, (20000 + 2 * 10000) / 3, 0},       // then a third of the new one
      {500, 1000, (500 + 2 * 13333) / 3, 0},
      {5, 37, (5 * 1000 / 37 + 2 * 9055) / 3, 37},   // a short block's time
      {100, 0, 9600 / 8, 37},                        // no time taken: the line's rate
  };
  for (const Step& s : steps) {
    comm_update_rate(e, s.len, s.ms);
    EXPECT_EQ(comm_load(record->transfer_rate), s.rate) << s.len;
    EXPECT_EQ(comm_load(record->short_block_ms), s.short_ms) << s.len;
  }
  comm_update_rate(e, 0, 0);
  EXPECT_EQ(comm_load(record->transfer_rate), 0);
}

TEST_F(CommTiming, FullFifoHoldsBytesInOrder) {
  std::vector<unsigned char> stream(15000);
  std::iota(stream.begin(), stream.end(), 0);
  comm_deliver(e, stream.data(), 10000);
  comm_deliver(e, stream.data() + 10000, 2000);  // does not fit: all of it waits
  EXPECT_EQ(comm_load(record->held_bytes), 2000);
  comm_deliver(e, stream.data() + 12000, 3000);  // 1000 held bytes move up, the new ones wait behind
  EXPECT_EQ(comm_load(record->held_bytes), 4000);
  std::vector<unsigned char> got(15000);
  long have = 0;
  while (have < 15000) {
    const long n = fifo_read_bounded(comm_fifo1(record), kCommFifo1Capacity, got.data() + have, 4000);
    ASSERT_GT(n, 0);
    have += n;
    comm_deliver(e, nullptr, 0);  // as at every liveness check
  }
  EXPECT_EQ(got, stream);
  EXPECT_EQ(comm_load(record->held_bytes), 0);
  EXPECT_TRUE(e.overflow.empty());

  // A link program that stops reading cannot make this end hold without bound.
  const std::vector<unsigned char> block(kCommMaxBlock, 1);
  const auto [code, status] = ended([&] {
    for (size_t held = 0; held <= kCommMaxHeld + kCommFifo1Capacity; held += block.size())
      comm_deliver(e, block.data(), long(block.size()));
  });
  EXPECT_EQ(code, kCommResetBytesLost);
  EXPECT_EQ(status, 1);
}

// A block of the peer that arrives instead of the answer is read, answered
// and delivered; the wait then goes on.
TEST_F(CommTiming, PeerBlockInsteadOfAnAnswer) {
  port.respond = [](ScriptPort& p) {
    if (p.output == "<s>[2][c3]ab") p.input += "<s>[3][126]abc";
    if (p.output.ends_with("ab<1>")) p.input += "<1>";
  };
  EXPECT_EQ(comm_send_block(e, "ab", 2, true), 2);
  char got[8] = {};
  EXPECT_EQ(fifo_read_bounded(comm_fifo1(record), kCommFifo1Capacity, got, 8), 3);
  EXPECT_STREQ(got, "abc");
  EXPECT_EQ(comm_load(record->blocks_received), 1);
  EXPECT_EQ(comm_load(record->blocks_acked), 1);
}

// Header input: damaged fields are answered "<0>" and recovered from; fields
// and sizes past the limits end the link instead of being trusted.
TEST_F(CommTiming, HeaderInput) {
  struct Case {
    const char* line;
    const char* after_nak;  // what the peer sends once it got "<0>"
    int code;               // -1: the block is read
    const char* answer;
  };
  const Case cases[] = {
      {"[3][126]abc", "", -1, "<1>"},
      {"[3][127]abc", "", -1, "<0>"},
      {"<3><126>abc", "", -1, ""},  // unacknowledged form: no answer
      {"[0][0]", "", -1, "<1>"},
      {"<0><0>", "", -1, ""},
      {"[0][5]", "", kCommResetHeader, ""},
      {"[ffffffff][ffffffff]", "", kCommResetHeader, ""},
      {"[4e20][0]", "", kCommResetHeader, ""},  // 20,000 bytes: more than the buffer
      {"[000000003]", "<s>[3][126]abc", -1, "<0><1>"},  // 9 digits: a damaged field
      {"[3][126]abc<s>", "", -1, "<1>"},
      {"<3><127>abc", "", kCommResetCrc, ""},
      {"[z]", "", kCommResetHeader, "<0><0><0><0><0><0><0><0><0><0>"},  // no header: resync gives up
      {"<i>", "xx<S>[1][61]a", -1, "<0><1>"},  // the ask of a peer that lost an answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    port = ScriptPort{};
    SetUp();
    port.input = c.line;
    port.respond = [&c](ScriptPort& p) {
      if (p.output == "<0>") p.input += c.after_nak;
    };
    std::vector<unsigned char> buffer(kCommBlockBuffer);
    const auto [code, status] = ended([&] { comm_read_block(e, buffer.data(), -1); });
    EXPECT_EQ(code, c.code);
    const std::string answers = port.output.substr(0, port.output.find(kCommKillString));
    if (c.code == kCommResetHeader && std::string(c.answer).empty()) {
      EXPECT_EQ(answers, "");
    } else {
      EXPECT_TRUE(answers.starts_with(c.answer)) << answers;
    }
  }
}

// The kill string ends a connected link where a header is read, but inside
// a block's data it is data.
TEST_F(CommTiming, KillStringOnlyOutsideBlockData) {
  char header[32];
  std::snprintf(header, sizeof header, "[d][%x]", comm_checksum(kCommKillString, 13));
  port.input = std::string(header) + kCommKillString;
  std::vector<unsigned char> buffer(kCommBlockBuffer);
  EXPECT_EQ(comm_read_block(e, buffer.data(), -1), 13);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 13), kCommKillString);
  port.input += std::string("NYCK_") + "SNDX_YDI";
  const auto [code, status] = ended([&] { comm_read_block(e, buffer.data(), -1); });
  EXPECT_EQ(code, kCommResetHangupMessage);
  EXPECT_EQ(port.output, "<1>");  // no kill string back: the peer has gone
}

// Garbage in front of a header is read three bytes at a time, never kept.
TEST_F(CommTiming, ResyncKeepsNoGarbage) {
  port.input = "[x]";
  port.respond = [](ScriptPort& p) {
    if (p.output == "<0>") p.input += std::string(1 << 20, 'g') + "<s>[1][61]a";
  };
  std::vector<unsigned char> buffer(kCommBlockBuffer);
  EXPECT_EQ(comm_read_block(e, buffer.data(), -1), 1);
  EXPECT_EQ(port.output, "<0><1>");
  EXPECT_LE(e.queue.capacity(), size_t(2 * kCommReceiveQueue + kCommReadChunk));
}

}  // namespace
}  // namespace qe::link
