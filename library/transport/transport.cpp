// The request transport: slots, batching, send and wait, chunked bulk data.
#include "library/transport/transport.h"
#include "library/vectors/vector_internal.h"

#include "library/connection/connect.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/transport/bulk.h"
#include "library/transport/client_state.h"
#include "library/transport/command_args.h"
#include "library/transport/command_table.h"
#include "library/trace/debug_channel.h"
#include "library/connection/error_report.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "platform/clock.h"
#include "platform/futex.h"
#include "platform/message_port.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe {
namespace {

constexpr uint32_t kMsgWakeServer = 9999;
constexpr int kAnswerTimeoutMs = 2000;
constexpr int kPollMs = 20;
// A request fifo that stays full or damaged, and a chunk the server does not
// take, are given up after these (the server repairs its fifos within 100 ms
// and waits 5 s for a chunk itself).
constexpr int kHandOverLimitMs = 5000;
constexpr int kChunkLimitMs = 10000;
constexpr uint64_t kAnswerSpinUs = 100;
constexpr int32_t kBatchReserve = 500;  // bytes a batch always leaves free
constexpr uint32_t kDeinit = 174;
constexpr uint32_t kDrawDialogbox = 160;

constexpr std::array<uint8_t, 54> kNoPullCommands = {
    11,  16,  18,  27,  29,  33,  40,  41,  43,  49,  60,  62,  68,  69,  70,  72,  75,  81,
    82,  86,  87,  88,  89,  90,  91,  93,  100, 101, 103, 105, 107, 110, 111, 116, 118, 125,
    126, 127, 131, 133, 136, 142, 143, 147, 164, 169, 175, 180, 184, 187, 192, 196, 211, 221};

// Commands that move bulk data in chunks (whether a request does depends on its slots).
constexpr std::array<uint8_t, 14> kBulkCommands = {3, 9, 43, 47, 73, 99, 102, 108, 128, 129, 160, 181, 184, 232};

bool is_bulk_command(uint32_t cmd) {
  return std::find(kBulkCommands.begin(), kBulkCommands.end(), cmd & 0xff) != kBulkCommands.end();
}

int32_t* slots(uint8_t* area) { return reinterpret_cast<int32_t*>(area); }

size_t slots_left(const uint8_t* area) {
  const uint8_t* end = args_end();
  return end && area && area < end ? static_cast<size_t>(end - area) / 4 : 0;
}

int32_t own_index() { return qe_get_task_table_id(); }

uint8_t load(const uint8_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
int32_t load(const int32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void store(int32_t* p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
void store(uint8_t* p, uint8_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

// Units of the 16-bit text at p, read no further than end; -1 without its zero.
int64_t units_until(const uint8_t* p, const uint8_t* end) {
  int64_t n = 0;
  for (; p + 2 <= end; p += 2, ++n) {
    qe_wchar c;
    std::memcpy(&c, p, 2);
    if (c == 0) return n;
  }
  return -1;
}

int32_t size_of_request(const request_header* h, uint8_t* area) {
  uint8_t* end = args_end();
  size_t n = slots_left(area);
  RequestTexts texts;
  texts.inline_units = [area, end](uint32_t k) -> int64_t {
    return area + 4 * static_cast<size_t>(k) < end ? units_until(area + 4 * static_cast<size_t>(k), end) : -1;
  };
  texts.at_address = [end](int32_t address) -> int64_t {
    auto* p = static_cast<uint8_t*>(from_server(address, 2));
    return p ? units_until(p, end) : -1;
  };
  return request_size(static_cast<uint32_t>(h->command), static_cast<uint32_t>(h->count),
                      std::span<const int32_t>(slots(area), n), qe_sizeof_data(), texts);
}

// What a wait does with a message that is not the one it waits for: signal
// 257 ends the program, everything else is dropped (a request's wait
// dispatches nothing).
void take_in_wait(const platform::Message& m) {
  if (m.message == QE_MSG_SIGNAL && m.lparam == QE_SIG_KILL) std::exit(1);
}

bool is_answer(const platform::Message& m) {
  int32_t t = qe_get_max_tasks();
  return m.message >= QE_MSG_ANSWER && m.message < QE_MSG_ANSWER + static_cast<uint32_t>(t > 0 ? t : 1);
}

// Step 9: an answer message, or the timer.
void wait_for_answer_message() {
  uint32_t start = qe_get_ticks();
  for (;;) {
    int left = kAnswerTimeoutMs - static_cast<int>(qe_get_ticks() - start);
    if (left <= 0) return;
    platform::Message m;
    switch (platform::wait_message(&m, left)) {
      case platform::Wait::Message:
        if (is_answer(m)) return;
        take_in_wait(m);
        break;
      case platform::Wait::Timeout:
        return;
      case platform::Wait::Error:
        if (!server_alive()) fatal_exit(257);
        platform::sleep_ms(kPollMs);
        break;
      case platform::Wait::Fd:
        break;
    }
  }
}

// Whether spinning for the answer has paid lately: a server that rarely
// answers within the spin is not spun for, except now and then to look again.
struct SpinRecord {
  int credit = 4;
  unsigned since = 0;
  bool worth() { return credit > 0 || (++since & 63) == 0; }
  // Bounded below, so that a few answers in a row bring the spin back.
  void result(bool answered) { credit = answered ? std::min(credit + 1, 8) : std::max(credit - 2, -4); }
};

SpinRecord& spin_record() {
  static SpinRecord r;
  return r;
}

uint32_t load(const uint32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }

// Step 9 for a task that waits on its answer word: the server advances the
// word and wakes the task the moment it answers, with no message and no timer
// tick in between. Before the wait sleeps, a request that does little may be
// answered within microseconds: the word is spun on for a moment, but only
// where the server can run meanwhile (never on one shared processor). The
// 2000 ms timer stays; every 20 ms without an answer the process's messages
// are taken as in any wait and the server is looked at.
void wait_for_answer(answer_word* w, uint32_t before, uint32_t start) {
  SpinRecord& record = spin_record();
  const bool apart = load(&w->server_cpu) != load(&w->client_cpu);
  if (apart && platform::peer_runs_beside(server_pid()) && record.worth()) {
    platform::Spin spin(platform::ticks_us() + kAnswerSpinUs);
    while (load(&w->sequence) == before && spin.step()) {
    }
    record.result(load(&w->sequence) != before);
  }
  // Said before the last look at the word: the server, which advances the
  // word before it reads this mark, either sees it and wakes the sleep or
  // has advanced the word already, which ends the sleep at once.
  __atomic_store_n(&w->waiting, QE_ANSWER_ASLEEP, __ATOMIC_SEQ_CST);
  // The clock is read only when a slice ends without the answer.
  int left = kAnswerTimeoutMs;
  while (load(&w->sequence) == before) {
    platform::futex_wait(&w->sequence, before, std::min(left, kPollMs));
    if (load(&w->sequence) != before) return;
    platform::Message m;
    while (platform::peek_message(&m))
      if (!is_answer(m)) take_in_wait(m);
    if (!server_alive()) fatal_exit(257);
    left = kAnswerTimeoutMs - static_cast<int>(qe_get_ticks() - start);
    if (left <= 0) return;
  }
}

// Polls `done` every 20 ms (an answer message ends a slice early), testing the
// server each time: a dead server ends the program with 257. With a limit,
// false once that many milliseconds passed without `done`.
template <class Done>
bool wait_until(Done done, int limit_ms = -1) {
  if (done()) return true;
  const uint32_t start = qe_get_ticks();
  for (;;) {
    if (done()) return true;
    if (!server_alive()) fatal_exit(257);
    if (limit_ms >= 0 && qe_get_ticks() - start >= static_cast<uint32_t>(limit_ms)) return false;
    platform::Message m;
    switch (platform::wait_message(&m, kPollMs)) {
      case platform::Wait::Message:
        if (!is_answer(m)) take_in_wait(m);
        break;
      case platform::Wait::Error:
        platform::sleep_ms(kPollMs);
        break;
      default:
        break;
    }
  }
}

// Step 6: the task index into the request fifo and the busy byte set, in the
// fifo's frame (display mutex and busy word, both time-limited). The fifo's
// size is the one this process attached with. False when the fifo stayed full
// or damaged for kHandOverLimitMs.
bool hand_over(int32_t index) {
  ClientState& c = client();
  qe_fifo_header* f = c.request_fifo;
  const int32_t capacity = 4 * qe_get_max_tasks();
  uint32_t start = 0;  // read when the first try finds no room
  for (bool first = true;; first = false) {
    {
      FifoAccess access(f, capacity);
      int32_t at = access.consistent() ? f->used & ~3 : capacity;
      if (at + 4 <= capacity) {
        std::memcpy(access.data() + at, &index, 4);
        store(&c.busy[index], 1);
        store(&f->used, at + 4);
        return true;
      }
    }
    // Only stale or damaged contents fill the fifo (one entry per task); the server drains and repairs it.
    if (!server_alive()) fatal_exit(257);
    if (first) start = qe_get_ticks();
    if (qe_get_ticks() - start >= static_cast<uint32_t>(kHandOverLimitMs)) return false;
    platform::sleep_ms(kPollMs);
  }
}

// Step 7.
void wake_server() {
  ClientState& c = client();
  // A server that is not asleep looks at the request fifo before it sleeps:
  // only one that said it sleeps needs the wake-up, and one wake-up is enough.
  if (int32_t* asleep = c.server_asleep) {
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_exchange_n(asleep, 0, __ATOMIC_SEQ_CST) == 0) return;
  }
  int32_t server = server_pid();
  if (c.own_entry->wake_window != 0 && c.own_entry->wake_server_by_window != 0) {
    platform::Message m;
    m.message = kMsgWakeServer;
    m.window = static_cast<uint32_t>(c.own_entry->wake_window);
    m.lparam = 1;
    if (platform::post_message(server, m)) return;
  }
  post_signal(server, QE_SIG_WAKE);
}

// Step 13, second half: stale copies of the own index leave the request fifo.
void scrub_request_fifo(int32_t index) {
  qe_fifo_header* f = client().request_fifo;
  // An empty fifo holds no copy: the server took the index with all others.
  if (load(&f->used) < 4) return;
  FifoAccess access(f, 4 * qe_get_max_tasks());
  if (!access.consistent()) return;
  int32_t n = f->used / 4;
  for (int32_t k = 0; k < n; ++k) {
    int32_t v;
    std::memcpy(&v, access.data() + 4 * k, 4);
    if (v == index) {
      v = -1;
      std::memcpy(access.data() + 4 * k, &v, 4);
    }
  }
}

void trace_dialog_lines(const qe_wchar* text) {
  if (!text) return;
  const qe_wchar* line = text;
  for (const qe_wchar* p = text;; ++p) {
    if (*p == 0 || *p == u'\r' || *p == u'\n') {
      const std::u16string part(line, p);
      qe_write_proto_ctrl(kTraceLine, nullptr, part.c_str(), -1);
      if (*p == 0) break;
      if (*p == u'\r' && p[1] == u'\n') ++p;
      line = p + 1;
    }
  }
}

// Before a request the process's pending messages are taken, but looking
// costs a system call per request: within a burst of requests the port is
// looked at once a millisecond. Every wait takes messages all the same, so a
// message is at most that much later, never lost.
// Returns the time of the call, in microseconds.
uint64_t let_windows_work_now_and_then() {
  constexpr uint64_t kLookEveryUs = 1000;
  static uint64_t looked_us = 0;
  const uint64_t now = platform::ticks_us();
  if (looked_us != 0 && now - looked_us < kLookEveryUs) return now;
  letWindowsWork();
  looked_us = platform::ticks_us();
  return looked_us;
}

// Steps 3 to 14 for the current header (the first one for a flush).
int32_t exchange(bool flush) {
  ClientState& c = client();
  request_header* h = c.current;
  const uint32_t cmd = static_cast<uint32_t>(h->command) & 0xff;
  const int32_t index = own_index();
  const int32_t D = qe_sizeof_data();
  store(&h->status, 0);

  std::vector<BulkPhase> phases;
  int32_t* control = nullptr;
  uint8_t* chunk = nullptr;
  size_t capacity = 0;
  if (!flush) {
    if (cmd == kDrawDialogbox && is_pointer(c.shadow[0]))
      trace_dialog_lines(reinterpret_cast<const qe_wchar*>(c.shadow[0]));
    // A chunk buffer runs to the end of the argument area: only the first request may have one.
    if (is_bulk_command(cmd) && c.args == c.first_args) {
      int32_t* s = slots(c.args);
      phases = plan_bulk(cmd, s, c.shadow.data(), to_server(c.args + 4 * kChunkDataSlot));
    }
    if (!phases.empty()) {
      control = slots(c.args) + kChunkControlSlot;
      chunk = c.args + 4 * kChunkDataSlot;
      capacity = chunk_capacity(D, c.task_name == "ReDidur");
      control[0] = index;
      reinterpret_cast<api_area*>(api_map().base())->common_data_size = D - 176;
    }
  }
  size_t phase = 0;
  std::vector<ChunkFiller> fillers;
  for (auto& p : phases) fillers.emplace_back(p);
  bool more = false;
  auto fill_next = [&] {
    int32_t items = 0;
    more = fillers[phase].fill(chunk, capacity, &items);
    control[1] = more ? 1 : 0;
    store(&control[2], items);
  };
  if (control) fill_next();

  // Nothing is dispatched from here until the answer. One look at the clock
  // serves the request's tick and the answer's timer.
  const uint32_t sent_ms = static_cast<uint32_t>(let_windows_work_now_and_then() / 1000);
  qe_write_proto_ctrl(7, h, nullptr, 0);
  c.own_entry->last_request_tick = static_cast<int32_t>(sent_ms);
  // Without chunks the answer comes by the answer word; the chunk handshake
  // keeps to the message port.
  answer_word* answer = control || !c.answer ? nullptr : c.answer;
  const uint32_t before = answer ? load(&answer->sequence) : 0;
  if (answer) {
    __atomic_store_n(&answer->client_cpu, platform::current_cpu(), __ATOMIC_RELAXED);
    __atomic_store_n(&answer->waiting, QE_ANSWER_WATCHED, __ATOMIC_SEQ_CST);
  }
  struct Unmark {
    answer_word* w;
    ~Unmark() {
      if (w) __atomic_store_n(&w->waiting, 0, __ATOMIC_RELEASE);
    }
  } unmark{answer};
  if (!hand_over(index)) {
    reset_requests();
    return -1;
  }
  wake_server();
  if (cmd == kDeinit && !flush) return 0;

  if (answer)
    wait_for_answer(answer, before, sent_ms);
  else
    wait_for_answer_message();
  if (!control) {
    wait_until([&] { return load(&c.busy[index]) == 0; });
  } else {
    wait_until([&] {
      uint8_t b = load(&c.busy[index]);
      return b == 0 || b == 3;
    });
    auto failed = [&] {
      int32_t r = load(&c.reply->count);
      return r == -1 || r == QE_FAILURE;
    };
    auto server_done = [&] { return load(&c.busy[index]) == 0; };
    if (failed()) {
      c.reply->count = QE_FAILURE;
    } else {
      // Each further chunk: wait for the server's turn, post the chunk, wait until it is taken.
      for (;;) {
        if (!more) {
          if (phase + 1 >= fillers.size()) break;
          ++phase;
        }
        bool stop = false;
        bool turn = wait_until(
            [&] {
              stop = server_done() || failed();
              return stop || load(&h->status) == 6;
            },
            kChunkLimitMs);
        if (stop) break;
        if (!turn) {
          c.reply->count = QE_FAILURE;
          break;
        }
        fill_next();
        store(&h->status, 2);
        platform::Message m;
        m.message = QE_MSG_ANSWER + static_cast<uint32_t>(index);
        platform::post_message(server_pid(), m);
        if (!wait_until([&] { return server_done() || load(&control[2]) == -1; }, kChunkLimitMs)) {
          c.reply->count = QE_FAILURE;
          break;
        }
        if (server_done()) break;
      }
    }
    control[0] = -1;
    wait_until([&] { return load(&c.busy[index]) == 0; }, kChunkLimitMs);
  }

  // The reply stays where the last request of the transmission lies.
  request_header* reply = c.reply;
  uint8_t* reply_args = c.reply_args;
  reset_requests();
  c.reply = reply;
  c.reply_args = reply_args;
  scrub_request_fifo(index);

  int32_t result = load(&reply->count);
  if (result == QE_FAILURE) return api_error_message(reply);
  if (!command_skips_event_pull(static_cast<uint32_t>(reply->command))) qe_add_events_to_queue(0, 0, 0, 0);
  const int32_t words[2] = {result, reply->command};
  trace_words(kTraceResult, reply, words, 2);
  return result;
}

int32_t work_modul(int32_t count) {
  ClientState& c = client();
  if (!c.connected) return -1;
  if (count == -1) {
    if (c.queued == 0 && c.first->batch == 0) return 0;
    c.current = c.first;
    c.args = c.first_args;
    return exchange(true);
  }
  const uint32_t n = static_cast<uint32_t>(count) & 0xff;
  request_header* h = c.current;
  // The whole count word: its top byte names a text call, which the protocol prints inline.
  qe_write_proto_ctrl(0, h, reinterpret_cast<const int32_t*>(c.args), count);
  h->command &= 0xff;
  const uint32_t cmd = static_cast<uint32_t>(h->command);
  c.reply = h;
  c.reply_args = c.args;
  h->count = static_cast<int32_t>(n);
  c.first->batch += 1;
  const int32_t size = size_of_request(h, c.args);
  if (command_is_batched(cmd) && !c.debug &&
      int64_t{qe_sizeof_data()} >= int64_t{c.queued} + size + kBatchReserve) {
    // The next request's header follows this one's arguments, its arguments the header.
    auto* next = reinterpret_cast<request_header*>(c.args + size);
    next->task = c.first->task;
    next->pid = c.first->pid;
    next->status = 0;
    next->command = 0;
    next->count = 0;
    next->batch = 0;
    next->events = c.first->events;
    next->args = to_server(next + 1);
    c.current = next;
    c.args = reinterpret_cast<uint8_t*>(next + 1);
    c.queued += size + static_cast<int32_t>(sizeof(request_header));
    if (!command_skips_event_pull(cmd)) qe_add_events_to_queue(0, 0, 0, 0);
    return 0;
  }
  return exchange(false);
}

ArgumentArea current_area() {
  ClientState& c = client();
  ArgumentArea a;
  a.bytes = std::span<uint8_t>(c.args, slots_left(c.args) * 4);
  a.server_address = static_cast<uint32_t>(to_server(c.args));
  a.data_size = static_cast<uint32_t>(qe_sizeof_data());
  a.queued = static_cast<uint32_t>(c.queued);
  return a;
}

int64_t units(const qe_wchar* t) {
  int64_t n = 0;
  while (t[n]) ++n;
  return n;
}

// Copies at most `limit` units of text inline from slot `slot` of the current request.
intptr_t put_inline(uint32_t slot, const qe_wchar* text, int64_t limit) {
  ClientState& c = client();
  if (slot >= slots_left(c.args)) return 0;
  int64_t n = std::clamp<int64_t>(units(text), 0, std::max<int64_t>(limit, 0));
  uint8_t* p = c.args + 4 * static_cast<size_t>(slot);
  if (n == 0 && p + 2 > args_end()) return 0;
  std::memcpy(p, text, static_cast<size_t>(n) * 2);
  std::memset(p + 2 * n, 0, 2);
  return to_server(p);
}

intptr_t va_text(intptr_t slot, const qe_wchar* text) {
  if (_qe_addr_check(slot)) {
    std::memcpy(reinterpret_cast<void*>(slot), text, static_cast<size_t>(units(text) + 1) * 2);
    return 0;
  }
  if (!client().connected || slot < 0) return 0;
  int64_t len = units(text);
  qe_queue_alloc(static_cast<int32_t>(std::min<int64_t>(2 * len + 100, INT32_MAX)));
  ClientState& c = client();
  // The 16-bit form stops 100 bytes before the end of the argument area.
  int64_t limit = (int64_t{qe_sizeof_data()} - 4 * slot - c.queued - 100) / 2;
  return put_inline(static_cast<uint32_t>(slot), text, limit);
}

}  // namespace

int32_t request_size(uint32_t command, uint32_t count, std::span<const int32_t> s, int32_t data_size,
                     const RequestTexts& texts) {
  auto slot = [&](size_t k) -> int64_t { return k < s.size() ? s[k] : 0; };
  auto at_length = [&](size_t k) -> int64_t {
    if (slot(k) == 0 || !texts.at_address) return -1;
    return texts.at_address(static_cast<int32_t>(slot(k)));
  };
  auto text_size = [&](size_t k) -> int64_t {
    int64_t n = at_length(k);
    return n < 0 ? 0 : 2 * n + 2;
  };
  auto inline_units = [&](uint32_t k) -> int64_t {
    int64_t n = texts.inline_units ? texts.inline_units(k) : -1;
    return n < 0 ? 0 : n;
  };
  int64_t b;
  switch (command & 0xff) {
    case 8: case 31: case 36: case 40: case 43: case 92: case 166: case 169: case 178:
      b = 200;
      break;
    case 17: case 29:
      b = 300;
      break;
    case 20: case 77: case 186:
      b = 1000;
      break;
    case 76:
      b = 100;
      break;
    case 42:
      b = 4 * slot(3) + 40;
      break;
    case 116:
      b = 12 * slot(3) + 16;
      break;
    case 139:
      b = 2 * slot(3) + 16;
      break;
    case 98: case 99:
      b = data_size;
      break;
    case 52:
      b = 20 + text_size(2);
      break;
    case 47:
      b = slot(5) != 0 ? 38 + 2 * inline_units(9) : 36;
      break;
    case 61: {
      // The value and the template are placed on whole slot pairs (slot 5,
      // then + ((length + 4) / 4) x 2 each): the request covers that layout,
      // or the next request of a batch would land on the class string.
      auto pairs = [&](size_t k) { return 8 * ((std::max<int64_t>(at_length(k), 0) + 4) / 4); };
      b = std::max(24 + text_size(2) + text_size(3) + text_size(4), 20 + pairs(2) + pairs(3) + text_size(4));
      break;
    }
    case 102:
      b = 50 + 2 * inline_units(11);
      break;
    case 123:
      b = 36;
      for (size_t k : {size_t{7}, size_t{8}}) {
        if (slot(k) == 0) continue;
        int64_t n = std::max<int64_t>(at_length(k), 0);
        b += 8 * ((n + 4) / 4);
      }
      break;
    case 141: case 191:
      b = slot(2) != 0 ? 14 + 2 * inline_units(3) : 12;
      break;
    case 144:
      b = slot(4) != 0 ? 22 + 2 * inline_units(5) : 20;
      break;
    default:
      b = 4 * int64_t{count & 0xff};
      break;
  }
  // Slot values come from callers (and, on the server, from clients): a size
  // below zero or beyond any area would place the next header outside the batch.
  b = std::clamp<int64_t>(b, 0, int64_t{1} << 30);
  return static_cast<int32_t>((b / 4) * 4 + 4);
}

bool command_skips_event_pull(uint32_t command) {
  return std::find(kNoPullCommands.begin(), kNoPullCommands.end(), command & 0xff) != kNoPullCommands.end();
}

PassedPointer& passed_pointer() {
  static PassedPointer p;
  return p;
}

void pass_pointer(uint32_t slot, const void* pointer) { passed_pointer() = {slot, reinterpret_cast<intptr_t>(pointer)}; }

int32_t set_fkt(int32_t command, uint32_t count, std::span<const intptr_t> args) {
  ClientState& c = client();
  if (!c.connected) return QE_FAILURE;
  // A bulk command's chunk buffer runs to the end of the argument area, so it
  // never goes behind queued requests: those are sent first.
  if (c.queued > 0 && is_bulk_command(static_cast<uint32_t>(command))) work_modul(-1);
  const uint32_t n = count & 0xff;
  if (n > slots_left(c.args) || n > args.size()) {
    qe_dll_printf("%s: %u arguments do not fit into the argument area\n", c.task_name.c_str(), n);
    return QE_FAILURE;
  }
  ++c.nesting;
  _qe_set_cmds_mode(command);
  int32_t* s = slots(c.args);
  for (uint32_t i = 0; i < n; ++i) {
    s[i] = static_cast<int32_t>(args[i]);
    c.shadow[i] = args[i];
  }
  // Slots the caller filled before (inline texts) keep their 32-bit values here.
  size_t known = std::min<size_t>(16, slots_left(c.args));
  for (size_t i = n; i < known; ++i) c.shadow[i] = s[i];
  if (passed_pointer().slot >= n && passed_pointer().slot < known) c.shadow[passed_pointer().slot] = passed_pointer().value;
  passed_pointer() = {};
  int32_t result = work_modul(static_cast<int32_t>(count));
  --c.nesting;
  return result == kFailureAfterDialog ? QE_FAILURE : result;
}

void reset_requests() {
  ClientState& c = client();
  c.current = c.first;
  c.reply = c.first;
  c.args = c.first_args;
  c.reply_args = c.first_args;
  c.queued = 0;
  if (c.first) {
    store(&c.first->status, 1);
    c.first->batch = 0;
  }
}

TextMeasure measure_text(const qe_wchar* text) {
  TextMeasure m;
  if (!text) return m;
  qe_wchar last = 0;
  for (const qe_wchar* p = text; *p; ++p) {
    if (*p == u'\r' && p[1] == u'\n') continue;  // the pair counts once, as its LF
    ++m.size;
    if (*p == u'\r' || *p == u'\n') ++m.lines;
    last = *p;
  }
  if (m.size > 0 && last != u'\r' && last != u'\n') ++m.lines;
  return m;
}

intptr_t text_to_slot(uint32_t slot, const qe_wchar* text) {
  if (reinterpret_cast<intptr_t>(text) == -1) return -1;
  if (!text) return 0;
  if (!client().connected) return 0;
  int64_t len = units(text);
  qe_queue_alloc(static_cast<int32_t>(std::min<int64_t>(text_reservation(static_cast<size_t>(len)), INT32_MAX)));
  return text_to_slot_cut(slot, text);
}

intptr_t text_to_slot(uint32_t slot, const char* text) {
  if (reinterpret_cast<intptr_t>(text) == -1) return -1;
  if (!text) return 0;
  std::vector<qe_wchar> wide(std::strlen(text) + 1);
  ansi_to_unicode(text, wide.data());
  return text_to_slot(slot, wide.data());
}

intptr_t text_to_slot_cut(uint32_t slot, const qe_wchar* text) {
  if (reinterpret_cast<intptr_t>(text) == -1) return -1;
  if (!text) return 0;
  if (!client().connected) return 0;
  ArgumentArea area = current_area();
  auto r = put_text(area, slot, text);
  return r ? *r : 0;
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int32_t _qe_set_fkt(int32_t command, uint32_t count, ...) {
  // Only the `count` words given are read: the rest stays unset (2 KB a call).
  std::array<intptr_t, kMaxSlots> args;
  va_list ap;
  va_start(ap, count);
  for (uint32_t i = 0; i < (count & 0xff); ++i) args[i] = va_arg(ap, intptr_t);
  va_end(ap);
  return set_fkt(command, count, std::span<const intptr_t>(args.data(), count & 0xff));
}

QE_API int32_t qe_work_modul(int32_t count) { return work_modul(count); }

QE_API int qe_flush(void) {
  ClientState& c = client();
  if (c.alloc_stats && qe_get_ticks() != c.stats_tick) {
    c.stats_tick = qe_get_ticks();
    qe_mem_stat();
  }
  if (c.connected && c.queued > 0) {
    qe_write_protoA("\x0c" "qe_flush()");
    work_modul(-1);
    qe_write_protoA("\x9d" "qe_flush() done");
  }
  vector_properties_flush();
  return 0;
}

QE_API int32_t qe_queue_alloc(int32_t n) {
  ClientState& c = client();
  if (c.connected && must_flush(static_cast<size_t>(qe_sizeof_data()), static_cast<size_t>(c.queued),
                                static_cast<size_t>(std::max(n, 0))))
    work_modul(-1);
  return c.queued + n;
}

QE_API void _qe_set_cmds_mode(int32_t command) {
  ClientState& c = client();
  if (c.current) c.current->command = command;
}

QE_API int _qe_set_modul_data(int i, int32_t value) {
  ClientState& c = client();
  if (i < 0 || static_cast<size_t>(i) >= slots_left(c.args)) return 0;
  slots(c.args)[i] = value;
  if (i < kMaxSlots) c.shadow[static_cast<size_t>(i)] = value;
  return 1;
}

QE_API void* _qe_modul_data_ptr(int i) {
  ClientState& c = client();
  if (!c.connected || i < 0 || static_cast<size_t>(i) >= slots_left(c.args)) return nullptr;
  return c.args + 4 * static_cast<size_t>(i);
}

QE_API int32_t _qe_server_data(int i) {
  ClientState& c = client();
  if (!c.connected) {
    qe_dll_printf("Application not connected to Server\n");
    fatal_exit(1);
  }
  if (i < 0 || static_cast<size_t>(i) >= slots_left(c.args)) return 0;
  return to_server(c.args + 4 * static_cast<size_t>(i));
}

QE_API void* _qe_return_data_ptr(int i) {
  ClientState& c = client();
  if (!c.reply_args || i < 0) return nullptr;
  const PseudoMap& map = api_map();
  uint8_t* p = c.reply_args + 4 * static_cast<size_t>(i);
  if (map.to_pseudo(p, 4) != 0) return p;
  // Not a client address of the area: taken as a server address.
  return map.from_pseudo(reinterpret_cast<intptr_t>(p), 4);
}

QE_API int32_t _qe_get_return_data(int i) {
  auto* p = static_cast<int32_t*>(_qe_return_data_ptr(i));
  return p ? *p : 0;
}

QE_API void* _qe_modul_r_data_ptr(int i) {
  ClientState& c = client();
  return c.reply_args && i >= 0 ? c.reply_args + 4 * static_cast<size_t>(i) : nullptr;
}

QE_API void _qe_set_modul_addr(request_header* header) { client().current = header; }
QE_API request_header* _qe_get_modul_addr(void) { return client().current; }
QE_API void _qe_set_o_modul_addr(request_header* header) { client().first = header; }
QE_API request_header* _qe_get_o_modul_addr(void) { return client().first; }
QE_API void _qe_set_r_modul_addr(request_header* header) { client().reply = header; }
QE_API request_header* _qe_get_r_modul_addr(void) { return client().reply; }
QE_API void _qe_set_m_data(void* area) { client().args = static_cast<uint8_t*>(area); }
QE_API void _qe_set_r_data(void* area) { client().reply_args = static_cast<uint8_t*>(area); }

QE_API event_block* _qe_modul_event(void) {
  ClientState& c = client();
  if (!c.current) return nullptr;
  return static_cast<event_block*>(api_map().from_pseudo(c.current->events, sizeof(event_block)));
}

QE_API int32_t _qe_get_queue_cnt(void) { return client().queued; }

QE_API int32_t qe_sizeof_fkt(const request_header* header) {
  if (!header) return 0;
  auto* area = static_cast<uint8_t*>(from_server(header->args, 4));
  if (!area) return request_size(static_cast<uint32_t>(header->command), static_cast<uint32_t>(header->count), {},
                                 qe_sizeof_data(), {});
  return size_of_request(header, area);
}

QE_API int32_t qe_sizeof_list(const qe_wchar* const* list, int32_t n) {
  return static_cast<int32_t>(text_list_size(list, n));
}

QE_API intptr_t qe_make_va_textW(intptr_t slot, const qe_wchar* text, ...) {
  if (reinterpret_cast<intptr_t>(text) == -1) return -1;
  if (!text) return 0;
  std::vector<qe_wchar> formatted;
  bool marks = false;
  for (const qe_wchar* p = text; *p; ++p) marks = marks || *p == u'%';
  if (marks && (qe_set_text_formating(-1) & 1)) {
    constexpr size_t kFormatUnits = 20000;
    formatted.resize(kFormatUnits + 1);
    va_list ap;
    va_start(ap, text);
    // Longer results are cut at the buffer's end.
    int n = qe::format_units(formatted.data(), kFormatUnits, 0, text, ap);
    va_end(ap);
    if (n >= 0) text = formatted.data();
  }
  return va_text(slot, text);
}

QE_API intptr_t qe_make_va_textA(intptr_t slot, const char* text, ...) {
  if (reinterpret_cast<intptr_t>(text) == -1) return -1;
  if (!text) return 0;
  std::string formatted;
  if (std::strchr(text, '%') && (qe_set_text_formating(-1) & 1)) {
    formatted.resize(4000);
    va_list ap;
    va_start(ap, text);
    int n = std::vsnprintf(formatted.data(), formatted.size(), text, ap);
    va_end(ap);
    if (n < 0) {
      qe_write_protoA("vsprintf(\"%s\") failed, \"%s\"", text, std::strerror(errno));
    } else {
      formatted.resize(std::min<size_t>(static_cast<size_t>(n), formatted.size() - 1));
      text = formatted.c_str();
    }
  }
  std::vector<qe_wchar> wide(std::strlen(text) + 1);
  ansi_to_unicode(text, wide.data());
  return va_text(slot, wide.data());
}

}  // extern "C"

namespace qe {

bool connect_requests(int32_t index) {
  ClientState& c = client();
  task_entry* table = qe_get_task_table();
  task_module* m = api_task_module(index);
  if (!table || !m) return false;
  task_entry* e = &table[index];
  // The entry names its module by pseudo address; it must be the one the layout gives.
  if (api_map().from_pseudo(e->module, sizeof(task_module)) != m) return false;
  const api_comm_offsets& o = api_offsets();
  char* base = api_map().base();
  c.own_entry = e;
  c.own_module = m;
  c.busy = reinterpret_cast<uint8_t*>(base + o.offset[QE_OFS_BUSY_BYTES]);
  c.request_fifo = reinterpret_cast<qe_fifo_header*>(base + o.offset[QE_OFS_REQUEST_FIFO]);
  c.new_task_fifo = reinterpret_cast<qe_fifo_header*>(base + o.offset[QE_OFS_NEW_TASK_FIFO]);
  c.event_status = reinterpret_cast<int32_t*>(base + o.offset[QE_OFS_EVENT_STATUS]);
  c.server_module = reinterpret_cast<task_module*>(base + o.offset[QE_OFS_SERVER_MODULE]);
  c.first = &m->header;
  c.first_args = reinterpret_cast<uint8_t*>(m) + sizeof(task_module) + qe_sizeof_event();
  // Only a server that says so answers through the answer word; any other
  // (a peer of the raw protocol) is waited for on the port.
  const bool answers_by_word = *reinterpret_cast<const int32_t*>(base + o.offset[QE_OFS_ANSWER_WORDS]) == 1;
  c.answer = answers_by_word ? reinterpret_cast<answer_word*>(c.first_args + qe_sizeof_data()) : nullptr;
  c.server_asleep = answers_by_word ? reinterpret_cast<int32_t*>(base + o.offset[QE_OFS_SERVER_ASLEEP]) : nullptr;
  c.connected = true;
  reset_requests();
  qe_set_task_table_id(index);
  return true;
}

void disconnect_requests() {
  ClientState& c = client();
  c.connected = false;
  c.own_entry = nullptr;
  c.own_module = nullptr;
  c.busy = nullptr;
  c.request_fifo = c.new_task_fifo = nullptr;
  c.event_status = nullptr;
  c.server_module = nullptr;
  c.answer = nullptr;
  c.server_asleep = nullptr;
  c.first = c.current = c.reply = nullptr;
  c.first_args = c.args = c.reply_args = nullptr;
  c.queued = 0;
}

}  // namespace qe
