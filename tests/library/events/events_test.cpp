// Reading events: the decoding of raw records, the local queue, callbacks,
// class purges, events sent between clients (with a second process), and the
// message slots, over an area laid out in this process.
#include "library/events/events.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/transport/messages.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/transport/transport.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe;

raw_event raw(std::initializer_list<int32_t> words) {
  raw_event r{};
  std::fill(r.w, r.w + 12, 0);
  int i = 0;
  for (int32_t v : words) r.w[i++] = v;
  return r;
}

constexpr int32_t kNone = -1;

struct DecodeCase {
  const char* what;
  raw_event in;
  int32_t code, tree, rsc, object;
};

TEST(EventDecode, Table) {
  const DecodeCase cases[] = {
      {"tree 3 code -2 resource 2", raw({0x0003fffe, 0x02000000, -1, -1}), -2, 3, 2, -2},
      {"resource 255: the whole word with bit 31", raw({0x70001234, static_cast<int32_t>(0xff000000), -1, -1}),
       static_cast<int32_t>(0xf0001234), kNone, kNone, static_cast<int32_t>(0xf0001234)},
      {"resource 255, bit 31 and 0xf000: sign-extended", raw({static_cast<int32_t>(0x8000ffe4), -1, -1, -1}), -28,
       kNone, kNone, -28},
      {"an object number keeps its tree", raw({0x00050007, 0x01000000, -1, -1}), 7, 5, 1, 7},
      {"-95 takes its object from dest_name", raw({0x0000ffa1, 0, 42, 3, 4, 5}), -95, 0, 0, 42},
      {"-45 and -79 take the button", raw({0x0000ffd3, 0, -1, -1, 0, 0, 1234}), -45, kNone, kNone, 1234},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Qe_event e;
    EXPECT_EQ(decode_raw_event(c.in, &e), c.code);
    EXPECT_EQ(e.tree, c.tree);
    EXPECT_EQ(e.rsc, c.rsc);
    EXPECT_EQ(e.object, c.object);
  }
}

TEST(EventDecode, ShortFormHalvesAndFlags) {
  raw_event r = raw({0x00010009, 0x00000001, 7, -1, event_pair(2, 3), event_pair(-5, 6), 0x8000fe, 0x1234,
                     event_pair(11, -12), event_pair(13, 14),
                     static_cast<int32_t>(20u | 1u << 15 | 30u << 16 | 1u << 29)});
  Qe_event e;
  ASSERT_EQ(decode_raw_event(r, &e), 9);
  EXPECT_EQ(e.window_id, 0x1234);
  EXPECT_EQ(e.doubleclick, 1);
  EXPECT_EQ(e.dest_name, 7);
  EXPECT_EQ(e.dest_rsc, 2);
  EXPECT_EQ(e.dest_tree, 3);
  EXPECT_EQ(e.cursor_x1, -5);
  EXPECT_EQ(e.cursor_y1, 6);
  EXPECT_EQ(e.dest_pos, 11);
  EXPECT_EQ(e.source_pos, -12);
  EXPECT_EQ(e.cursor_x2, 13);
  EXPECT_EQ(e.cursor_y2, 14);
  EXPECT_EQ(e.button, 0x8000fe);
  EXPECT_EQ(e.from, -1);
  EXPECT_EQ(e.mouse_x, -30);
  EXPECT_EQ(e.mouse_y, 20);
  EXPECT_EQ(e.flags, 0x8000u | 0x20000u);
}

TEST(EventDecode, ClientEventsRoundTrip) {
  // qe_send_event's record: -57 with value 42 from process 4321.
  Qe_event sent;
  std::memset(&sent, 0, sizeof sent);
  sent.object = QE_TASK_MESSAGE;
  sent.button = 42;
  sent.from = 4321;
  sent.rsc = sent.tree = sent.dest_id = sent.dest_rsc = sent.dest_tree = sent.dest_name = sent.source_pos = -1;
  Qe_event got;
  ASSERT_EQ(decode_raw_event(encode_client_event(sent), &got), QE_TASK_MESSAGE);
  EXPECT_EQ(got.object, 42);
  EXPECT_EQ(got.from, 4321);
  EXPECT_EQ(got.window_id, -1);
  EXPECT_EQ(got.tree, -1);
  // Only a second cursor pair: the long form keeps whole coordinates.
  Qe_event moved;
  std::memset(&moved, 0xff, sizeof moved);
  moved.object = 3;
  moved.tree = 2;
  moved.rsc = 1;
  moved.doubleclick = 0;
  moved.cursor_x1 = 70000, moved.cursor_y1 = 5, moved.cursor_x2 = 80000, moved.cursor_y2 = 6;
  raw_event r = encode_client_event(moved);
  EXPECT_EQ(r.w[2], QE_RAW_CLIENT_LONG);
  ASSERT_EQ(decode_raw_event(r, &got), 3);
  EXPECT_EQ(got.cursor_x1, 70000);
  EXPECT_EQ(got.cursor_x2, 80000);
  EXPECT_EQ(got.tree, 2);
}

