// Two serial engines in two processes over ptys and a relay: blocks and
// their counters, repair of lost and damaged bytes, the handshake and a
// restarting peer, full duplex, the idle line test and XON/XOFF stuffing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/link/serial/comm_pair.h"

using qe::link::test::LinkPair;
using qe::link::test::wait_until;

QE_CHILD(comm_end) { return qe::link::test::run_comm_end(argc, argv); }

namespace qe::link {
namespace {

int32_t word(CommLinkRecord* r, int32_t CommLinkRecord::*field) { return comm_load(r->*field); }

std::string block_header(const std::string& data) {
  char h[40];
  std::snprintf(h, sizeof h, "<s>[%zx][%x]", data.size(), comm_checksum(data.data(), long(data.size())));
  return h;
}

void connect(LinkPair& link) {
  ASSERT_EQ(InitAppl(), 1);
  ASSERT_TRUE(link.ok());
  ASSERT_GT(link.start(0), 0);
  ASSERT_GT(link.start(1), 0);
  ASSERT_TRUE(wait_until([&] { return link.connected(0) && link.connected(1); }));
}

long high_water_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

TEST(CommLink, BlockCrossesAndIsCounted) {
  LinkPair link;
  link.relay.start();
  connect(link);
  const std::string data(500, '\xff');
  ASSERT_TRUE(link.send(0, data));
  EXPECT_EQ(link.receive(1, 500), data);
  ASSERT_TRUE(wait_until([&] { return word(link.record[0], &CommLinkRecord::blocks_acked) == 1; }));
  EXPECT_NE(link.relay.seen(0).find("<s>[1f4][1f20c]" + data), std::string::npos);
  EXPECT_TRUE(link.relay.seen(1).ends_with("<1>"));
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::bytes_sent), 515);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::bytes_received), 3);
  EXPECT_EQ(word(link.record[1], &CommLinkRecord::bytes_received), 515);
  EXPECT_EQ(word(link.record[1], &CommLinkRecord::blocks_received), 1);
  EXPECT_GT(word(link.record[0], &CommLinkRecord::transfer_rate), 0);

  // The kill string inside a block's data is data.
  ASSERT_TRUE(link.send(0, kCommKillString));
  EXPECT_EQ(link.receive(1, 13), kCommKillString);
  ASSERT_TRUE(wait_until([&] { return word(link.record[0], &CommLinkRecord::blocks_acked) == 2; }));
  EXPECT_TRUE(link.connected(1));

  // A header that cannot be right ends the reader, which tells its peer.
  link.relay.inject(1, "<s>[0][5]");
  EXPECT_EQ(link.ended(1), 1);
  EXPECT_EQ(word(link.record[1], &CommLinkRecord::state), kCommResetHeader);
  EXPECT_EQ(link.ended(0), 1);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::state), kCommResetHangupMessage);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::comm_pid), -1);
}

// What the relay does to the first block once the link is up.
enum class Fault { LostAnswer, AlteredByte, SilenceInData };

class Faulty {
 public:
  explicit Faulty(Fault f, const std::string& header) : fault_(f), header_(header) {}
  std::atomic<bool> armed{false};
  size_t operator()(int from, std::string& p) {
    if (!armed || done_) return p.size();
    if (from == 1) {
      if (fault_ == Fault::SilenceInData && p.find("<0>") != std::string::npos) nak_ = true;
      if (fault_ != Fault::LostAnswer) return p.size();
      const size_t at = p.find("<1>");
      if (at == std::string::npos) return p.ends_with("<") ? p.size() - 1 : p.ends_with("<1") ? p.size() - 2 : p.size();
      p.erase(at, 3);
      done_ = true;
      return p.size();
    }
    if (fault_ == Fault::LostAnswer) return p.size();
    const size_t cut = header_.size() + 50;
    if (passed_ + p.size() <= cut) return 0;  // hold until the header and 51 bytes are here
    const size_t half = cut - passed_;
    if (fault_ == Fault::AlteredByte) {
      p[half] = char(p[half] ^ 0x55);
      done_ = true;
      return p.size();
    }
    // Silence: the rest of the block is held until the reader gave up on
    // it, and then lost.
    if (!nak_) {
      passed_ += half;
      return half;
    }
    p.erase(0, 50);
    done_ = true;
    return p.size();
  }

