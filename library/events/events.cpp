// Reading events: raw records from the task's event fifo become Qe_events,
// wait in a local queue, pass the program's callbacks; and events one client
// puts into another task's queue.
#include "library/events/events.h"
#include "library/events/queue_event.h"

#include "library/connection/error_report.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/connection/last_error.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "library/core/state_part.h"
#include "library/objects/dialog_state.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "platform/clock.h"
#include "library/transport/transport.h"

namespace qe {
namespace {

constexpr int32_t kEntry = 48;
constexpr int32_t kMaxSentEvents = 8;   // a client fills another task's queue no further
constexpr uint32_t kPoll = 2;           // tsleep units: 20 ms
constexpr uint32_t kStatusWaitMs = 1000; // the longest an event write can take
constexpr int32_t kLongFormPidLimit = 0x1000000;
constexpr int32_t kAnyResource = 255;
constexpr int32_t kAnyCode = 0xffff;
constexpr int32_t kCallbackTableStep = 10;
constexpr int32_t kNoSignal = 34;  // last error of a sent event whose target could not be woken

struct LocalEntry {
  int32_t code;
  int32_t seen;  // 1: the callbacks have had it
  Qe_event event;
};

struct Callback {
  int32_t key = 0;
  qe_event_callback function = nullptr;  // null: a free entry
  intptr_t user = 0;
  std::vector<unsigned char> data;  // private copy with one spare zero byte
  bool has_data = false;
  int32_t length = 0;
  int32_t running = 0;
};

struct EventState {
  std::deque<LocalEntry> local;
  std::vector<Callback> callbacks;
  int32_t current_code = -1;
  int32_t etext_word = -1;  // tree << 16 | object to give back, -1 none
  int32_t catch_flag = 0;
  int32_t catch_nesting = 0;
  bool callbacks_running = false;
  Qe_event fallback{};  // current event while no connection allocated one
  EventTextFetch fetch = nullptr;  // null: ask the server (command 91)
};

EventState& st() {
  static auto* s = new EventState;
  return *s;
}

Qe_event& current() {
  auto* e = static_cast<Qe_event*>(qe_event_ptr());
  return e ? *e : st().fallback;
}

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

void fill_unset(Qe_event* e) { std::memset(e, 0xff, sizeof *e); }

event_block* own_block() {
  ClientState& c = client();
  return c.connected && c.own_module ? &c.own_module->events : nullptr;
}

int32_t event_status() {
  ClientState& c = client();
  return c.event_status ? __atomic_load_n(c.event_status, __ATOMIC_ACQUIRE) : 0;
}

void set_first_status(int32_t v) {
  ClientState& c = client();
  if (c.first) __atomic_store_n(&c.first->status, v, __ATOMIC_RELEASE);
}

void set_flag(event_block* b, int32_t v) { __atomic_store_n(&b->flag, v, __ATOMIC_RELEASE); }

// A write takes the server microseconds: it is waited for with yields (which
// let the server run where it shares the processor) before the 20 ms polls.
// Bounded: a word stuck at 1 (a client wrote it) is repaired by the server.
void wait_while_server_writes() {
  constexpr uint64_t kYieldUs = 200;
  const uint64_t start = platform::ticks_us();
  while (event_status() == 1 && platform::ticks_us() - start < kYieldUs) sched_yield();
  for (uint32_t t0 = qe_get_ticks(); event_status() == 1 && qe_get_ticks() - t0 < kStatusWaitMs;) tsleep(kPoll);
}

// A whole record is queued (the used bytes are the truth; the count word follows them).
bool fifo_has_event(event_block* b) { return b && qe_fifo_info(&b->fifo) >= kEntry; }

// The current event becomes timer event -45 of timer `id`.
int32_t timer_event(int32_t id, Qe_event* e) {
  fill_unset(e);
  e->object = id;
  return QE_TIMER_MSG;
}

int32_t take_timer(Qe_event* e) {
  int32_t id = timer_take_expired();
  return id == -1 ? -1 : timer_event(id, e);
}

// The edit-text event noted by a read goes back to the server.
void give_back_etext() {
  EventState& g = st();
  if (g.etext_word == -1) return;
  int32_t w = g.etext_word;
  g.etext_word = -1;
  qe_unget_etext_event(w >> 16, low_half(w), 0);
}

int32_t from_index(int32_t from) {
  if (from == -1) return 0;
  int32_t i = qe_is_task(from);
  return i < 0 ? 0 : i;
}

// The committed text the server keeps for this task: command 91 with tree
// 0x8000ff answers it in reply slot 4.
int fetch_committed_text(int32_t object, qe_wchar* buffer, int32_t units) {
  constexpr int32_t kTextSlot = 4;
  if (!client().connected || units < 1) return -1;
  qe_queue_alloc(250);
  int32_t r = _qe_set_fkt(91, 4, intptr_t{QE_TEXT_INPUT}, static_cast<intptr_t>(object),
                          static_cast<intptr_t>(_qe_server_data(kTextSlot)), intptr_t{-1});
  if (r == -1 || r == QE_FAILURE) return -1;
  auto* p = static_cast<const unsigned char*>(_qe_return_data_ptr(kTextSlot));
  const unsigned char* end = args_end();
  if (!p || !end) return -1;
  int32_t n = 0;
  for (; n + 1 < units && p + 2 * n + 2 <= end; ++n) {
    qe_wchar c;
    std::memcpy(&c, p + 2 * n, 2);
    if (c == 0) break;
    buffer[n] = c;
  }
  buffer[n] = 0;
  return n;
}

// Step 13: a committed text becomes one entry per character.
std::vector<Qe_event> expand_text(const Qe_event& e) {
  std::vector<Qe_event> out;
  EventState& g = st();
  std::vector<qe_wchar> text(4096, 0);
  EventTextFetch fetch = g.fetch ? g.fetch : fetch_committed_text;
  int n = fetch(e.doubleclick, text.data(), static_cast<int32_t>(text.size()));
  for (int i = 0; i < n && i < static_cast<int>(text.size()) && text[static_cast<size_t>(i)]; ++i) {
    Qe_event c = e;
    // The input object's number: still in dest_name, or already moved to
    // object by the code's own rule (QE_KEY).
    c.object = e.dest_name != -1 ? e.dest_name : e.object;
    c.button = text[static_cast<size_t>(i)];
    c.cursor_x1 = e.cursor_x1 + i;
    c.cursor_x2 = c.cursor_x1;
    c.cursor_y2 = e.cursor_y1;
    c.source_pos = e.source_pos + i;
    c.dest_name = -1;
    c.doubleclick = -1;
    out.push_back(c);
  }
  return out;
}

enum class RawRead { none, event, expanded };

// One raw record from the own fifo into `e` (steps 1 to 14). A committed
// text goes into `chars` instead (the event itself is then not returned).
RawRead read_raw(Qe_event* e, int32_t* code, std::vector<Qe_event>* chars) {
  event_block* b = own_block();
  if (!b) return RawRead::none;
  unsigned char bytes[kEntry];
  set_flag(b, 1);
  long got = fifo_read_bounded(&b->fifo, qe_sizeof_event(), bytes, kEntry);
  __atomic_store_n(&b->count, static_cast<int32_t>(qe_fifo_info(&b->fifo) / kEntry), __ATOMIC_RELEASE);
  set_flag(b, 0);
  if (got != kEntry) return RawRead::none;
  *code = decode_raw_event(raw_event_load(bytes), e);
  ClientState& c = client();
  if (*code == KILL_TASK && c.own_entry && c.own_entry->link_owner == -1) {
    qe_deinit_appl();
    fatal_exit(257);
  }
  if (e->doubleclick == -2) {
    e->doubleclick = -1;
    st().etext_word = s(u(e->tree) * 65536u + u(e->object));
  }
  int32_t words[2] = {*code, from_index(e->from)};
  trace_words(kTraceEventRead, nullptr, words, 2);
  if (u(e->button) == QE_TEXT_INPUT && c.own_entry && c.own_entry->pid == qe_dll_getpid()) {
    *chars = expand_text(*e);
    return RawRead::expanded;
  }
  return RawRead::event;
}

// qe_read_event: the local queue first, else one raw record (a committed text
// is queued as characters and the first of them returned).
int32_t read_event(Qe_event* e, bool* seen) {
  EventState& g = st();
  *seen = false;
  for (;;) {
    if (!g.local.empty()) {
      LocalEntry entry = g.local.front();
      g.local.pop_front();
      *e = entry.event;
      *seen = entry.seen != 0;
      return entry.code;
    }
    int32_t code = -1;
    std::vector<Qe_event> chars;
    switch (read_raw(e, &code, &chars)) {
      case RawRead::none:
        return -1;
      case RawRead::event:
        return code;
      case RawRead::expanded:
        for (auto& c : chars) g.local.push_back(LocalEntry{code, 0, c});
        if (g.local.empty()) return -1;
        break;
    }
  }
}

int32_t make_key(int32_t resource, int32_t tree, int32_t code) {
  return s((u(resource) & 0xff) << 24 | (u(tree) & 0xff) << 16 | (u(code) & 0xffff));
}

bool byte_matches(uint32_t entry, uint32_t want) { return entry == kAnyResource || entry == want; }

// The callback entry for (resource, tree, code), -1 when none.
int find_callback(int32_t resource, int32_t tree, int32_t code) {
  EventState& g = st();
  if (g.catch_nesting > 0 && ((code <= -2 && code >= -8) || code == QE_KEY)) return -1;
  if (code == -79 && resource == -1 && tree == -1 && error_dialog_nesting() > 0) return -1;
  const uint32_t key = u(make_key(resource, tree, code));
  auto usable = [&](const Callback& c) { return c.function && c.running == 0; };
  for (size_t i = 0; i < g.callbacks.size(); ++i)
    if (usable(g.callbacks[i]) && u(g.callbacks[i].key) == key) return static_cast<int>(i);
  for (size_t i = 0; i < g.callbacks.size(); ++i) {
    const Callback& c = g.callbacks[i];
    uint32_t k = u(c.key);
    if (usable(c) && (k & 0xffff) == (key & 0xffff) && byte_matches(k >> 24, key >> 24) &&
        byte_matches((k >> 16) & 0xff, (key >> 16) & 0xff))
      return static_cast<int>(i);
  }
  if (code >= -37 && code <= -32) return -1;
  const uint32_t any = (key & 0xffff0000u) | kAnyCode;
  for (size_t i = 0; i < g.callbacks.size(); ++i)
    if (usable(g.callbacks[i]) && u(g.callbacks[i].key) == any) return static_cast<int>(i);
  return -1;
}

// Whether resource n is among the task's own resource slots.
bool in_own_slots(int32_t n) {
  const task_entry* e = client().own_entry;
  if (!e || n < 0 || n >= 0xff) return false;
  return std::find(std::begin(e->resources), std::end(e->resources), static_cast<uint8_t>(n)) !=
         std::end(e->resources);
}

// Makes the event's resource current around a callback and restores the
// previous one after it.
class CallbackResource {
 public:
  CallbackResource(int32_t code, int32_t resource) {
    const bool keeps = code == -85 || code == -83 || code == -79 || code == -55 || code == -45;
    // A process without resources of its own has none to switch between.
    if (keeps || resource < 0 || resource >= 0xff || own_resource_count() <= 0) return;
    previous_ = qe_rs_name();
    was_own_ = in_own_slots(previous_);
    active_ = true;
    if (resource != previous_) qe__rs_change(resource);
  }
  ~CallbackResource() {
    // A resource of the task's own that the callback freed is not brought back.
    if (!active_ || previous_ < 0 || (was_own_ && !in_own_slots(previous_))) return;
    if (qe_rs_name() != previous_) qe__rs_change(previous_);
  }
  CallbackResource(const CallbackResource&) = delete;
  CallbackResource& operator=(const CallbackResource&) = delete;

