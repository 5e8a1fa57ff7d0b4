// A real QeLinkS with its proxy tasks on a local Sarvint9; the test plays
// QeLinkC and, where it sends events, a program of the station.
#include "library/core/fifo.h"
#include "library/events/events.h"
#include "library/transport/api_area.h"
#include "tests/link/station/qelinks_peer.h"

namespace qe::link {
namespace {

constexpr uint32_t kAnsweredTasks = 0x80;
constexpr int32_t kClientPid = 4242;

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes text8(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}

// A frame of records for the object-server task `task`.
Bytes records(int32_t task, const std::vector<Bytes>& recs) {
  Bytes body = le32(uint32_t(task));
  for (const Bytes& r : recs) append(body, r);
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  Bytes f(head, head + 6);
  f.push_back(0);
  f.push_back(0);
  append(f, body);
  return f;
}

Bytes record(int32_t command, std::vector<Bytes> fields = {}) {
  Bytes r = le32(uint32_t(command));
  for (const Bytes& f : fields) append(r, f);
  return r;
}

Bytes registration(int32_t pid, const std::string& name = "client") {
  return record(173, {text8(name), le32(uint32_t(pid)), le32(0xFFFFFFFF)});
}

// Queues an event for task t as a station program's send would (the
// library's send refuses the long pids of proxies).
bool queue_event(int32_t t, int32_t code) {
  task_module* m = api_task_module(t);
  if (!m) return false;
  Qe_event e{};
  for (int32_t* w = &e.window_id; w <= &e.intern[3]; ++w) *w = -1;
  e.object = code;
  e.from = int32_t(getpid());
  unsigned char bytes[48];
  raw_event_store(encode_client_event(e), bytes);
  if (!fifo_write_whole(&m->events.fifo, qe_sizeof_event(), bytes, sizeof bytes)) return false;
  __atomic_add_fetch(&m->events.count, 1, __ATOMIC_ACQ_REL);
  return true;
}

struct Frame {
  int32_t task = 0, command = -1;
  Bytes rest;
};

// The next frame other than a keep-alive; command -1 when none came.
Frame next_frame(int s) {
  for (;;) {
    const Bytes head = take(s, 8);
    if (head.size() != 8) return {};
    const Bytes body = take(s, size_t(std::stol(std::string(head.begin(), head.begin() + 6)) - 2));
    if (body.size() < 8) return {};
    Frame f{int32_t(get32(&body[0])), int32_t(get32(&body[4])), Bytes(body.begin() + 8, body.end())};
    if (f.command != 219) return f;
  }
}

Bytes session_reply(uint32_t flags) {
  Bytes b{'o', 'k'};
  append(b, le32(7406));
  append(b, le32(flags));
  return b;
}

// A station in its session on the rig's server; the test's end of the link.
struct Station {
  Rig& rig;
  Port port;
  pid_t pid = -1;
  int s = -1;
  explicit Station(Rig& r, uint32_t flags = kAnsweredTasks, std::vector<std::string> extra = {}) : rig(r) {
    port.listen();
    std::vector<std::string> args{"-host=127.0.0.1", port_arg(port), "-debug"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = rig.start(args);
    s = port.take();
    read_request(s);
    give(s, session_reply(flags));
    EXPECT_TRUE(rig.await_text(pid, "connected")) << rig.output();
  }
  ~Station() { ::close(s); }
  int32_t own_index() {
    for (int32_t i = 1; i < rig.area().tasks(); ++i)
      if (rig.area().entry(i)->pid == pid) return i;
    return -1;
  }
  int32_t proxy_pid(int32_t client) { return client | own_index() << 24; }
  // Registers `client`; the proxy's index from the answer.
  int32_t add(int32_t client) {
    give(s, records(client, {registration(client)}));
    const Frame f = next_frame(s);
    EXPECT_EQ(f.command, 173);
    EXPECT_EQ(f.task, client);
    return f.rest.size() >= 4 ? int32_t(get32(f.rest.data())) : -1;
  }
};

TEST(QeLinkSProxy, RegistrationReuseAndDeparture) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  const int32_t t = st.add(kClientPid);
  ASSERT_GT(t, 0);
  const task_entry* e = rig.area().entry(t);
  EXPECT_EQ(e->pid, st.proxy_pid(kClientPid));
  EXPECT_EQ(e->link_owner, st.pid);
  EXPECT_EQ(e->parent, -1);
  EXPECT_EQ(links_connection_name(*e), "127.0.0.1");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e->name)), u"client");

  EXPECT_EQ(st.add(kClientPid), t) << "a second registration reuses the entry";

  // Answered in the dispatcher: the proxy is a task of the station's server.
  give(st.s, records(kClientPid, {record(220, {le32(uint32_t(st.proxy_pid(kClientPid)))})}));
  Frame f = next_frame(st.s);
  EXPECT_EQ(f.command, 220);
  ASSERT_GE(f.rest.size(), 4u);
  EXPECT_NE(int32_t(get32(f.rest.data())), 0);

  // A task event reaches only proxies of this station.
  give(st.s, records(kClientPid, {record(222, {le32(uint32_t(getpid())), le32(3)})}));
  f = next_frame(st.s);
  EXPECT_EQ(f.command, 222);
  ASSERT_GE(f.rest.size(), 4u);
  EXPECT_EQ(int32_t(get32(f.rest.data())), -1);

  give(st.s, records(kClientPid, {record(174, {le32(uint32_t(t))})}));
  f = next_frame(st.s);
  EXPECT_EQ(f.command, 174);
  EXPECT_EQ(f.task, kClientPid);
  EXPECT_EQ(e->pid, -1);
  EXPECT_EQ(e->parent, -1);
  EXPECT_NE(rig.entry_of(st.pid), nullptr);

  give(st.s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  EXPECT_NE(rig.output().find("software shutdown (0x70101)"), std::string::npos) << rig.output();
}