 private:
  Fault fault_;
  std::string header_;
  bool done_ = false, nak_ = false;
  size_t passed_ = 0;
};

TEST(CommLink, RepairThroughTheRelay) {
  struct Case {
    const char* name;
    Fault fault;
    int copies;          // the line cannot tell a lost answer from a lost block
    bool asked;          // "<s><i>" from the sender
    int receiver_repeats;
    int receiver_bad;
  };
  const Case cases[] = {
      {"lost answer", Fault::LostAnswer, 2, true, 1, 0},
      {"altered byte", Fault::AlteredByte, 1, false, 0, 1},
      {"silence inside the data", Fault::SilenceInData, 1, false, 1, 0},
  };
  std::string data(100, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkPair link;
    Faulty faulty(c.fault, block_header(data));
    link.relay.start(std::ref(faulty));
    connect(link);
    faulty.armed = true;
    ASSERT_TRUE(link.send(0, data));
    ASSERT_TRUE(wait_until([&] { return word(link.record[0], &CommLinkRecord::blocks_acked) == 1; }));
    std::string expected;
    for (int i = 0; i < c.copies; ++i) expected += data;
    EXPECT_EQ(link.receive(1, expected.size()), expected);
    EXPECT_EQ(word(link.record[0], &CommLinkRecord::bad_blocks), 1);  // the "<0>" that led to the resend
    EXPECT_EQ(link.relay.seen(0).find("<s><i>") != std::string::npos, c.asked);
    EXPECT_EQ(word(link.record[1], &CommLinkRecord::repeats), c.receiver_repeats);
    EXPECT_EQ(word(link.record[1], &CommLinkRecord::bad_blocks), c.receiver_bad);
    EXPECT_TRUE(link.connected(0) && link.connected(1));
  }
}

TEST(CommLink, HandshakeAndRestartingPeer) {
  ASSERT_EQ(InitAppl(), 1);
  LinkPair link;
  ASSERT_TRUE(link.ok());
  link.relay.start();
  ASSERT_GT(link.start(0), 0);
  // The other end comes later: the first has announced itself twice by then.
  ASSERT_TRUE(wait_until([&] {
    const std::string s = link.relay.seen(0);
    return s.find('X', s.find('X', s.find(kCommKillString) + 13) + 1) != std::string::npos;
  }));
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::state), kCommHandshake);
  ASSERT_GT(link.start(1), 0);
  ASSERT_TRUE(wait_until([&] { return link.connected(0) && link.connected(1); }));
  for (CommLinkRecord* r : link.record) {
    EXPECT_EQ(word(r, &CommLinkRecord::state), kCommIdle);
    EXPECT_LT(platform::ticks_ms() - uint32_t(word(r, &CommLinkRecord::connection_start)), 30000u);
    EXPECT_EQ(word(r, &CommLinkRecord::blocks_acked), 0);
    EXPECT_EQ(word(r, &CommLinkRecord::bad_blocks), 0);
  }
  EXPECT_NE(link.relay.seen(1).find("XxREADY"), std::string::npos);

  // The second end dies and starts again: the connected first end resets.
  ::kill(link.pid[1], SIGKILL);
  qe::test::wait_child(link.pid[1]);
  ASSERT_GT(link.start(1), 0);
  EXPECT_EQ(link.ended(0), 1);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::state), kCommResetHangupMessage);
  // A new first end finds the waiting second one, whose handshake starts over.
  ASSERT_GT(link.start(0), 0);
  ASSERT_TRUE(wait_until([&] { return link.connected(0) && link.connected(1); }));
}

TEST(CommLink, NoReadyMeansTimeout) {
  ASSERT_EQ(InitAppl(), 1);
  LinkPair link;
  ASSERT_TRUE(link.ok());
  link.relay.start([](int from, std::string& p) { return from == 0 ? size_t(0) : p.size(); });
  ASSERT_GT(link.start(0), 0);
  ASSERT_TRUE(wait_until([&] { return link.relay.seen(0).find('X') != std::string::npos; }));
  link.relay.inject(0, "X");  // answered "XxREADY", but nothing follows
  EXPECT_EQ(link.ended(0), 50 + kCommHandshakeTimeout);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::state), kCommTimeout);
  EXPECT_NE(link.relay.seen(0).find("XxREADY"), std::string::npos);
}

