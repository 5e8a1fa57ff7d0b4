// The transport against a peer that serves the raw protocol in its own
// process: it lays out "qeapi", registers the client and logs every
// transmission it receives (real processes, real shared memory).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/transport/api_area.h"
#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/transport/transport.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::spawn_child;
using qe::test::wait_child;

// Peer modes.
constexpr int kServe = 0;
constexpr int kDieOnRequest = 1;

struct Peer {
  char* base = nullptr;
  api_comm_offsets o{};
  int32_t T = 0, D = 0, E = 0;
  std::ofstream log;

  task_entry* table() { return reinterpret_cast<task_entry*>(base + o.offset[QE_OFS_TASK_TABLE]); }
  task_module* module(int i) {
    return reinterpret_cast<task_module*>(base + o.offset[QE_OFS_TASK_MODULES] + int64_t{i} * o.offset[0]);
  }
  uint8_t* busy() { return reinterpret_cast<uint8_t*>(base + o.offset[QE_OFS_BUSY_BYTES]); }
  void* fifo(int which) { return base + o.offset[which]; }
  int32_t pseudo(const void* p) { return QE_PSEUDO_BASE + static_cast<int32_t>(static_cast<const char*>(p) - base); }
  char* at(int32_t pseudo_address) { return base + (pseudo_address - QE_PSEUDO_BASE); }

  void set_name(task_entry& e, const char* name) {
    std::memset(e.name, 0, sizeof e.name);
    for (int i = 0; name[i] && i < 127; ++i) e.name[i] = static_cast<unsigned char>(name[i]);
  }

  void lay_out(int32_t t, int32_t d, int32_t e, int prefill) {
    T = t, D = d, E = e;
    long total = qe_calculate_api_communication_offsets(&o, T, 0, E, D);
    base = static_cast<char*>(qe_create_shared_memory("qeapi", total, 0));
    auto* h = reinterpret_cast<api_area*>(base);
    h->base = QE_PSEUDO_BASE;
    h->data_size = D;
    h->event_size = E;
    for (int i = 0; i < T; ++i) {
      task_entry& te = table()[i];
      std::memset(&te, 0, sizeof te);
      te.pid = -1;
      te.link_owner = -1;
      te.module = pseudo(module(i));
      task_module* m = module(i);
      m->header.task = -1;
      m->header.pid = -1;
      m->header.events = pseudo(&m->events);
      m->header.args = pseudo(reinterpret_cast<char*>(m) + sizeof(task_module) + E);
    }
    set_name(table()[0], "Sarvint9");
    table()[0].pid = getpid();
    table()[0].registration_tick = 1;
    table()[0].version = QE_VERSION;
    for (int i = 1; i <= prefill; ++i) {
      set_name(table()[i], "busy");
      table()[i].pid = getpid();
      table()[i].registration_tick = 1;
    }
    qe_fifo_init(fifo(QE_OFS_REQUEST_FIFO), 4 * T);
    qe_fifo_init(fifo(QE_OFS_NEW_TASK_FIFO), 80 * T);
    h->max_tasks = T;
    *reinterpret_cast<int32_t*>(base + o.offset[QE_OFS_READY]) = 1;
  }

  void accept_registration() {
    registration_record r;
    if (qe_fifo_read(fifo(QE_OFS_NEW_TASK_FIFO), &r, sizeof r) != sizeof r) return;
    for (int i = 1; i < T; ++i) {
      task_entry& e = table()[i];
      if (e.pid != -1) continue;
      r.name[63] = 0;
      set_name(e, r.name);
      e.registration_tick = static_cast<int32_t>(qe::platform::ticks_ms()) | 1;
      module(i)->header.task = i;
      module(i)->header.pid = r.pid;
      e.link_owner = -1;
      e.pid = r.pid;
      break;
    }
    qe::platform::Message m;
    m.message = QE_MSG_SIGNAL;
    m.wparam = getpid();
    m.lparam = QE_SIG_WAKE;
    qe::platform::post_message(r.answer_pid, m);
  }

  void post(int32_t pid, uint32_t message) {
    qe::platform::Message m;
    m.message = message;
    qe::platform::post_message(pid, m);
  }

  // Waits for message `number`, dropping others.
  void wait_for(uint32_t number) {
    for (;;) {
      qe::platform::Message m;
      if (qe::platform::wait_message(&m, 5000) != qe::platform::Wait::Message) std::_Exit(5);
      if (m.message == number) return;
    }
  }

  int32_t size_of(request_header* h, char* args) {
    qe::RequestTexts texts;
    return qe::request_size(static_cast<uint32_t>(h->command), static_cast<uint32_t>(h->count),
                            std::span<const int32_t>(reinterpret_cast<int32_t*>(args), 48), D, texts);
  }