// An area of 8 tasks in this process; this process is task 1, entry 0 names
// a live process as the server.
class Area : public ::testing::Test {
 protected:
  static constexpr int32_t T = 8, D = 1000, E = 100 * 48;

  void SetUp() override {
    platform::port_open();
    InitAppl();
    long total = qe_calculate_api_communication_offsets(&o_, T, 0, E, D);
    base_ = static_cast<char*>(qe_create_shared_memory("qeapi", total, 0));
    ASSERT_NE(base_, nullptr);
    auto* h = reinterpret_cast<api_area*>(base_);
    h->base = QE_PSEUDO_BASE;
    h->max_tasks = T;
    h->data_size = D;
    h->event_size = E;
    auto* sem = reinterpret_cast<int32_t*>(base_ + QE_SERVER_SEMAPHORE_OFFSET);
    sem[0] = 1;
    sem[1] = getpid();
    ASSERT_TRUE(api_attach(base_, static_cast<size_t>(total)));
    for (int32_t i = 0; i < T; ++i) {
      task_entry& e = table()[i];
      std::memset(&e, 0, sizeof e);
      e.pid = -1;
      e.link_owner = -1;
      task_module* m = api_task_module(i);
      e.module = api_map().to_pseudo(m);
      m->header.task = i;
      m->header.events = api_map().to_pseudo(&m->events);
      m->header.args = api_map().to_pseudo(reinterpret_cast<char*>(m) + sizeof(task_module) + E);
      m->events.entry_size = 48;
      m->events.capacity = E / 48;
      qe_fifo_init(&m->events.fifo, E);
    }
    table()[0].pid = getppid();  // a live process stands for the server
    table()[1].pid = getpid();
    h->task_count = 2;
    static Qe_event current;
    api_set_event_ptr(&current);
    ASSERT_TRUE(connect_requests(1));
    clear_local_events();
  }
  void TearDown() override {
    clear_local_events();
    disconnect_requests();
    api_detach();
    qe_free_shared_memory("qeapi");
  }
  task_entry* table() { return reinterpret_cast<task_entry*>(base_ + o_.offset[QE_OFS_TASK_TABLE]); }
  void queue(const raw_event& r, int32_t task = 1) {
    unsigned char bytes[48];
    raw_event_store(r, bytes);
    ASSERT_EQ(qe_fifo_write(&api_task_module(task)->events.fifo, bytes, 48), 48);
  }
  // An event of `code` (an object number or a special code) for tree 1, resource 0.
  void queue_code(int32_t code, int32_t button = 0) {
    queue(raw({static_cast<int32_t>(0x00010000u | (static_cast<uint32_t>(code) & 0xffff)), 0, -1, -1, 0, 0,
               button, 77}));
  }

  char* base_ = nullptr;
  api_comm_offsets o_{};
};

struct Called {
  int calls = 0;
  int32_t object = 0;
  intptr_t user = 0;
  std::string data;
};
Called g_called;

int consume(Qe_event* e, intptr_t user, void* data, int32_t length) {
  ++g_called.calls;
  g_called.object = e->object;
  g_called.user = user;
  g_called.data.assign(static_cast<const char*>(data), static_cast<size_t>(length));
  return 0;
}

int keep(Qe_event*, intptr_t, void*, int32_t) {
  ++g_called.calls;
  return 5;
}

