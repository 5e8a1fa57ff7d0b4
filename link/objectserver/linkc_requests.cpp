// Executing one local client's batch: the batch walk, the local table, the
// forwarding, the server's error answer and the client's wake-up.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/signals.h"
#include "library/objects/texts.h"
#include "library/qe_types.h"
#include "library/trace/trace.h"
#include "library/transport/commands.h"
#include "link/frames/answered_commands.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_execute.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_local.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/answer_wakes.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "platform/message_port.h"

namespace qe::link {
namespace {

constexpr int32_t kCtrlBatch = 8;
constexpr int32_t kCtrlAnswered = 9;
constexpr int32_t kCtrlRequest = 44;
constexpr int32_t kCtrlResult = 45;
constexpr int32_t kStatusExecuting = 5;
constexpr int32_t kStatusDone = 2;
constexpr int32_t kDeinit = 174;
constexpr int32_t kFlush = 4;
constexpr long kSendAbove = 1000;
constexpr uint32_t kFlushByCommand = 0x10;
constexpr uint32_t kAnswerMessage = 10000;
constexpr uint8_t kLocalMark = 0x20;

void proto(int32_t kind, int32_t task, int32_t a, int32_t b, int32_t c) {
  if (server_protocol_on()) write_task_proto_ctrl(kind, task, a, b, c);
}

void set_busy(int32_t task, uint8_t v) {
  ServerArea& a = server_area();
  if (task < 0 || task >= a.tasks()) return;
  __atomic_store_n(&a.busy()[task], v, __ATOMIC_RELEASE);
}

void set_status(int32_t task, int32_t status) {
  if (task_module* m = server_area().module(task)) __atomic_store_n(&m->header.status, status, __ATOMIC_RELEASE);
}

// Bytes from p to the end of the task's argument area.
size_t room_from(int32_t task, const char* p) {
  ServerArea& a = server_area();
  const char* end = a.arguments(task) + a.data_size();
  return p >= a.arguments(task) && p < end ? size_t(end - p) : 0;
}

// The header after request h (arguments at args), or null when it would not
// lie inside the task's argument area. The sizes are the server's.
char* next_header(int32_t task, const char* h, char* args) {
  current_call() = Call();
  current_call().task = task;
  const int32_t step = get_reply_size(h, args);
  if (step < 0 || size_t(step) + sizeof(request_header) > room_from(task, args)) return nullptr;
  return args + step;
}

// "name() failed, text (0x...)" with the error text of its number.
void proto_failed(int32_t command, int32_t error) {
  if (!server_protocol_on()) return;
  char colour[8] = {}, name[QE_FUNCTION_NAME_SIZE] = {}, text[QE_FUNCTION_NAME_SIZE] = {};
  qe_make_text_ctrlA(colour, -1, -1, 9, -1);
  qe_get_function_name(command, name);
  qe_get_function_name(QE_ERROR_TEXT_BASE + (error & 0xff), text);
  char line[400];
  std::snprintf(line, sizeof line, "%c%s%s() failed, %s (0x%lx)", char(QE_PROTO_EXIT), colour, name, text,
                static_cast<unsigned long>(uint32_t(error)));
  write_protocol_line(line);
}

// The request at h with its arguments, as the table and the forwarder see it.
LocalRequest request_at(int32_t task, request_header* h, char* args) {
  LocalRequest r;
  r.command = h->command & 0xff;
  r.task = task;
  r.count = h->count & 0xff;
  r.args = args;
  r.room = room_from(task, args);
  std::memcpy(r.arg, args, std::min(r.room, sizeof r.arg));
  for (int k = 0; k < kForwardSlots; ++k) r.words[k] = r.arg[k];
  return r;
}

bool station_only(int32_t task) {
  const task_entry* e = server_area().entry(task);
  return e && e->current_resource < -1;
}

// The local table, the bookkeeping and the forwarding of one command. False
// when the batch stops (the client left).
bool run_command(LocalRequest& r) {
  LinkcLink& l = linkc();
  if (size_t(r.count) * 4 > r.room) {
    fail_request(kWrongAddress, __LINE__);
    return true;
  }
  if (!station_only(r.task) && r.command >= 3 && r.command <= 207) linkc_local_handling(r);
  linkc_resource_bookkeeping(r);
  if (error_word != -1 || !r.forward) return true;
  if (r.command == kDeinit) linkc_session().deinit_pending = 1;
  l.answer_mode = true;
  int32_t result = linkc_forward_request(r.command, r.task, std::min(r.count, kForwardSlots), r.words);
  l.answer_mode = false;
  // A failure the station reported keeps the error record the forwarder wrote.
  // Only the station's answer replaces the local result: a queued command
  // (an object inserted here, say) keeps what the local copy returned.
  if (r.command != kDeinit) {
    if (r.command == 43 || r.command == 169) r.result = linkc_after_load(r, result);
    // A command outside the answer-set that waited all the same (116 reading
    // pixels back) takes the station's result too.
    else if (linkc_command_awaits_answer(r.command) || linkc_forward_state().answered || error_word != -1)
      r.result = result;
    return true;
  }
  linkc_free_task(r.task);
  proto(kCtrlAnswered, r.task, 0, 0, 0);
  set_busy(r.task, 0);
  LinkcSession& s = linkc_session();
  const bool ended = s.deinit_pending > 1;
  s.deinit_pending = 0;
  if (ended) linkc_shutdown(kReasonDeinit);
  return false;
}

// The client reads the result from the last header of its batch: the failing
// one and the last both carry the failure.
void mark_failed(int32_t task, char* failed, char* args, int32_t index, int32_t n) {
  request_header* h = reinterpret_cast<request_header*>(failed);
  char* last = failed;
  for (int32_t i = index; last && i + 1 < n; ++i) {
    char* next = next_header(task, last, args);
    if (!next) break;
    last = next;
    args = next + sizeof(request_header);
  }
  h->count = QE_FAILURE;
  reinterpret_cast<request_header*>(last)->count = QE_FAILURE;
}

void send_at_batch_end(int32_t executed) {
  LinkcLink& l = linkc();
  if (l.write_pos <= kSendAbove) return;
  ForwardState& f = linkc_forward_state();
  const bool tcp = l.socket >= 0;
  if (tcp && (linkc_program().request.flags & kFlushByCommand) && executed <= f.queued) {
    l.answer_mode = true;
    linkc_forward_request(kFlush, linkc_tasks().current, 0, nullptr);
    l.answer_mode = false;
    return;
  }
  linkc_send_frame();
}

}  // namespace

void linkc_execute_task(int32_t task) {
  ServerArea& a = server_area();
  LinkcTasks& t = linkc_tasks();
  linkc_session().remote_file_mode = false;
  task_module* m = a.module(task);
  task_entry* e = a.entry(task);
  if (!m || !e) return;
  if (task != t.current) linkc_send_frame();
  t.current = task;
  set_current_task(task);
  if (e->current_resource >= 0) rs_change(e->current_resource);
  set_status(task, kStatusExecuting);
  set_status(0, kStatusExecuting);
  int32_t n = m->header.batch;
  m->header.batch = 0;
  proto(kCtrlBatch, task, n, 0, 0);
  n = std::clamp(n, 1, a.data_size() / int32_t(sizeof(request_header)));
  char* h = reinterpret_cast<char*>(m);
  char* args = a.arguments(task);
  int32_t executed = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) {
      char* next = next_header(task, h, args);
      if (!next) {
        fail_request(kWrongAddress, __LINE__);
        fill_error_record(-1, error_word, 0, nullptr, 0);
        reinterpret_cast<request_header*>(h)->count = QE_FAILURE;
        break;
      }
      h = next;
      args = h + sizeof(request_header);
    }
    auto* hdr = reinterpret_cast<request_header*>(h);
    LocalRequest r = request_at(task, hdr, args);
    error_word = -1;
    proto(kCtrlRequest, task, r.command, i, n);
    ++executed;
    if (!run_command(r)) {  // the client left: nobody waits for an answer
      current_call() = Call();
      set_status(0, 0);
      return;
    }
    proto(kCtrlResult, task, r.result, 0, 0);
    if (error_word != -1) {
      fill_error_record(r.command, error_word, r.count, r.arg, 0);
      proto_failed(r.command, error_word);
      mark_failed(task, h, args, i, n);
      error_word = -1;
      break;
    }
    hdr->count = i + 1 < n ? r.count : r.result;
  }
  current_call() = Call();
  send_at_batch_end(executed);
  set_status(0, 0);
  set_status(task, kStatusDone);
  proto(kCtrlAnswered, task, 0, 0, 0);
  set_busy(task, 0);
  linkc_answer_task(task);
}