TEST(CommLink, FullDuplexKeepsBothStreams) {
  LinkPair link;
  link.relay.start();
  connect(link);
  constexpr size_t kSize = 1 << 20;
  std::string stream[2];
  for (int i = 0; i < 2; ++i) {
    stream[i].resize(kSize);
    for (size_t k = 0; k < kSize; ++k) stream[i][k] = char((k * (7 + 6 * i)) % 251);
  }
  size_t sent[2] = {}, got_size[2] = {};
  std::string got[2];
  ASSERT_TRUE(wait_until(
      [&] {
        for (int i = 0; i < 2; ++i) {
          const long n = fifo_write_bounded(comm_fifo2(link.record[i]), kCommFifo2Capacity, stream[i].data() + sent[i],
                                            long(std::min<size_t>(kSize - sent[i], 4000)));
          sent[i] += size_t(std::max(n, 0L));
          got[i] += link.received(i);
          got_size[i] = got[i].size();
        }
        return got_size[0] >= kSize && got_size[1] >= kSize;
      },
      60000));
  for (int i = 0; i < 2; ++i) {
    const std::string& want = stream[1 - i];
    const auto diff = std::mismatch(got[i].begin(), got[i].end(), want.begin(), want.end());
    EXPECT_EQ(got[i].size(), want.size()) << i;
    EXPECT_TRUE(diff.first == got[i].end()) << i << ": first difference at " << (diff.first - got[i].begin())
                                            << ", bad " << word(link.record[i], &CommLinkRecord::bad_blocks)
                                            << ", repeats " << word(link.record[i], &CommLinkRecord::repeats);
  }
  EXPECT_TRUE(link.connected(0) && link.connected(1));
}

TEST(CommLink, IdleLineIsTested) {
  LinkPair link;
  std::atomic<bool> mute{false};
  link.relay.start([&](int from, std::string& p) {
    if (mute && from == 1) p.clear();
    return p.size();
  });
  connect(link);
  // After ten idle seconds an empty block goes out and is answered. Either
  // end may be first; its test puts off the other's.
  auto tested = [&](int i) {
    return word(link.record[i], &CommLinkRecord::blocks_acked) >= 1 &&
           word(link.record[1 - i], &CommLinkRecord::blocks_received) >= 1;
  };
  ASSERT_TRUE(wait_until([&] { return tested(0) || tested(1); }));
  const int tester = tested(0) ? 0 : 1;
  EXPECT_NE(link.relay.seen(tester).find("<s>[0][0]"), std::string::npos);
  EXPECT_EQ(link.received(1 - tester), "");
  // A test nobody answers ends the link within three seconds of silence.
  mute = true;
  EXPECT_EQ(link.ended(0), 1);
  EXPECT_EQ(word(link.record[0], &CommLinkRecord::state), kCommResetReadFailed);
}

TEST(CommLink, XonXoffStuffing) {
  LinkPair link(1);
  link.relay.start();
  connect(link);
  std::string all(256 * 4, 0);
  for (size_t i = 0; i < all.size(); ++i) all[i] = char(i);
  ASSERT_TRUE(link.send(0, all));
  ASSERT_TRUE(link.send(1, all));
  EXPECT_TRUE(link.receive(1, all.size()) == all);
  EXPECT_TRUE(link.receive(0, all.size()) == all);
  for (int i = 0; i < 2; ++i) {
    const std::string line = link.relay.seen(i);
    EXPECT_EQ(line.find('\x11'), std::string::npos);
    EXPECT_EQ(line.find('\x13'), std::string::npos);
  }
}

// Garbage in front of a header is thrown away as it comes.
TEST(CommLink, GarbageLeavesMemoryFlat) {
  LinkPair link;
  std::atomic<bool> armed{false};
  bool done = false;
  link.relay.start([&](int from, std::string& p) {
    if (armed && !done && from == 0) {
      p.insert(0, std::string(1 << 20, 'g'));
      done = true;
    }
    return p.size();
  });
  connect(link);
  const long before = high_water_kb(link.pid[1]);
  armed = true;
  ASSERT_TRUE(link.send(0, "after the garbage"));
  EXPECT_EQ(link.receive(1, 17), "after the garbage");
  const long after = high_water_kb(link.pid[1]);
  EXPECT_GT(before, 0);
  EXPECT_LT(after - before, 512);
}

}  // namespace
}  // namespace qe::link