TEST(QeLinkSProxy, TwoClientsEachSelectTheirProxy) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  const int32_t a = st.add(kClientPid), b = st.add(kClientPid + 1);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  // 219 keeps no answer; 4 answers 1 for whichever proxy sent it.
  give(st.s, records(kClientPid + 1, {record(219), record(4)}));
  Frame f = next_frame(st.s);
  EXPECT_EQ(f.command, 4);
  EXPECT_EQ(f.task, kClientPid + 1);
  give(st.s, records(kClientPid, {record(4)}));
  f = next_frame(st.s);
  EXPECT_EQ(f.task, kClientPid);
  EXPECT_NE(rig.output().find("client(" + std::to_string(b) + ")"), std::string::npos) << rig.output();
  give(st.s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
}

// Records read exactly their fields: the record after them is read from the
// right place. A text field whose next word is -1 or 0 is no text.
TEST(QeLinkSProxy, RecordsKeepTheirBoundaries) {
  struct Case {
    const char* what;
    Bytes rec;
  } cases[] = {
      {"text -1", record(141, {Bytes{1, 0}, Bytes{2, 0}, le32(0xFFFFFFFF)})},
      {"text 0", record(141, {Bytes{1, 0}, Bytes{2, 0}, le32(0)})},
      {"text given", record(144, {Bytes{1, 0}, Bytes{2, 0}, Bytes{3, 0}, Bytes{4, 0}, Bytes{'a', 0, 'b', 0, 0, 0}})},
  };
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    give(st.s, records(1, {c.rec, record(4)}));
    ASSERT_EQ(next_frame(st.s).command, 4) << rig.output();
  }
  give(st.s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
}

