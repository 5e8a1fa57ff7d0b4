// The reply reader of the station's requests on a socket pair: a file that
// arrives through the bulk module shows the serial line's transfer state
// while its chunk frames come in, and the line's state is back afterwards.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "link/frames/link_log.h"
#include "link/station/links_frames.h"
#include "link/station/links_replies.h"
#include "link/station/links_station.h"
#include "tests/support/poll.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bytes frame(const Bytes& record) {
  const Bytes body = cat({le32(0), record});
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  return cat({Bytes(head, head + 6), Bytes{0, 0}, body});
}
Bytes chunk(size_t n, uint32_t more) { return frame(cat({le32(216), le32(more), Bytes(n, 0x5A)})); }

TEST(StationReplies, SerialLineShowsTheTransferWhileAFileArrives) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  link_keep_running(true);
  links_setup(sv[0], sv[0], nullptr);
  links_station().session_started = true;
  CommLinkRecord record{};
  record.state = 3;
  links().comm = &record;  // the line's record; the frames still use the socket

  std::vector<uint8_t> module(sizeof(task_module), 0), area(4096, 0);
  ReplyCaller who;
  who.module = reinterpret_cast<task_module*>(module.data());
  who.args = area.data();
  who.size = area.size();

  std::atomic<bool> shown{false};
  std::thread object_server([&] {
    Bytes reply = le32(165);
    for (uint32_t v : {10u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) reply = cat({reply, le32(v)});
    for (const Bytes& f : {frame(reply), chunk(4, 1)}) ::send(sv[1], f.data(), f.size(), MSG_NOSIGNAL);
    shown = test::poll_for([&] { return std::atomic_ref<int32_t>(record.state).load() == 19; },
                           std::chrono::seconds(30));
    const Bytes last = chunk(6, 0);
    ::send(sv[1], last.data(), last.size(), MSG_NOSIGNAL);
  });
  int32_t task = 0;
  ASSERT_EQ(links_next_command(&task, int32_t(0x80000401)), 165);
  links_store_reply(165, 1, who);
  object_server.join();

  EXPECT_TRUE(shown);
  EXPECT_EQ(record.state, 3);
  int32_t nine[9];
  std::memcpy(nine, area.data() + 8, sizeof nine);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(nine[i], i + 1);
  links().comm = nullptr;
  links_setup(-1, -1, nullptr);
  ::close(sv[0]);
  ::close(sv[1]);
}

}  // namespace
}  // namespace qe::link