  void receive_chunks(int i, request_header* first, char* args) {
    auto* cc = reinterpret_cast<int32_t*>(args) + 40;
    int32_t pid = table()[i].pid;
    for (;;) {
      int32_t items = cc[2], more = cc[1];
      auto* text = reinterpret_cast<const char16_t*>(args + 176);
      log << "chunk " << items << " " << more << " " << std::u16string(text).size() << "\n";
      cc[2] = -1;
      __atomic_store_n(&busy()[i], 3, __ATOMIC_RELEASE);
      __atomic_store_n(&first->status, 6, __ATOMIC_RELEASE);
      if (!more) return;
      post(pid, QE_MSG_ANSWER + static_cast<uint32_t>(i));
      wait_for(QE_MSG_ANSWER + static_cast<uint32_t>(i));
      while (__atomic_load_n(&first->status, __ATOMIC_ACQUIRE) != 2) std::this_thread::yield();
    }
  }

  // One transmission of task i; false after the task's deinit.
  bool serve(int i, int mode) {
    task_module* m = module(i);
    request_header* first = &m->header;
    busy()[i] = 2;
    int32_t n = first->batch;
    first->batch = 0;
    log << "send " << n << "\n";
    request_header* h = first;
    char* args = at(first->args);
    for (int k = 0; k < n; ++k) {
      int32_t cmd = h->command & 0xff, cnt = h->count;
      if (cmd == 174) {
        log << "deinit\n";
        log.flush();
        table()[i].pid = -1;
        table()[i].name[0] = 0;
        table()[i].registration_tick = 0;
        busy()[i] = 0;
        return false;
      }
      if (mode == kDieOnRequest) std::_Exit(3);
      log << "cmd " << cmd << " " << cnt << " hdr " << pseudo(h) << " args " << h->args;
      auto* s = reinterpret_cast<int32_t*>(args);
      for (int j = 0; j < std::min(cnt, 6); ++j) log << " " << s[j];
      if (cmd == 52 && s[2]) log << " text " << std::u16string(reinterpret_cast<char16_t*>(at(s[2]))).size();
      log << "\n";
      if (cmd == 99) receive_chunks(i, first, args);
      int32_t size = size_of(h, args);
      if (k == n - 1) {
        h->count = 1000 * cmd + cnt;
      } else {
        h = reinterpret_cast<request_header*>(args + size);
        args = reinterpret_cast<char*>(h + 1);
      }
    }
    log.flush();
    first->status = 2;
    __atomic_store_n(&busy()[i], 0, __ATOMIC_RELEASE);
    post(table()[i].pid, QE_MSG_ANSWER + static_cast<uint32_t>(i));
    return true;
  }
};