void linkc_answer_task(int32_t task) {
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  if (!e || e->pid == -1) return;
  if (answer_word* w = a.answer(task)) {
    __atomic_fetch_add(&w->sequence, 1u, __ATOMIC_SEQ_CST);
    const int32_t waiting = __atomic_load_n(&w->waiting, __ATOMIC_SEQ_CST);
    if (waiting == QE_ANSWER_WATCHED || waiting == QE_ANSWER_ASLEEP) {
      if (waiting == QE_ANSWER_ASLEEP) wake_answer(&w->sequence, false);
      e->last_request_tick = int32_t(qe_get_ticks());
      return;
    }
  }
  const int32_t pid = linkc_task_pid(task);
  if (pid <= 0) return;
  platform::Message msg;
  msg.message = kAnswerMessage + uint32_t(task);
  // A client that died meanwhile has no port: nothing waits for it.
  if (platform::post(pid, msg) == platform::Post::NoPort)
    qe_write_protoA("PostThreadMessage(%d) failed, %s", int(kAnswerMessage) + task, std::strerror(errno));
  e->last_request_tick = int32_t(qe_get_ticks());
}

void linkc_mark_local_object(int32_t tree, int32_t object) {
  const int32_t saved = error_word;
  if (obj_rec* o = find_obj_writable(tree, object)) reinterpret_cast<uint8_t*>(o)[104] |= kLocalMark;
  error_word = saved;
  linkc_put_u32(uint32_t(object));
}

}  // namespace qe::link
