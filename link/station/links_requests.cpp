// The serving of one request of the station's programs: the request set's
// round robin, forwarding to QeLinkC, the wait for its reply, and the idle
// end of a station nobody uses any more.
#include "link/station/links_requests.h"

#include <cstring>

#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/transport/api_area.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "link/frames/connect_messages.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_request_records.h"
#include "link/station/links_station.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_proxy.h"
#include "link/station/links_bulk.h"
#include "link/station/links_pump.h"
#include "link/station/links_replies.h"
#include "platform/message_port.h"

namespace qe::link {
namespace {

constexpr int32_t kAnswerMessage = 10000;
constexpr uint32_t kDelayedShutdownMs = 10000;
constexpr int32_t kIdleMode = 0xb0101;
constexpr int32_t kClientGoneMode = 0xc0101;
constexpr int32_t kReplyWait = int32_t(0x80000401);
constexpr int32_t kKill = 217;
constexpr int kProtoRequest = 37;
constexpr int kProtoServed = 38;
constexpr int kWindowClosed = 17;

bool auto_shutdown_off() {
  const LinksOptions& o = links_options();
  return o.no_shutdown || o.restart || (links_connect().settings & kReqNoShutdown);
}

void proto(int kind, int32_t a, int32_t b) {
  const int32_t words[2] = {a, b};
  trace_words(kind, nullptr, words, 2);
}

void clear_bit(int32_t t) {
  if (uint8_t* set = links_request_set()) set[t >> 3] &= uint8_t(~(1u << (t & 7)));
}

// The answer goes to the task's message port, as a server's would; a full
// port already holds a wake-up.
void answer(int32_t t) {
  clear_bit(t);
  const int32_t pid = links_caller_pid(t);
  if (pid > 0) platform::post_message(pid, platform::Message{uint32_t(kAnswerMessage), 0, 0, 0});
}

void idle_end_check() {
  const LinksStation& s = links_station();
  const LinksRequests& r = links_requests();
  if (auto_shutdown_off()) return;
  if (s.idle_timer && qe_get_ticks() - r.idle_since_ms > uint32_t(links_options().idle_ms)) {
    links_kill(kIdleMode);
    links_exit(0);
  } else if (!s.idle_timer && r.command_line_client && links_count_clients() == 0 && links_clients_check() == 0) {
    links_kill(kClientGoneMode);
    links_exit(0);
  }
}

void start_idle_timer() {
  links_station().idle_timer = true;
  links_requests().idle_since_ms = qe_get_ticks();
}

// Rshutdown handled here: true when t was answered without the link.
bool local_shutdown(int32_t t) {
  LinksStation& s = links_station();
  LinksRequests& r = links_requests();
  links_client_remove(links_caller_pid(t));
  const long clients = links_clients_check();
  if (clients == 0 && links_count_clients() == 0) {
    start_idle_timer();
    proto(kProtoServed, t, kRshutdown);
    answer(t);
    links_bulk_delete(t);
    return true;
  }
  const bool timer_old = s.idle_timer && qe_get_ticks() - r.idle_since_ms > uint32_t(links_options().idle_ms);
  if (clients == 0 && r.delayed_task < 0 && (!s.idle_timer || timer_old)) {
    r.delayed_task = t;
    r.delayed_since_ms = qe_get_ticks();
    links_log("shutdown of task %ld delayed", long(t));
    answer(t);
    return true;
  }
  return false;
}

void connected(int32_t t) {
  LinksRequests& r = links_requests();
  if (r.delayed_task >= 0) links_log("delayed shutdown of task %ld cancelled", long(r.delayed_task));
  r.delayed_task = -1;
  links_client_add(links_caller_pid(t));
  if (links_station().idle_timer && links_count_clients() == 0) r.command_line_client = false;
  links_station().idle_timer = false;
}

// Takes records off the link until the reply (or a kill) comes; the
// object server's commands in between run at once.
int32_t wait_reply(int32_t sent) {
  LinksLink& l = links();
  for (;;) {
    int32_t task = -1;
    const int32_t c = links_next_command(&task, kReplyWait);
    if (c == sent || c == kKill || l.shutting_down) return l.shutting_down ? kKill : c;
    if (c != -1) links_dispatch_request(c, task, -1);
  }
}

void set_event_mark(bool busy) {
  if (request_header* own = _qe_get_modul_addr()) reinterpret_cast<task_module*>(own)->events.flag = busy ? 1 : 6;
}

void serve_task(int32_t t) {
  LinksLink& l = links();
  LinksRequests& r = links_requests();
  ReplyCaller who = reply_caller(t);
  if (!who.module) {
    clear_bit(t);
    return;
  }
  const int32_t asked = who.module->header.command;
  proto(kProtoRequest, t, asked);
  if (l.debug) {
    const long ms = long(qe_get_ticks() - l.first_keep_alive_ms);
    char name[QE_FUNCTION_NAME_SIZE];
    qe_get_function_name(asked & 0xFF, name);
    links_log("(%ld) received client request %ld from %s", ms, long(asked), who.name.c_str());
    qe_write_protoA("CLIENT_REQUEST: (%d)(%d) %s()", int(ms), int(t), name);
  }
  if (asked == kRshutdown && local_shutdown(t)) return;
  // The link's polls wait no longer than a microsecond while a caller waits.
  r.serving = l.serving = true;
  const int32_t sent = links_request_number(asked, l.new_numbering);
  const RequestClass kind = links_request_class(sent);
  const bool send = links_request_supported(sent, links_connect().settings);
  set_event_mark(true);
  bool answered = false;
  int32_t reply = sent;
  if (send) {
    const std::vector<uint8_t> fields = links_request_fields(sent, request_source(t, who, sent));
    links_send_frame(sent, t, fields.data(), long(fields.size()), 0);
  }
  if (kind == RequestClass::kReply || (kind == RequestClass::kReplyIfSupported && send)) {
    r.waiting_task = t;
    reply = wait_reply(sent);
    if (reply == kKill) {
      // The shutdown answers the caller with -1.
      r.serving = l.serving = false;
      set_event_mark(false);
      links_dispatch_request(kKill, t, -1);
      links_answer_waiting();
      return;
    }
    r.waiting_task = -1;
    l.stats.last_write_ms = qe_get_ticks() - 1000;
    qe_flush();
    if (reply == sent) links_store_reply(sent, t, who);
    if (sent != kRshutdown) links_station().idle_timer = false;
    answered = true;
  } else if (kind == RequestClass::kReplyIfSupported) {
    who.module->header.count = -1;
    std::memset(who.args, 0, who.size >= 4 ? 4 : who.size);
    answered = true;
  } else if (kind == RequestClass::kConnect) {
    connected(t);
    answered = true;
  }
  r.serving = l.serving = false;
  proto(kProtoServed, t, reply);
  // A request nobody answers is still taken out of the set once it went,
  // or every later serve would send it again.
  set_event_mark(false);
  if (answered) answer(t);
  else clear_bit(t);
}

void delayed_shutdown_check() {
  LinksRequests& r = links_requests();
  if (r.delayed_task < 0 || qe_get_ticks() - r.delayed_since_ms <= kDelayedShutdownMs) return;
  if (links_count_clients() == 0 && links_clients_check() == 0) {
    links_dispatch_request(kKill, r.delayed_task, -1);
    links_exit(0);
  }
  links_log("delayed shutdown of task %ld dropped", long(r.delayed_task));
  r.delayed_task = -1;
}

}  // namespace

LinksRequests& links_requests() {
  static LinksRequests r;
  return r;
}

uint8_t* links_request_set() {
  const int32_t own = links().own_index;
  auto* m = reinterpret_cast<uint8_t*>(api_task_module(own));
  if (own <= 0 || !m) return nullptr;
  // The end of the station's own event data: it collects no events of its
  // own during a session, and the library looks for the set here.
  return m + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1);
}