TEST_F(Area, ACallbackReturningZeroConsumesItsEvent) {
  g_called = Called{};
  ASSERT_GE(qe_define_callback(1, 0, 1, 4, consume, 99, "abc", 3), 0);
  queue_code(4);
  queue_code(6);
  EXPECT_EQ(qe_event(), 6);  // the first was consumed, the wait went on
  EXPECT_EQ(g_called.calls, 1);
  EXPECT_EQ(g_called.object, 4);
  EXPECT_EQ(g_called.user, 99);
  EXPECT_EQ(g_called.data, "abc");
  EXPECT_EQ(qe_check_event(), -1);
  EXPECT_EQ(qe_define_callback(0, 0, 1, 4, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(qe_define_callback(0, 0, 1, 4, nullptr, 0, nullptr, 0), -1);
}

TEST_F(Area, WildcardsAndAnyCodeFindTheirCallback) {
  g_called = Called{};
  qe_define_callback(1, 255, 255, 8, keep, 0, nullptr, 0);  // any resource, any tree
  qe_define_callback(1, 0, 1, 0xffff, consume, 0, nullptr, 0);  // any code of tree 1
  queue_code(8);
  queue_code(9);
  queue_code(QE_BUTTON1_PRESS);  // button events never take an any-code callback
  EXPECT_EQ(qe_check_event(), 5);  // the wildcard callback's result
  EXPECT_EQ(qe_check_event(), QE_BUTTON1_PRESS);  // 9 was consumed by the any-code callback
  EXPECT_EQ(g_called.calls, 2);
}

TEST_F(Area, ClassPurgeKeepsWhatItKeeps) {
  queue_code(7);
  queue_code(-79, 7);          // object 7 too, but -79 stays
  queue_code(8);
  ASSERT_EQ(qe_send_event(getpid(), 7), 3);  // from another task: never in a class
  EXPECT_EQ(qe_add_events_to_queue(-1, -1, 7, DESTROY_TIMER_EVENTS), QE_TASK_MESSAGE);
  std::vector<int> codes;
  for (int c; (c = qe_read_event(nullptr)) != -1;) codes.push_back(c);
  EXPECT_EQ(codes, (std::vector<int>{-79, 8, QE_TASK_MESSAGE}));
}

// The damage lasts for the process: the case runs in a fork of the fixture.
TEST_F(Area, ADamagedHeapIsReportedAndItsEventsStayQueued) {
  queue_code(7);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* a = static_cast<int16_t*>(qe_alloc(16));
    a[-1] = -2;  // an overrun shrinks the block: the blocks no longer chain
    const bool found = qe_free(a) == -1;  // which the heap finds here
    const int drained = qe_add_events_to_queue(0, 0, 0, 0);
    const bool still_queued = api_task_module(1)->events.fifo.used == 48;
    _exit(found && drained == -1 && still_queued ? 0 : 1);
  }
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(child)), 0);
  EXPECT_EQ(api_task_module(1)->events.fifo.used, 48);
}

TEST_F(Area, AtMostEightSentEventsWait) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(qe_send_task_event(getpid(), i), i);
  EXPECT_EQ(qe_send_task_event(getpid(), 8), -1);
  EXPECT_EQ(api_task_module(1)->events.count, 8);
  EXPECT_EQ(qe_send_task_event(123456789 & 0xffffff, 1), -1);  // no such task
}

TEST_F(Area, CommittedTextBecomesOneEventPerCharacter) {
  set_event_text_fetch([](int32_t object, qe_wchar* buffer, int32_t) {
    EXPECT_EQ(object, 0);
    std::u16string t = u"ok";
    std::copy(t.begin(), t.end(), buffer);
    return 2;
  });
  queue(raw({0x0001ffe6, 0, 12, -1, 0, event_pair(10, 20), QE_TEXT_INPUT, 0, event_pair(0, 5), 0}));
  EXPECT_EQ(qe_check_event(), QE_KEY);
  Qe_event e;
  qe_get_event_info(&e);
  EXPECT_EQ(e.button, u'o');
  EXPECT_EQ(e.object, 12);
  EXPECT_EQ(e.source_pos, 5);
  EXPECT_EQ(qe_check_event(), QE_KEY);
  qe_get_event_info(&e);
  EXPECT_EQ(e.button, u'k');
  EXPECT_EQ(e.cursor_x1, 11);
  EXPECT_EQ(e.source_pos, 6);
  EXPECT_EQ(qe_check_event(), -1);
  set_event_text_fetch(nullptr);
}

TEST_F(Area, TestEventLooksWithoutTaking) {
  EXPECT_EQ(qe_test_event(-1), 0);
  queue_code(4);
  EXPECT_EQ(qe_test_event(-1), 1);
  EXPECT_EQ(qe_test_event(4), 1);
  EXPECT_EQ(qe_test_event(5), 0);
  EXPECT_EQ(qe_test_event(-86), 0);
  EXPECT_EQ(qe_check_event(), 4);
}

