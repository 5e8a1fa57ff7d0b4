// A peer that serves the raw request protocol over real shared memory, in a
// child process of its own, so that library calls can be tested on the
// requests they send. The peer records every request (its slots and the bytes
// of its argument area) in a work folder and answers as the test asks:
//
//   log              a line per request: "cmd <command> args <address of slot 0>
//                    : <slots>", then "bytes <hex of the argument area>", then a
//                    line per note a handler made
//   answer           while it exists, replaces every answer
//   answer.<cmd>     answers of one command, one per request in order (the last
//                    one repeats)
//   reply.<cmd>      int32 slot, then bytes copied into that slot of every request
//                    of the command before it is answered
//
// A test's child names a RawPeer subclass (or RawPeer itself) and runs it; the
// fixture RawPeerTest starts that child and reads the log.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/transport/api_area.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace qe::test {

class RawPeer {
 public:
  static constexpr int32_t kTasks = 8;
  static constexpr int32_t kData = 16000;
  static constexpr int32_t kEvents = 240;
  static constexpr int32_t kChunkSlot = 44;
  static constexpr int32_t kFirstChunk = kData - 177;  // bytes one chunk holds

  explicit RawPeer(std::string dir) : dir_(std::move(dir)), log_(dir_ + "/log") {}
  virtual ~RawPeer() = default;

  void lay_out() {
    const long total = qe_calculate_api_communication_offsets(&o_, kTasks, 0, kEvents, kData);
    base_ = static_cast<char*>(qe_create_shared_memory("qeapi", total, 0));
    auto* area = reinterpret_cast<api_area*>(base_);
    area->base = QE_PSEUDO_BASE;
    area->data_size = kData;
    area->event_size = kEvents;
    for (int i = 0; i < kTasks; ++i) {
      task_entry& e = entry(i);
      std::memset(&e, 0, sizeof e);
      e.pid = -1;
      e.link_owner = -1;
      e.module = pseudo(module(i));
      request_header& h = module(i)->header;
      h.task = h.pid = -1;
      h.events = pseudo(&module(i)->events);
      h.args = pseudo(args_of(i));
    }
    name(entry(0), "Sarvint9");
    entry(0).pid = getpid();
    entry(0).registration_tick = 1;
    entry(0).version = QE_VERSION;
    qe_fifo_init(base_ + o_.offset[QE_OFS_REQUEST_FIFO], 4 * kTasks);
    qe_fifo_init(base_ + o_.offset[QE_OFS_NEW_TASK_FIFO], 80 * kTasks);
    area->max_tasks = kTasks;
    *reinterpret_cast<int32_t*>(base_ + o_.offset[QE_OFS_READY]) = 1;
  }

  // Serves until the client leaves; 0, or 4 when it never does.
  int run() {
    const uint32_t start = platform::ticks_ms();
    while (platform::ticks_ms() - start < 30000) {
      platform::Message m;
      platform::wait_message(&m, 5);
      if (qe_fifo_info(base_ + o_.offset[QE_OFS_NEW_TASK_FIFO]) >= int(sizeof(registration_record))) register_task();
      int32_t index;
      while (qe_fifo_read(base_ + o_.offset[QE_OFS_REQUEST_FIFO], &index, 4) == 4)
        if (index > 0 && index < kTasks && !serve(index)) return 0;
    }
    return 4;
  }

 protected:
  // The answer to one request; `s` are its slots in the task's area. Notes go
  // into the log with `note()`.
  virtual int32_t handle(int /*task*/, int32_t /*cmd*/, int32_t* /*s*/, request_header* /*first*/) { return 0; }

  task_entry& entry(int i) { return reinterpret_cast<task_entry*>(base_ + o_.offset[QE_OFS_TASK_TABLE])[i]; }
  task_module* module(int i) {
    return reinterpret_cast<task_module*>(base_ + o_.offset[QE_OFS_TASK_MODULES] + int64_t{i} * o_.offset[0]);
  }
  char* args_of(int i) { return reinterpret_cast<char*>(module(i)) + sizeof(task_module) + kEvents; }
  uint8_t* busy() { return reinterpret_cast<uint8_t*>(base_ + o_.offset[QE_OFS_BUSY_BYTES]); }
  int32_t pseudo(const void* p) { return QE_PSEUDO_BASE + int32_t(static_cast<const char*>(p) - base_); }
  char* at(int32_t address) { return base_ + (address - QE_PSEUDO_BASE); }
  // Whether n bytes from `address` lie in task i's argument area.
  bool in_args(int i, int32_t address, int32_t n) {
    const int32_t from = pseudo(args_of(i));
    return address >= from && address <= from + kData - n;
  }
  static void name(task_entry& e, const char* text) {
    std::memset(e.name, 0, sizeof e.name);
    for (int k = 0; text[k] && k < 127; ++k) e.name[k] = static_cast<unsigned char>(text[k]);
  }
  static std::string narrow(const char* wide) {
    std::string s;
    for (const auto* p = reinterpret_cast<const char16_t*>(wide); *p; ++p) s += char(*p);
    return s;
  }
  std::string file(const std::string& n) const { return dir_ + "/" + n; }
  std::ostream& note() { return log_; }