void links_clear_request_set() {
  if (uint8_t* set = links_request_set()) std::memset(set, 0, size_t(qe_get_max_tasks() / 8 + 1));
  links_requests().command_line_client = links_options().remote_client >= 0;
  if (links_options().remote_client > 0) links_client_add(links_options().remote_client);
}

int links_find_request(int32_t* index) {
  const uint8_t* set = links_request_set();
  const int32_t n = qe_get_max_tasks();
  if (!set || n <= 0) return 0;
  LinksRequests& r = links_requests();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = (r.last_found + k) % n;
    if (set[i >> 3] & (1u << (i & 7))) {
      r.last_found = i;
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

int links_serve_request(int) {
  LinksStation& s = links_station();
  LinksLink& l = links();
  LinksRequests& r = links_requests();
  if (s.window_shown && s.status_closed) {
    links_fatal(kWindowClosed);
    return 0;
  }
  idle_end_check();
  if (l.sending || l.transfer || l.shutting_down || r.serving || s.state != StationState::kNormal) return 0;
  r.serving = true;
  s.state = StationState::kBusy;
  const int pumped = links_command_63(2);
  r.serving = false;
  int32_t t = -1;
  int result = pumped;
  if (pumped == 0 && links_find_request(&t)) {
    serve_task(t);
    result = 1;
  } else {
    delayed_shutdown_check();
  }
  s.state = StationState::kNormal;
  return result;
}

void links_answer_waiting() {
  LinksRequests& r = links_requests();
  const int32_t t = r.waiting_task;
  r.waiting_task = -1;
  if (t <= 0) return;
  if (task_module* m = api_task_module(t)) m->header.count = -1;
  answer(t);
}

int32_t links_client_request(int32_t command, const void* fields, long length) {
  LinksLink& l = links();
  const int32_t t = qe_get_task_table_id();
  links_send_frame(command, t == l.own_index ? -1 : t, fields, length, 0);
  const int32_t got = wait_reply(command);
  // The link counts as written a second ago: no keep-alive right behind.
  l.stats.last_write_ms = qe_get_ticks() - 1000;
  if (got != command || l.in.left() < 4) return -1;
  return int32_t(links_get_u32());
}

LinksHeldRecords::LinksHeldRecords() {
  LinksLink& l = links();
  if (l.in.data && l.in.pos > 0 && l.in.pos < l.in.length) {
    frame_.assign(l.in.data, l.in.data + l.in.length);
    pos_ = l.in.pos;
  }
  l.in.pos = l.in.length;
}

LinksHeldRecords::~LinksHeldRecords() {
  LinksLink& l = links();
  if (frame_.empty()) return;
  if (l.receive.size() < frame_.size()) l.receive.resize(frame_.size());
  std::copy(frame_.begin(), frame_.end(), l.receive.begin());
  l.in = FrameCursor{l.receive.data(), long(frame_.size()), pos_, l.in.swap};
}

}  // namespace qe::link