// args: T D E prefill mode log ready
QE_CHILD(raw_server) {
  InitAppl();
  Peer p;
  p.log.open(argv[5]);
  p.lay_out(std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
  int mode = std::atoi(argv[4]);
  std::ofstream(argv[6]) << "ready";
  uint32_t start = qe::platform::ticks_ms();
  while (qe::platform::ticks_ms() - start < 30000) {
    qe::platform::Message m;
    qe::platform::wait_message(&m, 5);
    if (qe_fifo_info(p.fifo(QE_OFS_NEW_TASK_FIFO)) >= 80) p.accept_registration();
    int32_t index;
    while (qe_fifo_read(p.fifo(QE_OFS_REQUEST_FIFO), &index, 4) == 4) {
      if (index < 1 || index >= p.T) continue;
      if (!p.serve(index, mode)) return 0;
    }
  }
  return 4;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class Exchange : public ::testing::Test {
 protected:
  qe::test::TempDir dir;
  pid_t peer = -1;
  std::string log_path = dir.file("log");

  void start_peer(int T, int D, int E, int prefill = 0, int mode = kServe) {
    std::string ready = dir.file("ready");
    peer = spawn_child("raw_server", {std::to_string(T), std::to_string(D), std::to_string(E),
                                      std::to_string(prefill), std::to_string(mode), log_path, ready});
    ASSERT_GT(peer, 0);
    ASSERT_TRUE(wait_for_file(ready));
  }
  int connect(std::vector<std::string> words) {
    static std::vector<std::string> keep;
    keep = std::move(words);
    static std::vector<char*> argv;
    argv.clear();
    for (auto& w : keep) argv.push_back(w.data());
    argv.push_back(nullptr);
    return qe_init_appl(static_cast<int>(keep.size()), argv.data());
  }
  void TearDown() override {
    if (qe_get_task_table_id() > 0) qe_deinit_appl();
    if (peer > 0) {
      EXPECT_EQ(qe::test::exit_code(wait_child(peer, 5000)), 0);
    }
  }
  std::vector<std::string> sends() {
    std::vector<std::string> out;
    for (auto& l : read_lines(log_path))
      if (l.rfind("send", 0) == 0) out.push_back(l);
    return out;
  }
};

// Fields of a "cmd" log line.
struct Logged {
  int cmd = 0, count = 0, header = 0, args = 0;
  std::vector<int> slots;
};
std::vector<Logged> commands(const std::vector<std::string>& lines) {
  std::vector<Logged> out;
  for (auto& l : lines) {
    if (l.rfind("cmd ", 0) != 0) continue;
    std::istringstream in(l.substr(4));
    Logged c;
    std::string word;
    in >> c.cmd >> c.count >> word >> c.header >> word >> c.args;
    for (int v; in >> v;) c.slots.push_back(v);
    out.push_back(c);
  }
  return out;
}

TEST_F(Exchange, ThreeQueuedAndOneAnsweredTravelInOneSend) {
  start_peer(8, 1000, 240);
  ASSERT_EQ(connect({"batcher"}), 1);
  EXPECT_EQ(qe_get_server_version(), QE_VERSION);
  EXPECT_EQ(_qe_set_fkt(10, 2, intptr_t{1}, intptr_t{2}), 0);
  EXPECT_EQ(_qe_set_fkt(19, 3, intptr_t{3}, intptr_t{4}, intptr_t{5}), 0);
  EXPECT_EQ(_qe_set_fkt(28, 2, intptr_t{6}, intptr_t{7}), 0);
  EXPECT_EQ(_qe_get_queue_cnt(), (12 + 32) + (16 + 32) + (12 + 32));
  EXPECT_TRUE(sends().empty());
  EXPECT_EQ(_qe_set_fkt(23, 3, intptr_t{8}, intptr_t{9}, intptr_t{-1}), 23003);
  EXPECT_EQ(sends(), std::vector<std::string>{"send 4"});
  auto cmds = commands(read_lines(log_path));
  ASSERT_EQ(cmds.size(), 4u);
  // Each header follows the previous request's arguments; the arguments follow their header.
  const int first_args = cmds[0].args;
  EXPECT_EQ(cmds[1].header, first_args + 12);
  EXPECT_EQ(cmds[2].header, cmds[1].args + 16);
  EXPECT_EQ(cmds[3].header, cmds[2].args + 12);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(cmds[static_cast<size_t>(k)].args, cmds[static_cast<size_t>(k)].header + 32);
  EXPECT_EQ(cmds[1].slots, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(cmds[3].slots, (std::vector<int>{8, 9, -1}));
  EXPECT_EQ(_qe_get_queue_cnt(), 0);
}

TEST_F(Exchange, DebugSendsEachQueuedCommandAlone) {
  start_peer(8, 1000, 240);
  ASSERT_EQ(connect({"debugger", "-debug"}), 1);
  EXPECT_EQ(_qe_set_fkt(10, 1, intptr_t{1}), 10001);
  EXPECT_EQ(_qe_set_fkt(19, 1, intptr_t{2}), 19001);
  EXPECT_EQ(sends(), (std::vector<std::string>{"send 1", "send 1"}));
}

// Two queued requests of 41 arguments: 2 x (168 + 32) = 400 bytes.
void queue_400_bytes() {
  std::vector<intptr_t> args(41, 7);
  ASSERT_EQ(qe::set_fkt(10, 41, args), 0);
  ASSERT_EQ(qe::set_fkt(10, 41, args), 0);
  ASSERT_EQ(_qe_get_queue_cnt(), 400);
}

TEST_F(Exchange, ACommandThatWouldLeaveLessThan500BytesGoesWithTheBatch) {
  start_peer(8, 1000, 240);
  ASSERT_EQ(connect({"filler"}), 1);
  queue_400_bytes();
  // Command 36 takes 204 bytes: 400 + 204 + 500 > 1000.
  EXPECT_EQ(_qe_set_fkt(36, 2, intptr_t{1}, intptr_t{2}), 36002);
  EXPECT_EQ(sends(), std::vector<std::string>{"send 3"});
}

TEST_F(Exchange, ATextThatDoesNotFitFlushesTheQueueFirst) {
  start_peer(8, 1000, 240);
  ASSERT_EQ(connect({"texter"}), 1);
  queue_400_bytes();
  std::u16string text(300, u't');  // 2 * 300 + 100 > 1000 - 400
  intptr_t address = qe::text_to_slot(5, text.c_str());
  EXPECT_EQ(sends(), std::vector<std::string>{"send 2"});
  EXPECT_EQ(_qe_get_queue_cnt(), 0);
  ASSERT_NE(address, 0);
  // With its 602-byte text, set_text itself leaves too little room to wait in the batch.
  EXPECT_EQ(_qe_set_fkt(52, 5, intptr_t{1}, intptr_t{2}, address, intptr_t{0}, intptr_t{0}), 52005);
  auto lines = read_lines(log_path);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("text 300"), std::string::npos) << lines.back();
}

TEST_F(Exchange, ALongTextTravelsInChunks) {
  start_peer(8, 2000, 240);
  ASSERT_EQ(connect({"chunker"}), 1);
  std::u16string text(3000, u'c');
  EXPECT_EQ(_qe_set_fkt(99, 3, intptr_t{0}, intptr_t{0}, reinterpret_cast<intptr_t>(text.c_str())), 99003);
  std::vector<std::string> chunks;
  for (auto& l : read_lines(log_path))
    if (l.rfind("chunk", 0) == 0) chunks.push_back(l);
  EXPECT_EQ(chunks, (std::vector<std::string>{"chunk 910 1 910", "chunk 910 1 910", "chunk 910 1 910",
                                              "chunk 270 0 270"}));
}

TEST_F(Exchange, ABulkCommandIsNeverQueuedBehindOthers) {
  start_peer(8, 2000, 240);
  ASSERT_EQ(connect({"bulker"}), 1);
  ASSERT_EQ(_qe_set_fkt(10, 1, intptr_t{1}), 0);
  std::u16string text(100, u'c');
  EXPECT_EQ(_qe_set_fkt(99, 3, intptr_t{0}, intptr_t{0}, reinterpret_cast<intptr_t>(text.c_str())), 99003);
  EXPECT_EQ(sends(), (std::vector<std::string>{"send 1", "send 1"}));
}

TEST_F(Exchange, DeinitFreesTheEntry) {
  start_peer(8, 1000, 240);
  ASSERT_EQ(connect({"leaver"}), 1);
  task_entry* table = qe_get_task_table();
  ASSERT_NE(table, nullptr);
  int32_t index = qe_get_task_table_id();
  EXPECT_EQ(table[index].pid, getpid());
  EXPECT_EQ(table[index].version, QE_VERSION);
  // The peer answers no deinit: a client that waited for an answer would
  // return only after its answer timeout of about two seconds.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qe_deinit_appl(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  EXPECT_EQ(qe_get_task_table_id(), -1);
  EXPECT_EQ(qe_get_task_table(), nullptr);
  auto lines = read_lines(log_path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "deinit");
}

// The client's side of a refused or failed connection, in its own process.
QE_CHILD(client_connect) {
  std::vector<char*> words;
  for (int i = 0; i < argc; ++i) words.push_back(argv[i]);
  words.push_back(nullptr);
  int r = qe_init_appl(argc, words.data());
  if (r < 0) return 2;
  if (argc > 1 && std::strcmp(argv[1], "call") == 0) _qe_set_fkt(23, 1, intptr_t{1});
  qe_deinit_appl();
  return 0;
}

struct TaskCase {
  int T;
  int prefill;
  int exit_code;
};

TEST_F(Exchange, TaskTableLimits) {
  // T = 8: index 4 (T - 4) is the last one taken; 5 (T - 3) is refused after
  // registering; a full table is refused at once.
  const TaskCase cases[] = {{8, 3, 0}, {8, 4, 1}, {8, 7, 1}};
  for (const auto& c : cases) {
    std::remove(log_path.c_str());
    std::remove(dir.file("ready").c_str());
    start_peer(c.T, 1000, 240, c.prefill);
    pid_t client = spawn_child("client_connect", {"limited"});
    EXPECT_EQ(qe::test::exit_code(wait_child(client, 20000)), c.exit_code) << "prefill " << c.prefill;
    if (c.exit_code == 0) {
      EXPECT_EQ(qe::test::exit_code(wait_child(peer, 5000)), 0);
    } else {
      kill(peer, SIGKILL);
      wait_child(peer, 5000);
    }
    peer = -1;
  }
}

TEST_F(Exchange, ServerDeathEndsTheWaitingClientWith257) {
  start_peer(8, 1000, 240, 0, kDieOnRequest);
  pid_t client = spawn_child("client_connect", {"orphan", "call"});
  EXPECT_EQ(qe::test::exit_code(wait_child(client, 20000)), 257 & 0xff);
  EXPECT_EQ(qe::test::exit_code(wait_child(peer, 5000)), 3);
  peer = -1;
}

TEST(RemoteStart, DottedDisplayWithoutAreaSendsTheRequestToTheLink) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  setenv("QE_LINK_PORT", std::to_string(ntohs(a.sin_port)).c_str(), 1);
  pid_t client = spawn_child("client_connect", {"remote", "-display=127.0.0.1"});
  unsetenv("QE_LINK_PORT");
  int fd = accept(listener, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fd);
  close(listener);
  kill(client, SIGKILL);
  wait_child(client, 5000);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(got, qe::remote_start_request(host));
}

}  // namespace