  void post(int32_t pid, uint32_t message) {
    platform::Message m;
    m.message = message;
    if (message == QE_MSG_SIGNAL) {
      m.wparam = getpid();
      m.lparam = QE_SIG_WAKE;
    }
    platform::post_message(pid, m);
  }

  // Takes the chunks of one bulk phase in turn; "bulk" gets them all. Items
  // are bytes, or units of `item` bytes (2 for texts).
  void receive_chunks(int i, int32_t* s, request_header* first, int32_t item = 1) {
    int32_t* control = s + 40;
    const auto* chunk = reinterpret_cast<const uint8_t*>(s + kChunkSlot);
    std::vector<uint8_t> got;
    for (;;) {
      const int32_t items = std::clamp(control[2], 0, kFirstChunk), more = control[1];
      log_ << "chunk " << items << ' ' << more << '\n';
      got.insert(got.end(), chunk, chunk + std::min(items * item, kFirstChunk));
      control[2] = -1;
      __atomic_store_n(&busy()[i], uint8_t{3}, __ATOMIC_RELEASE);
      __atomic_store_n(&first->status, 6, __ATOMIC_RELEASE);
      if (!more) break;
      post(entry(i).pid, QE_MSG_ANSWER + uint32_t(i));
      wait_for(QE_MSG_ANSWER + uint32_t(i));
      while (__atomic_load_n(&first->status, __ATOMIC_ACQUIRE) != 2) std::this_thread::yield();
    }
    write_file(file("bulk"), got);
  }

  void wait_for(uint32_t number) {
    for (;;) {
      platform::Message m;
      if (platform::wait_message(&m, 5000) != platform::Wait::Message) std::_Exit(5);
      if (m.message == number) return;
    }
  }

 private:
  void register_task() {
    registration_record r;
    if (qe_fifo_read(base_ + o_.offset[QE_OFS_NEW_TASK_FIFO], &r, sizeof r) != sizeof r) return;
    for (int i = 1; i < kTasks; ++i) {
      task_entry& e = entry(i);
      if (e.pid != -1) continue;
      r.name[63] = 0;
      name(e, r.name);
      e.registration_tick = int32_t(platform::ticks_ms()) | 1;
      module(i)->header.task = i;
      module(i)->header.pid = r.pid;
      e.pid = r.pid;
      break;
    }
    post(r.answer_pid, QE_MSG_SIGNAL);
  }

  // One transmission of task i: every request of the batch; false after the task's deinit.
  bool serve(int i) {
    request_header* first = &module(i)->header;
    busy()[i] = 2;
    const int32_t n = first->batch;
    first->batch = 0;
    request_header* h = first;
    char* args = at(first->args);
    for (int k = 0; k < n; ++k) {
      const int32_t cmd = h->command & 0xff;
      if (cmd == 174) {
        log_.flush();
        entry(i).pid = -1;
        entry(i).registration_tick = 0;
        busy()[i] = 0;
        return false;
      }
      auto* s = reinterpret_cast<int32_t*>(args);
      const int32_t size = request_size(h, args);
      log_ << "cmd " << cmd << " args " << h->args << " :";
      for (int j = 0; j < h->count; ++j) log_ << ' ' << s[j];
      log_ << "\nbytes ";
      char hex[3];
      for (int32_t b = 0; b < std::min<int32_t>(size, kData); ++b) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(args[b]));
        log_ << hex;
      }
      log_ << '\n';
      const int32_t answer = handle(i, cmd, s, first);
      apply_reply(i, cmd, s);
      if (k == n - 1) {
        h->count = overridden(cmd, answer);
        break;
      }
      h = reinterpret_cast<request_header*>(args + size);
      args = reinterpret_cast<char*>(h + 1);
    }
    log_.flush();
    first->status = 2;
    __atomic_store_n(&busy()[i], 0, __ATOMIC_RELEASE);
    post(entry(i).pid, QE_MSG_ANSWER + uint32_t(i));
    return true;
  }

  // Bytes from the request's slot 0 to the next request's header.
  int32_t request_size(const request_header* h, char* args) {
    const char* end = args + kData;
    auto units = [end](const char* p) -> int64_t {
      int64_t n = 0;
      for (; p + 2 <= end && (p[0] || p[1]); p += 2) ++n;
      return n;
    };
    RequestTexts texts;
    texts.inline_units = [&](uint32_t k) -> int64_t { return 4 * int64_t{k} < kData ? units(args + 4 * k) : -1; };
    texts.at_address = [&](int32_t a) -> int64_t { return a >= QE_PSEUDO_BASE ? units(at(a)) : -1; };
    return qe::request_size(uint32_t(h->command), uint32_t(h->count),
                            std::span<const int32_t>(reinterpret_cast<int32_t*>(args), 48), kData, texts);
  }

  void apply_reply(int i, int32_t cmd, int32_t* s) {
    const std::vector<uint8_t> r = read_file(file("reply." + std::to_string(cmd)));
    if (r.size() < 4) return;
    int32_t slot;
    std::memcpy(&slot, r.data(), 4);
    const int32_t n = int32_t(r.size()) - 4;
    if (slot >= 0 && in_args(i, pseudo(s + slot), n)) std::memcpy(s + slot, r.data() + 4, size_t(n));
  }

  int32_t overridden(int32_t cmd, int32_t answer) {
    {
      std::ifstream in(file("answer"));
      int32_t v;
      if (in >> v) return v;
    }
    std::ifstream in(file("answer." + std::to_string(cmd)));
    std::vector<int32_t> list;
    for (int32_t v; in >> v;) list.push_back(v);
    if (list.empty()) return answer;
    size_t& used = used_[cmd];
    return list[std::min(used++, list.size() - 1)];
  }

  std::string dir_;
  std::ofstream log_;
  api_comm_offsets o_{};
  char* base_ = nullptr;
  std::map<int32_t, size_t> used_;
};