// A sender that is a program of the station, not a proxy, runs as QeLinkS
// itself: its 174 is answered and leaves the station registered.
TEST(QeLinkSProxy, DepartureOfANonProxyKeepsTheStation) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  const int32_t local = int32_t(getpid());
  give(st.s, records(local, {record(4)}));
  EXPECT_EQ(next_frame(st.s).command, 4);
  give(st.s, records(local, {record(174, {le32(0)})}));
  EXPECT_EQ(next_frame(st.s).command, 174);
  EXPECT_NE(rig.entry_of(st.pid), nullptr);
  give(st.s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
}

TEST(QeLinkSProxy, RecordsThatEndTheStation) {
  struct Case {
    const char* what;
    Bytes send;
    std::string shows;
  } cases[] = {
      {"pid 0", records(1, {registration(0)}), "no valid process id"},
      {"pid past 24 bits", records(1, {registration(0x01000000)}), "no valid process id"},
      {"211 with fields", records(1, {record(211, {le32(1), le32(2)})}), "unknown command '211'"},
      {"203 with fields", records(1, {record(203, {le32(7)})}), "unknown command '203'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_TRUE(rig.ready());
    Station st(rig);
    const size_t tasks_before = [&] {
      size_t n = 0;
      for (int32_t i = 0; i < rig.area().tasks(); ++i) n += rig.area().entry(i)->pid != -1;
      return n;
    }();
    give(st.s, c.send);
    EXPECT_EQ(rig.finish(), 1);
    EXPECT_NE(rig.output().find(c.shows), std::string::npos) << rig.output();
    EXPECT_NE(rig.output().find("software shutdown (0x"), std::string::npos);
    size_t after = 0;
    for (int32_t i = 0; i < rig.area().tasks(); ++i) after += rig.area().entry(i)->pid != -1;
    EXPECT_LT(after, tasks_before) << "no proxy left behind, the station gone";
  }
}

TEST(QeLinkSProxy, UnknownCommandWithoutFieldsIsPassedOver) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  // Answered like any other: QeLinkC waits for it.
  give(st.s, records(1, {record(211)}));
  EXPECT_EQ(next_frame(st.s).command, 211);
  give(st.s, records(1, {record(4)}));
  EXPECT_EQ(next_frame(st.s).command, 4);
  give(st.s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
}

// A kill that finds more input pending first tells QeLinkC with 20 bytes of 2.
TEST(QeLinkSProxy, KillWithInputPending) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  Bytes both = frame(217);
  append(both, records(1, {record(4)}));
  give(st.s, both);
  EXPECT_EQ(take(st.s, 20), Bytes(20, 2));
  EXPECT_EQ(take(st.s, 16), Bytes(kKillMarker, kKillMarker + 16));
  EXPECT_EQ(rig.finish(), 0);
}

// A station program's event for the proxy goes to QeLinkC as frame 63;
// KILL_TASK for it ends the station.
TEST(QeLinkSProxy, EventsOfTheProxy) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Station st(rig);
  const int32_t t = st.add(kClientPid);
  ASSERT_GT(t, 0);
  setenv("QEDISPLAY", rig.display().c_str(), 1);
  ASSERT_GT(test::connect_as("sender"), 0);
  ASSERT_TRUE(queue_event(t, 5));
  const Frame f = next_frame(st.s);
  EXPECT_EQ(f.command, 63);
  EXPECT_EQ(f.task, kClientPid);
  ASSERT_GE(f.rest.size(), 8u);
  EXPECT_EQ(get32(f.rest.data()), 1u);
  EXPECT_EQ(int32_t(get32(f.rest.data() + 4)), 5);

  ASSERT_TRUE(queue_event(t, KILL_TASK));
  EXPECT_EQ(take(st.s, 16), Bytes(kKillMarker, kKillMarker + 16));
  EXPECT_EQ(rig.finish(), 0);
  EXPECT_NE(rig.output().find("software shutdown (0x1000d9)"), std::string::npos) << rig.output();
  qe_deinit_appl();
}

}  // namespace
}  // namespace qe::link