 private:
  bool active_ = false;
  bool was_own_ = false;
  int32_t previous_ = -1;
};

// dispatch_event_callback: the callback's result for the event, -1 when it
// consumed it, the code itself when no callback takes it.
int32_t dispatch_event_callback(int32_t code, const Qe_event& e) {
  EventState& g = st();
  int32_t resource = e.from == -1 ? e.rsc : -1;
  int32_t tree = e.from == -1 ? e.tree : -1;
  int index = find_callback(resource, tree, code);
  if (index < 0 && code < -1 && (resource != -1 || tree != -1)) index = find_callback(-1, -1, code);
  if (index < 0) return code;
  qe_flush();
  const int32_t id = index;
  trace_words(kTraceCallbackStart, nullptr, &id, 1);
  Qe_event copy;
  copy_event_for_program(e, &copy);
  // The table may grow inside the call: the entry is held by index.
  Callback* cb = &g.callbacks[static_cast<size_t>(index)];
  qe_event_callback fn = cb->function;
  intptr_t user = cb->user;
  void* data = cb->has_data ? cb->data.data() : nullptr;
  int32_t length = cb->length;
  int32_t result;
  {
    CallbackResource scope(code, e.rsc);
    cb->running += 1;
    bool was_running = g.callbacks_running;
    g.callbacks_running = true;
    result = fn(&copy, user, data, length);
    g.callbacks_running = was_running;
    if (static_cast<size_t>(index) < g.callbacks.size()) g.callbacks[static_cast<size_t>(index)].running -= 1;
    qe_flush();
  }
  if (result == 0) result = -1;
  if (dialog_language_change_pending()) result = -79;
  trace_words(kTraceCallbackEnd, nullptr, &result, 1);
  return result;
}

void dump_event(const Qe_event& e) {
  // Each line is led by the text-control sequence of (255, -1, 7, 255): the
  // marker, then 255 + '0', 7 + '0' and 255 + '0', each kept to a byte.
  const char* lead = "\x05/7/";
  qe_write_protoA("%s   window_id = 0x%x", lead, u(e.window_id));
  qe_write_protoA("%s   local = {rsc=%d,tree=%d,object=%d,button=0x%x}", lead, e.rsc, e.tree, e.object,
                  u(e.button));
  qe_write_protoA("%s   dest = {id=%d,rsc=%d,tree=%d,name=%d,pos=%d}", lead, e.dest_id, e.dest_rsc, e.dest_tree,
                  e.dest_name, e.dest_pos);
  qe_write_protoA("%s   source_pos=%d, doubleclick=%d, mode=%d, flags=0x%x", lead, e.source_pos, e.doubleclick,
                  e.mode, e.flags);
  qe_write_protoA("%s   cursor_1 = {x=%d,y=%d}, cursor_x2 = {x=%d,y=%d}", lead, e.cursor_x1, e.cursor_y1,
                  e.cursor_x2, e.cursor_y2);
  qe_write_protoA("%s   from = %d", lead, e.from);
  qe_write_protoA("%s   mouse = {x=%d,y=%d)", lead, e.mouse_x, e.mouse_y);
}

void trace_call(int32_t code, int32_t from) {
  int32_t words[2] = {code, from};
  trace_words(kTraceEventCall, nullptr, words, 2);
}

bool in_class(int32_t code, const Qe_event& e, int32_t cls, int32_t resource, int32_t tree, int32_t object) {
  if (e.from != -1 || code == -79 || code == QE_WINDOW_CLOSED) return false;
  if ((cls & DESTROY_ALL_GUI_EVENTS) && code != QE_TIMER_MSG) return true;
  if ((cls & DESTROY_TREE_EVENTS) && e.window_id == tree) return true;
  if ((cls & DESTROY_OBJECT_EVENTS) && e.rsc == resource && e.tree == tree && e.object == object) return true;
  if ((cls & DESTROY_TIMER_EVENTS) && e.object == object) return true;
  return false;
}

const char* class_name(int32_t cls) {
  switch (cls) {
    case DESTROY_ALL_GUI_EVENTS: return "DESTROY_ALL_GUI_EVENTS";
    case DESTROY_TREE_EVENTS: return "DESTROY_TREE_EVENTS";
    case DESTROY_OBJECT_EVENTS: return "DESTROY_OBJECT_EVENTS";
    case DESTROY_TIMER_EVENTS: return "DESTROY_TIMER_EVENTS";
    default: return "";
  }
}

// Stopped timers take their queued events with them.
void drop_timer_events(int32_t id) { qe_add_events_to_queue(-1, -1, id, DESTROY_TIMER_EVENTS); }

const bool g_timer_hook = (set_timer_stop_hook(drop_timer_events), true);

// Writes one record into another task's fifo: at most 8 queued there.
int32_t put_into_queue(task_module* m, const raw_event& raw) {
  event_block* b = &m->events;
  unsigned char bytes[kEntry];
  raw_event_store(raw, bytes);
  // Counted from the used bytes under the fifo's lock, so two senders
  // cannot both take the last place and the count word stays true.
  FifoAccess access(&b->fifo, qe_sizeof_event());
  if (!access.consistent()) return -1;
  int32_t used = b->fifo.used;
  int32_t queued = used / kEntry;
  if (queued >= kMaxSentEvents || b->fifo.capacity - used < kEntry) return -1;
  std::memcpy(access.data() + used, bytes, kEntry);
  __atomic_store_n(&b->fifo.used, used + kEntry, __ATOMIC_RELEASE);
  __atomic_store_n(&b->count, (used + kEntry) / kEntry, __ATOMIC_RELEASE);
  return queued;
}

}  // namespace

int32_t decode_raw_event(const raw_event& raw, Qe_event* out) {
  const int32_t* w = raw.w;
  Qe_event e;
  fill_unset(&e);
  e.flags = 0;
  const uint32_t w0 = u(w[0]);
  int32_t rsc = s(u(w[1]) >> 24);
  e.rsc = rsc == 255 ? -1 : rsc;
  e.window_id = w[7];
  int32_t code;
  if (e.rsc == -1) {
    e.tree = -1;
    if (((w0 >> 28) & 7) == 7)
      code = s(w0 | 0x80000000u);
    else if ((w0 & 0x80000000u) && (w0 & 0xf000) == 0xf000)
      code = low_half(w[0]);
    else
      code = s(w0);
  } else {
    int32_t t = s((w0 >> 16) & 0x7fff);
    e.tree = t & 0x4000 ? t - 0x8000 : t;
    code = s(u(low_half(w[0])) | (w0 & 0x80000000u));
  }
  e.object = code;
  e.doubleclick = low_half(w[1]);
  // Source position and both cursor pairs as whole words.
  auto whole_words = [&] {
    e.source_pos = w[3];
    e.cursor_x1 = w[4];
    e.cursor_y1 = w[5];
    e.cursor_x2 = w[8];
    e.cursor_y2 = w[9];
  };
  if (w[2] == QE_RAW_LONG_FORM || (w[2] == QE_RAW_CLIENT_LONG && w[3] == QE_RAW_CLIENT_LONG)) {
    if (code == QE_LIST_SELECT) e.dest_name = w[2];
    whole_words();
  } else {
    e.dest_name = w[2];
    if (code == QE_LIST_SELECT) {
      whole_words();
    } else {
      e.dest_id = w[3];
      e.dest_rsc = high_half(w[4]);
      if (e.dest_id < -1) e.dest_rsc = s(u(e.dest_rsc) | 0x80000000u);
      e.dest_tree = low_half(w[4]);
      e.cursor_x1 = high_half(w[5]);
      e.cursor_y1 = low_half(w[5]);
      e.dest_pos = high_half(w[8]);
      e.source_pos = low_half(w[8]);
      e.cursor_x2 = high_half(w[9]);
      e.cursor_y2 = low_half(w[9]);
    }
  }
  e.button = w[6];
  e.from = -1;
  if (code != QE_TASK_MESSAGE) {
    const uint32_t f = u(w[10]);
    int32_t x = s((f >> 16) & 0xfff);
    int32_t y = s(f & 0xfff);
    e.mouse_x = static_cast<int16_t>(f & (1u << 29) ? -x : x);
    e.mouse_y = static_cast<int16_t>(f & (1u << 28) ? -y : y);
    e.flags = (f & 0xf000) | ((f >> 28) & 0xf) << 16;
  }
  if (code == QE_TASK_MESSAGE || code == QE_TIMER_MSG) e.tree = e.rsc = -1;
  if ((code == -50 || code == -49 || code == -24) && e.from == -1) {
    e.mode = code;
    e.object = e.button;
    e.intern[0] = e.dest_pos;
    e.intern[1] = e.source_pos;
    e.button = 0;
    e.dest_pos = e.source_pos = -1;
  }
  switch (code) {
    case -95: case -88: case -87: case -84: case -59: case -58: case -56:
    case -37: case -36: case -35: case -34: case -33: case -32: case -27: case -26:
    case -16: case -15: case -14: case -13: case -12: case -11:
      e.object = e.dest_name;
      e.dest_name = -1;
      break;
    case -91:
      e.object = e.dest_name;
      e.source_pos = w[3];
      e.dest_pos = w[4];
      break;
    case -89:
      e.object = e.dest_name;
      e.dest_name = e.dest_tree;
      e.dest_tree = -1;
      break;
    case -79: case -45:
      e.mode = e.object = e.button;
      e.tree = e.rsc = e.button = -1;
      break;
    case -75:
      e.mode = e.dest_name;
      e.object = e.source_pos;
      e.source_pos = e.dest_name = -1;
      break;
    case -55:
      e.mode = e.dest_name;
      e.dest_name = -1;
      break;
    case -57:
      e.object = e.button;
      if (e.window_id != -1) e.from = e.window_id;
      e.window_id = e.tree = e.rsc = e.button = -1;
      break;
    case -53:
      e.object = e.source_pos;
      e.dest_name = e.dest_pos;
      e.dest_pos = -1;
      break;
    case -46:
      e.object = e.source_pos;
      e.source_pos = e.dest_name = e.dest_pos;
      e.dest_pos = -1;
      break;
    default:
      break;
  }
  *out = e;
  return code;
}

raw_event encode_client_event(const Qe_event& e) {
  raw_event r{};
  r.w[0] = e.tree == -1 ? e.object : s(((u(e.tree) << 16) & 0x7fffffffu) | (u(e.object) & 0xffff));
  r.w[1] = s((u(e.rsc) << 24) | ((u(e.button) & 0xff) << 16) | u(e.doubleclick));
  r.w[2] = e.dest_name;
  r.w[3] = e.dest_id;
  r.w[4] = event_pair(e.dest_rsc, e.dest_tree);
  r.w[5] = event_pair(e.cursor_x1, e.cursor_y1);
  r.w[6] = e.button;
  r.w[7] = e.from;
  r.w[8] = event_pair(e.dest_pos, e.source_pos);
  r.w[9] = event_pair(e.cursor_x2, e.cursor_y2);
  bool second_pair = !(e.cursor_x2 == -1 && e.cursor_y2 == -1);
  if (second_pair && e.dest_name == -1 && e.dest_id == -1 && e.source_pos == -1) {
    r.w[2] = r.w[3] = QE_RAW_CLIENT_LONG;
    r.w[4] = e.cursor_x1;
    r.w[5] = e.cursor_y1;
    r.w[8] = e.cursor_x2;
    r.w[9] = e.cursor_y2;
  }
  return r;  // words 10 and 11 stay 0: pointer and flags are the server's to know
}

void copy_event_for_program(const Qe_event& cur, Qe_event* out) {
  *out = cur;
  int32_t code = st().current_code;
  if (code == -91 || code == -48 || code == -47) {
    int32_t v = cur.source_pos;
    out->object = v;
    out->source_pos = -1;
    if (v != -22) {
      out->cursor_x1 = low_half(out->cursor_x1);
      out->cursor_y1 = low_half(out->cursor_y1);
      out->cursor_x2 = low_half(out->cursor_x2);
      out->cursor_y2 = low_half(out->cursor_y2);
    }
  }
  if (out->rsc == 255) out->rsc = -1;
}

void queue_own_object_event(int32_t tree, int32_t object) {
  EventState& g = st();
  if (!client().connected || g.catch_flag == 0) return;
  // What the server's writer gives an object event that no input caused: no
  // key, no positions, no window, pointer and flags clear, no double click.
  Qe_event e;
  fill_unset(&e);
  e.rsc = qe_rs_name();
  e.tree = tree;
  e.object = object;
  e.doubleclick = 0;
  e.flags = 0;
  e.mouse_x = e.mouse_y = 0;
  g.local.push_back(LocalEntry{object, 0, e});
}

void set_event_text_fetch(EventTextFetch fetch) { st().fetch = fetch; }
int local_event_count() { return static_cast<int>(st().local.size()); }

Qe_event& current_event() { return current(); }
void clear_local_events() { st().local.clear(); }

// The events one connection queued are not the other's; the callbacks are the program's.
StatePart event_state_part() {
  struct Saved {
    std::deque<LocalEntry> local;
    int32_t current_code, etext_word;
  };
  return {[]() -> std::shared_ptr<void> {
            const EventState& g = st();
            return std::make_shared<Saved>(Saved{g.local, g.current_code, g.etext_word});
          },
          [](const void* saved) {
            const auto* s = static_cast<const Saved*>(saved);
            st().local = s->local;
            st().current_code = s->current_code;
            st().etext_word = s->etext_word;
          },
          [] {
            st().local.clear();
            st().current_code = -1;
            st().etext_word = -1;
          }};
}

int32_t queue_client_event(int32_t index, const Qe_event& event) {
  task_module* m = index > 0 ? api_task_module(index) : nullptr;
  if (!m || !qe_get_task_table()) return -1;
  return put_into_queue(m, encode_client_event(event));
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_read_event(Qe_event* event) {
  Qe_event e;
  bool seen = false;
  int32_t code = read_event(&e, &seen);
  if (code != -1 && event) *event = e;
  return code;
}

QE_API int qe_event(void) {
  ClientState& c = client();
  // A program whose server has gone ends: a failure, not a success.
  if (!server_alive()) fatal_exit(1);
  qe_write_protoA("\x0c" "qe_event()");
  EventState& g = st();
  Qe_event& cur = current();
  int32_t code = -1;
  for (;;) {
    give_back_etext();
    qe_flush();
    bool seen = false;
    if (!g.local.empty()) {
      code = read_event(&cur, &seen);
    } else {
      set_first_status(0);
      wait_while_server_writes();
      event_block* b = own_block();
      if (fifo_has_event(b)) {
        code = read_event(&cur, &seen);
      } else {
        if (b) set_flag(b, 6);
        code = take_timer(&cur);
        if (code == -1) code = read_event(&cur, &seen);
        while (code == -1) {
          if (fifo_has_event(b)) {
            code = read_event(&cur, &seen);
            continue;
          }
          tsleep(kPoll);
          code = take_timer(&cur);
          // The server is looked at when nothing came: an event that did is read first.
          if (code == -1 && !fifo_has_event(b) && !server_alive()) fatal_exit(257);
        }
      }
      set_first_status(1);
    }
    g.current_code = code;
    if (!seen && c.connected) {
      bool was = g.callbacks_running;
      g.callbacks_running = true;
      code = dispatch_event_callback(code, cur);
      g.callbacks_running = was;
    }
    if (code != -1) break;
  }
  dump_event(cur);
  trace_call(code, cur.from);
  return code;
}

QE_API int qe_check_event(void) {
  if (!server_alive()) fatal_exit(1);
  qe_write_protoA("\x0c" "qe_check_event()");
  EventState& g = st();
  Qe_event& cur = current();
  const Qe_event saved = cur;
  const int32_t saved_code = g.current_code;
  give_back_etext();
  int32_t code = -1;
  for (;;) {
    qe_flush();
    tsleep(1);
    bool seen = false;
    code = take_timer(&cur);
    if (code == -1 && !g.local.empty()) code = read_event(&cur, &seen);
    if (code == -1) {
      if (event_status() == 1) {
        qe_write_protoA("\x9d" "return -1");
        cur = saved;
        g.current_code = saved_code;
        return -1;
      }
      if (fifo_has_event(own_block())) {
        set_first_status(0);
        code = read_event(&cur, &seen);
        set_first_status(1);
      }
    }
    if (code == -1) break;
    g.current_code = code;
    if (!seen) code = dispatch_event_callback(code, cur);
    if (code == -1) continue;  // consumed: look again
    dump_event(cur);
    break;
  }
  trace_call(code, cur.from);
  if (code == -1) {
    cur = saved;
    g.current_code = saved_code;
  }
  return code;
}

QE_API int qe_test_event(int code) {
  EventState& g = st();
  event_block* b = own_block();
  if (code == -1) return !g.local.empty() || fifo_has_event(b) ? 1 : 0;
  if (code == -86) return 0;
  for (const LocalEntry& e : g.local)
    if (e.code == code) return 1;
  if (!b) return 0;
  // A look without the lock: only whole records inside the fifo are read.
  int32_t used = static_cast<int32_t>(fifo_used_bounded(&b->fifo, qe_sizeof_event()));
  const unsigned char* data = reinterpret_cast<const unsigned char*>(&b->fifo) + QE_FIFO_HEADER_SIZE;
  for (int32_t at = 0; at + kEntry <= used; at += kEntry) {
    raw_event r = raw_event_load(data + at);
    if ((u(r.w[0]) & 0xffff) == (u(code) & 0xffff)) return 1;
  }
  return 0;
}

QE_API int qe_get_event_info(Qe_event* event) {
  Qe_event copy;
  copy_event_for_program(current(), &copy);
  if (event) *event = copy;
  if (copy.object != -1) qe_write_protoA("qe_get_event_info(0x%x) = %d", u(static_cast<int32_t>(reinterpret_cast<intptr_t>(event))), copy.object);
  return copy.object;
}

QE_API int qe_add_events_to_queue(int resource, int tree, int object, int event_class) {
  ClientState& c = client();
  if (!c.connected) return -1;
  // Events go into heap blocks: once the heap has found itself damaged it is
  // reported (once) and no event is taken.
  if (qe::heap_damaged()) {
    static bool reported = false;
    if (!reported) qe_mem_stat();
    reported = true;
    return -1;
  }
  EventState& g = st();
  if (event_class) {
    qe_write_protoA("qe_check_remaining_events(%s)", class_name(event_class));
    give_back_etext();
    qe_flush();
    tsleep(1);
  } else if (c.own_entry && u(c.own_entry->pid) > 0xffffff) {
    return -1;
  }
  int32_t last = -1;
  event_block* b = own_block();
  if (event_status() != 1 && b) {
    set_first_status(0);
    Qe_event& cur = current();
    const Qe_event kept = cur;
    const int32_t kept_code = g.current_code;
    while (fifo_has_event(b)) {
      std::vector<LocalEntry> got;
      Qe_event e;
      int32_t code = take_timer(&e);
      if (code != -1) {
        got.push_back(LocalEntry{code, 0, e});
      } else {
        std::vector<Qe_event> chars;
        RawRead r = read_raw(&e, &code, &chars);
        if (r == RawRead::none) break;
        if (r == RawRead::event) got.push_back(LocalEntry{code, 0, e});
        for (auto& ch : chars) got.push_back(LocalEntry{code, 0, ch});
      }
      for (LocalEntry& entry : got) {
        last = entry.code;
        if (!g.callbacks_running &&
            !(event_class && in_class(entry.code, entry.event, event_class, resource, tree, object))) {
          cur = entry.event;
          g.current_code = entry.code;
          entry.seen = 1;
          if (dispatch_event_callback(entry.code, entry.event) == -1) continue;
        }
        g.local.push_back(entry);
        qe_write_protoA("EVENT_QUEUE_CNT = %d", static_cast<int>(g.local.size()));
      }
    }
    cur = kept;
    g.current_code = kept_code;
    set_first_status(1);
  }
  if (event_class) {
    for (auto it = g.local.begin(); it != g.local.end();) {
      if (in_class(it->code, it->event, event_class, resource, tree, object)) {
        const int32_t words[2] = {it->code, from_index(it->event.from)};
        trace_words(kTraceEventRemoved, nullptr, words, 2);
        it = g.local.erase(it);
      } else {
        ++it;
      }
    }
    qe_write_protoA("return = %d", last);
  }
  return last;
}

QE_API int qe_catch_events(int request) {
  EventState& g = st();
  switch (request) {
    case 0: case 1: g.catch_flag = request; return g.catch_flag;
    case 1000: return g.catch_nesting;
    case 1001: return ++g.catch_nesting;
    case 1002: return --g.catch_nesting;
    default: return g.catch_flag;
  }
}

QE_API int qe_define_callback(int mode, int resource, int tree, int code, qe_event_callback function,
                              intptr_t user, const void* data, int32_t length) {
  EventState& g = st();
  if (resource == -1 && tree != kAnyResource) {
    ClientState& c = client();
    if (c.own_entry) resource = c.own_entry->current_resource;
  }
  const int32_t key = make_key(resource, tree, code);
  int index = -1;
  for (size_t i = 0; i < g.callbacks.size(); ++i)
    if (g.callbacks[i].function && g.callbacks[i].key == key) index = static_cast<int>(i);
  if (mode == 1) {
    if (index < 0) {
      for (size_t i = 0; i < g.callbacks.size() && index < 0; ++i)
        if (!g.callbacks[i].function) index = static_cast<int>(i);
      if (index < 0) {
        index = static_cast<int>(g.callbacks.size());
        g.callbacks.resize(g.callbacks.size() + kCallbackTableStep);
      }
    }
    Callback& cb = g.callbacks[static_cast<size_t>(index)];
    int32_t running = cb.running;
    cb = Callback{};
    cb.running = running;
    cb.key = key;
    cb.function = function;
    cb.user = user;
    if (data && _qe_addr_check(reinterpret_cast<intptr_t>(data)) && length > 0) {
      cb.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + length);
      cb.data.push_back(0);
      cb.has_data = true;
      cb.length = length;
    }
  } else if (mode == 0 && index >= 0) {
    Callback& cb = g.callbacks[static_cast<size_t>(index)];
    int32_t running = cb.running;
    cb = Callback{};
    cb.running = running;
  }
  int32_t words[3] = {mode, key, index};
  trace_words(kTraceDefineCallback, nullptr, words, 3);
  return index;
}

QE_API int qe_send_task_event_ext(int32_t pid, const Qe_event* event) {
  qe_flush();
  qe_set_last_error(0);
  if (!event) return -1;
  if (u(pid) >= u(kLongFormPidLimit)) {
    if (qe_set_remote_mode(-1))
      return _qe_set_fkt(222, 2, static_cast<intptr_t>(pid & 0xffffff), static_cast<intptr_t>(event->object));
    return -1;
  }
  qe_write_protoA("qe_send_task_event_ext(%d,0x%x)", pid, u(static_cast<int32_t>(reinterpret_cast<intptr_t>(event))));
  int32_t index = qe_is_task(pid);
  task_module* m = index >= 0 ? api_task_module(index) : nullptr;
  task_entry* table = qe_get_task_table();
  if (!m || !table) {
    qe_write_protoA("return = -1, Invalid Task ID");
    return -1;
  }
  qe_write_protoA("Object=%d, From=%d, To=%d", event->object, event->from, pid);
  int32_t result = put_into_queue(m, encode_client_event(*event));
  if (result >= 0) {
    int32_t words[2] = {index, event->object};
    trace_words(kTraceTaskEvent, nullptr, words, 2);
    if (qe_kill(table[index].pid, QE_SIG_WAKE) < 0) {
      qe_set_last_error(kNoSignal);
      result = -1;
    }
  }
  qe_write_protoA("return = %d", result);
  return result;
}

QE_API int qe_send_event(int32_t pid, int32_t value) {
  qe_write_protoA("qe_send_event(%d,%d)", pid, value);
  Qe_event e;
  std::memset(&e, 0, sizeof e);
  e.object = QE_TASK_MESSAGE;
  e.button = value;
  e.from = qe_dll_getpid();
  e.rsc = e.tree = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
  int r = qe_send_task_event_ext(pid, &e);
  qe_write_protoA("return = %d", r);
  return r;
}

QE_API int qe_send_task_event(int32_t pid, int32_t object) {
  qe_write_protoA("qe_send_task_event(%d,%d)", pid, object);
  Qe_event e;
  fill_unset(&e);
  e.object = object;
  ClientState& c = client();
  e.from = c.own_entry ? c.own_entry->pid : qe_dll_getpid();
  int r = qe_send_task_event_ext(pid, &e);
  qe_write_protoA("return = %d", r);
  return r;
}

QE_API int32_t* qe_unget_etext_event_ptr(void) { return &st().etext_word; }

QE_API int qe_unget_etext_event(int tree, int object, int key) {
  st().etext_word = -1;
  return _qe_set_fkt(15, 3, static_cast<intptr_t>(tree), static_cast<intptr_t>(object), static_cast<intptr_t>(key));
}

QE_API int qe_unget_keys(int tree, int object, const int32_t* keys, int n) {
  if (n < 0 || (n > 0 && !keys)) return -1;
  ClientState& c = client();
  if (!c.connected) return QE_FAILURE;
  // The keys go into the argument area from slot 4; what does not fit is cut.
  qe_queue_alloc(4 * n + 16);
  int fit = 0;
  for (; fit < n; ++fit)
    if (!_qe_set_modul_data(4 + fit, keys[fit])) break;
  return _qe_set_fkt(139, 4, static_cast<intptr_t>(tree), static_cast<intptr_t>(object),
                     static_cast<intptr_t>(_qe_server_data(4)), static_cast<intptr_t>(fit));
}

QE_API int qe_get_cursor(int32_t* x, int32_t* y, int32_t* buttons) {
  int r = _qe_set_fkt(16, 0);
  if (x) *x = _qe_get_return_data(0);
  if (y) *y = _qe_get_return_data(1);
  if (buttons) *buttons = _qe_get_return_data(2);
  return r;
}

QE_API int qe_grab_buttons(void) { return _qe_set_fkt(54, 1, intptr_t{-1}); }
QE_API int qe_ungrab_buttons(void) { return _qe_set_fkt(57, 1, intptr_t{-1}); }
QE_API int qe_set_event_mode(int tree, int mode) {
  return _qe_set_fkt(1, 2, static_cast<intptr_t>(tree), static_cast<intptr_t>(mode));
}

}  // extern "C"