// Runs peer type P in a child: QE_RAW_PEER_CHILD(name, P).
template <typename P>
int run_raw_peer(char** argv) {
  InitAppl();
  P peer(argv[0]);
  peer.lay_out();
  write_file(std::string(argv[0]) + "/ready", std::string("ready"));
  return peer.run();
}
#define QE_RAW_PEER_CHILD(name, P) \
  QE_CHILD(name) { return ::qe::test::run_raw_peer<P>(argv); }

// One request as the peer saw it, with what it noted about it.
struct Seen {
  int32_t cmd = 0;
  int32_t args = 0;  // server address of slot 0
  std::vector<int32_t> slots;
  std::vector<uint8_t> bytes;  // the argument area as sent
  std::vector<std::string> notes;

  // The 16-bit text inline from slot k, narrowed.
  std::string text_at(int k) const {
    std::string s;
    for (size_t b = size_t(4 * k); b + 1 < bytes.size() && (bytes[b] || bytes[b + 1]); b += 2) s += char(bytes[b]);
    return s;
  }
};
using Notes = std::vector<std::string>;

class RawPeerTest : public ::testing::Test {
 protected:
  // Starts the peer child `child` and connects as `program` with `args`.
  void start(const char* child, const char* program = "rawclient", std::vector<std::string> args = {}) {
    peer_ = spawn_child(child, {dir_.path()});
    ASSERT_GT(peer_, 0);
    for (int k = 0; k < 500 && access(dir_.file("ready").c_str(), F_OK) != 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    words_ = {program};
    words_.insert(words_.end(), args.begin(), args.end());
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    ASSERT_EQ(qe_init_appl(int(words_.size()), argv_.data()), 1);
  }
  void TearDown() override {
    if (qe_get_task_table_id() > 0) qe_deinit_appl();
    if (peer_ > 0) {
      EXPECT_EQ(exit_code(wait_child(peer_, 5000)), 0);
    }
  }

  // The requests logged since the last call.
  std::vector<Seen> take() {
    std::ifstream in(dir_.file("log"));
    std::vector<Seen> out;
    size_t line_number = 0;
    for (std::string line; std::getline(in, line); ++line_number) {
      if (line_number < lines_taken_) continue;
      if (line.rfind("cmd ", 0) == 0) {
        Seen s;
        std::istringstream words(line.substr(4));
        std::string word;
        words >> s.cmd >> word >> s.args >> word;
        for (int32_t v; words >> v;) s.slots.push_back(v);
        out.push_back(s);
      } else if (line.rfind("bytes ", 0) == 0 && !out.empty()) {
        for (size_t b = 6; b + 1 < line.size(); b += 2)
          out.back().bytes.push_back(uint8_t(std::stoi(line.substr(b, 2), nullptr, 16)));
      } else if (!out.empty()) {
        out.back().notes.push_back(line);
      }
    }
    lines_taken_ = line_number;
    return out;
  }
  // One request, the only one since the last call.
  Seen take_one() {
    auto seen = take();
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? Seen{} : seen.back();
  }
  // The commands since the last call.
  std::vector<int32_t> commands() {
    std::vector<int32_t> out;
    for (const Seen& s : take()) out.push_back(s.cmd);
    return out;
  }
  void answer(int32_t v) { write_file(dir_.file("answer"), std::to_string(v)); }
  void usual_answers() { std::remove(dir_.file("answer").c_str()); }
  // Answers of one command in order; the last one repeats.
  void answers(int32_t cmd, const std::vector<int32_t>& values) {
    std::string text;
    for (int32_t v : values) text += std::to_string(v) + "\n";
    write_file(dir_.file("answer." + std::to_string(cmd)), text);
  }
  // Bytes the peer puts into slot `slot` of every request of `cmd`.
  void reply(int32_t cmd, int32_t slot, const void* data, size_t n) {
    std::vector<uint8_t> b(4 + n);
    std::memcpy(b.data(), &slot, 4);
    std::memcpy(b.data() + 4, data, n);
    write_file(dir_.file("reply." + std::to_string(cmd)), b);
  }
  std::vector<uint8_t> received(const char* what) { return read_file(dir_.file(what)); }

  TempDir dir_;
  pid_t peer_ = -1;
  size_t lines_taken_ = 0;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace qe::test
