// The serial link's memory between real processes: its layout as another
// process finds it, QeComm's process id, reuse, and frames carried from one
// memory's fifo 2 to another's fifo 1 by a relay in QeComm's place.
#include "link/serial/comm_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_serial.h"
#include "link/station/links_frames.h"
#include "link/station/links_serial.h"
#include "platform/process.h"
#include "tests/support/child.h"
#include "platform/clock.h"

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace qe::link {
namespace {

template <typename Done>
bool wait_for(Done done) {
  for (uint32_t start = qe_get_ticks(); !done();) {
    if (qe_get_ticks() - start > 10000) return false;  // safety net only
    platform::sleep_ms(2);
  }
  return true;
}

int32_t word_at(const void* memory, size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(memory) + offset, 4);
  return v;
}

CommSettings com1() {
  CommSettings s;
  s.port = "COM1";
  s.modem_init = "\"AT&F E0\"";
  s.dial = "ATDT123";
  s.baud_rate = 19200;
  s.handshake = 2;
  s.parity = 1;
  s.stop_bits = 2;
  s.byte_size = 7;
  s.logging = true;
  return s;
}

// Checks what the creator (its parent) laid out, at the documented offsets;
// each finding has its own exit code.
QE_CHILD(comm_checker) {
  if (InitAppl() != 1) return 2;
  auto* m = reinterpret_cast<const char*>(comm_memory_attach(argv[0]));
  if (!m) return 3;
  const struct {
    size_t offset;
    int32_t value;
  } words[] = {
      {784, -1}, {788, int32_t(getppid())}, {776, kCommLogging}, {772, 0}, {800, 19200}, {812, 2}, {816, 1},
      {820, 2}, {824, 7},
      {876 + 4, 0}, {876 + 8, 11000},     // fifo 1: used, capacity
      {11936 + 4, 0}, {11936 + 8, 10000}  // fifo 2
  };
  int code = 10;
  for (const auto& w : words) {
    if (word_at(m, w.offset) != w.value) return code;
    ++code;
  }
  if (std::strcmp(m, "COM1") != 0) return 30;
  if (std::strcmp(m + 384, "AT&F E0") != 0) return 31;
  if (std::strcmp(m + 512, "ATDT123") != 0) return 32;
  if (m[640] != 0) return 33;
  return 0;
}

QE_CHILD(ends_at_once) { return 0; }

// Stands in for QeComm: moves fifo 2 of port argv[0] into fifo 1 of port
// argv[1] until the first memory's stop request is set.
QE_CHILD(comm_relay) {
  if (InitAppl() != 1) return 2;
  CommLinkRecord* from = comm_memory_attach(argv[0]);
  CommLinkRecord* to = comm_memory_attach(argv[1]);
  if (!from || !to) return 3;
  comm_store(from->comm_pid, qe_dll_getpid());
  comm_store(to->comm_pid, qe_dll_getpid());
  std::vector<char> slice(4096);
  const uint32_t start = qe_get_ticks();
  while (!(comm_load(from->flags) & kCommStopRequest)) {
    if (qe_get_ticks() - start > 20000) return 4;
    const long n = fifo_read_bounded(comm_fifo2(from), kCommFifo2Capacity, slice.data(), long(slice.size()));
    for (long put = 0; put < n;)
      put += fifo_write_bounded(comm_fifo1(to), kCommFifo1Capacity, slice.data() + put, n - put);
    if (n == 0) platform::sleep_ms(2);
  }
  return 0;
}

TEST(CommMemory, AnotherProcessFindsTheLayout) {
  ASSERT_EQ(InitAppl(), 1);
  ASSERT_NE(comm_memory_prepare(com1()), nullptr);
  const pid_t child = spawn_child("comm_checker", {"COM1"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  // A device path names the memory without its leading "/".
  char name[100];
  ASSERT_TRUE(comm_memory_name("/dev/ttyS0", name, sizeof name));
  EXPECT_STREQ(name, "QeComm.dev/ttyS0");
}

TEST(CommMemory, ReusedMemoryIsPreparedAfresh) {
  ASSERT_EQ(InitAppl(), 1);
  CommLinkRecord* r = comm_memory_prepare(com1());
  ASSERT_NE(r, nullptr);
  comm_store(r->state, kCommResetCrc);
  comm_store(r->bytes_sent, 1234);
  r->status_text[0] = u'X';
  ASSERT_EQ(fifo_write_bounded(comm_fifo1(r), kCommFifo1Capacity, "left over", 9), 9);
  comm_fifo2(r)->capacity = 77;  // a damaged header is laid out again

  CommSettings s = com1();
  s.dial = "";
  CommLinkRecord* again = comm_memory_prepare(s);
  ASSERT_EQ(again, r);
  EXPECT_EQ(comm_load(again->state), 0);
  EXPECT_EQ(comm_load(again->bytes_sent), 0);
  EXPECT_EQ(again->status_text[0], 0);
  EXPECT_EQ(again->dial[0], 0);
  EXPECT_EQ(fifo_used_bounded(comm_fifo1(again), kCommFifo1Capacity), 0);
  EXPECT_EQ(comm_fifo2(again)->capacity, kCommFifo2Capacity);
}

TEST(CommMemory, EndedQeCommReadsAsNotRunning) {
  ASSERT_EQ(InitAppl(), 1);
  CommLinkRecord* r = comm_memory_prepare(com1());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(comm_running_pid(r), -1);
  const pid_t child = spawn_child("ends_at_once");
  ASSERT_GT(child, 0);
  ASSERT_EQ(exit_code(wait_child(child)), 0);
  comm_store(r->comm_pid, int32_t(child));
  EXPECT_EQ(comm_running_pid(r), -1);
  EXPECT_EQ(comm_load(r->comm_pid), -1);
  comm_store(r->comm_pid, qe_dll_getpid());
  EXPECT_EQ(comm_running_pid(r), qe_dll_getpid());
}

// QeLinkC writes frames into fifo 2 of its memory; the relay carries them
// into fifo 1 of the station's memory, where QeLinkS reads them unchanged.
TEST(CommMemory, FramesCrossTheSerialFifosUnchanged) {
  ASSERT_EQ(InitAppl(), 1);
  link_keep_running(true);
  CommSettings a = com1(), b = com1();
  a.port = "LINKC1";
  b.port = "LINKS1";
  CommLinkRecord* objectserver = comm_memory_prepare(a);
  CommLinkRecord* station = comm_memory_prepare(b);
  ASSERT_TRUE(objectserver && station);
  const pid_t relay = spawn_child("comm_relay", {"LINKC1", "LINKS1"});
  ASSERT_GT(relay, 0);
  ASSERT_TRUE(wait_for([&] { return comm_load(station->comm_pid) == relay; }));

  linkc_setup(-1, objectserver);
  // Both ends signal only the QeComm they started: the relay is it here.
  linkc_note_comm(relay);
  links_serial().record = station;
  links_serial().comm_pid = relay;
  links_serial().comm_start = platform::process_start_time(relay);
  links_setup(-1, -1, station, 4000);
  linkc().task_word = 42;
  for (bool compress : {true, false}) {
    linkc().compress = compress;
    std::vector<uint8_t> record(3000, 0);
    for (size_t i = 0; i < record.size(); i += 5) record[i] = uint8_t(i);
    linkc_put_u32(33);
    linkc_put(record.data(), long(record.size()));
    linkc_send_frame();
    const std::string header(reinterpret_cast<char*>(linkc().send.data()), 6);
    const long n = std::stol(header);
    const std::vector<uint8_t> sent(linkc().send.begin() + 6, linkc().send.begin() + 6 + n);
    EXPECT_EQ(sent[1], compress ? 1 : 0);

    std::vector<uint8_t> got(static_cast<size_t>(n));
    ASSERT_EQ(links_receive_frame(got.data(), -1), n);
    EXPECT_EQ(got, sent);
  }
  // And as a record through the next-command loop.
  linkc_put_u32(34);
  linkc_put_u32(0xABCDEF);
  linkc_send_frame();
  int32_t task = 0;
  EXPECT_EQ(links_next_command(&task, 1), 34);
  EXPECT_EQ(task, 42);
  EXPECT_EQ(links_get_u32(), 0xABCDEFu);

  comm_store(objectserver->flags, kCommStopRequest);
  EXPECT_EQ(exit_code(wait_child(relay)), 0);
}

}  // namespace
}  // namespace qe::link