// The event dump's lines in the protocol begin with the text-control sequence
// of (255, -1, 7, 255): the marker, then '/', '7', '/' (values plus '0' kept to
// a byte), here in the 16-bit form of the protocol.
TEST_F(Area, EventDumpLinesLeadWithTheTextControlSequence) {
  auto* entries = reinterpret_cast<uint8_t*>(table());
  ASSERT_EQ(qe::trace_activate_protocol(entries), 1);
  void* area = modlink("QeTaskMgr", 0, nullptr);
  ASSERT_NE(area, QE_MODULE_FAILED);
  qe::trace_connect(entries, T, 1);
  qe_enable_proto(1);
  queue_code(4);
  EXPECT_EQ(qe_check_event(), 4);
  qe::trace_disconnect();

  const auto* a = static_cast<const uint8_t*>(area);
  std::vector<std::u16string> dump;
  for (uint32_t at = 0; at < qe::trace::get32(a + qe::trace::kUsed);) {
    const uint8_t* r = a + qe::trace::kData + at;
    std::u16string line;
    for (int i = 0; i + 1 < r[7]; i += 2) line.push_back(static_cast<char16_t>(r[12 + i] | r[13 + i] << 8));
    if (r[4] == qe::kTraceLine && line.find(u"   window_id = 0x") != std::u16string::npos) dump.push_back(line);
    at += 12 + ((r[7] + 3u) & ~3u);
  }
  ASSERT_EQ(dump.size(), 1u);
  EXPECT_EQ(dump[0].substr(0, 4), std::u16string(u"\xffff/7/"));
  munload("QeTaskMgr");
}

TEST_F(Area, CatchLevels) {
  EXPECT_EQ(qe_catch_events(1), 1);
  EXPECT_EQ(qe_catch_events(1001), 1);
  EXPECT_EQ(qe_catch_events(1000), 1);
  EXPECT_EQ(qe_catch_events(1002), 0);
  EXPECT_EQ(qe_catch_events(7), 1);
  EXPECT_EQ(qe_catch_events(0), 0);
}

// Attaches to the parent's area and sends event -57 with 42 after 200 ms.
QE_CHILD(sender) {
  char* base = static_cast<char*>(qe_shared_memory_open("qeapi"));
  if (!base) return 2;
  auto* h = reinterpret_cast<api_area*>(base);
  api_comm_offsets o;
  long total = qe_calculate_api_communication_offsets(&o, h->max_tasks, h->records, h->event_size, h->data_size);
  if (!api_attach(base, static_cast<size_t>(total))) return 2;
  platform::sleep_ms(200);
  return qe_send_event(static_cast<int32_t>(std::atoi(argv[0])), 42) == 0 ? 0 : 3;
}

TEST_F(Area, ABlockedReaderWakesOnAnotherProcessesEvent) {
  pid_t child = qe::test::spawn_child("sender", {std::to_string(getpid())});
  ASSERT_GT(child, 0);
  EXPECT_EQ(qe_event(), QE_TASK_MESSAGE);
  auto woke = std::chrono::steady_clock::now();
  Qe_event e;
  qe_get_event_info(&e);
  EXPECT_EQ(e.object, 42);
  EXPECT_EQ(e.from, child);
  EXPECT_EQ(e.window_id, -1);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(child)), 0);
  // The sender ended right after its signal: the read came within a few milliseconds of it.
  EXPECT_LT(std::chrono::steady_clock::now() - woke, std::chrono::milliseconds(500));
}

// ---- message slots ----

TEST_F(Area, MessageSlotsAreTakenFromTheTop) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 7; ++i) ids.push_back(qe_alloc_message());
  std::vector<int32_t> want;
  for (int32_t i = 7; i >= 2; --i) want.push_back(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(i)));
  want.push_back(-1);
  EXPECT_EQ(ids, want);
  EXPECT_EQ(reinterpret_cast<api_area*>(base_)->task_count, 8);
  EXPECT_EQ(qe_free_message(ids[0]), 1);
  EXPECT_EQ(reinterpret_cast<api_area*>(base_)->task_count, 7);  // the count follows the slots
  EXPECT_EQ(qe_alloc_message(), ids[0]);  // a freed slot is taken again
}

TEST_F(Area, MessageWritesAreCutAndIdsChecked) {
  int32_t id = qe_alloc_message();
  ASSERT_NE(id, -1);
  std::vector<char> data(100, 'x');
  EXPECT_EQ(qe_write_message(id, data.data(), D - 60, 100), 20);
  EXPECT_EQ(qe_write_message(id, data.data(), D - 40, 1), -1);
  EXPECT_EQ(qe_write_message(id, data.data(), -1, 10), -1);
  EXPECT_EQ(qe_write_message(id, "hello", 3, 5), 5);
  char buffer[8] = {};
  int32_t writer = 0;
  EXPECT_EQ(qe_read_message(id, buffer, 3, 5, &writer), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(writer, getpid() & 0xffffff);
  EXPECT_EQ(qe_read_message(-2999, buffer, 0, 4, nullptr), -1);
  EXPECT_EQ(qe_read_message(static_cast<int32_t>(0x80000001u), buffer, 0, 4, nullptr), -1);  // a task, not a slot
  EXPECT_EQ(qe_free_message(id), 1);
  EXPECT_EQ(qe_free_message(id), -1);
  EXPECT_EQ(qe_read_message(id, buffer, 0, 4, nullptr), -1);
}

}  // namespace
