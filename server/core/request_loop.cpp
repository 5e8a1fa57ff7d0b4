#include "request_loop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "answer_wakes.h"
#include "api_area_server.h"
#include "command_table.h"
#include "pointer_grab.h"
#include "pointer_hover.h"
#include "pointer_input.h"
#include "library/transport/commands.h"
#include "library/trace/debug_channel.h"
#include "exception_report.h"
#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/task_registration.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "server_proto.h"
#include "server/forms/new_design.h"
#include "server/forms/window_records.h"
#include "standin_server.h"
#include "task_identity.h"
#include "tasks.h"
#include "tooltip_window.h"
#include "window_stack.h"
#include "library/transport/transport.h"
#include "platform/futex.h"
#include "platform/message_port.h"
#include "server/web/web_server.h"
#include "server/win32/display_open.h"
#include "server/win32/popup_menu.h"

namespace qe {

int32_t error_word = -1;

namespace {

constexpr int kPendingMax = 99;
constexpr int32_t kFixedStep = 968;
constexpr int32_t kErrorRecordSlot = 300;
constexpr int32_t kErrorRecordArgs = 20;
constexpr int32_t kDeinit = 174;

// Protocol control records of an exchange.
constexpr int32_t kCtrlBatch = 8;
constexpr int32_t kCtrlAnswered = 9;
constexpr int32_t kCtrlWake = 10;
constexpr int32_t kCtrlRequest = 44;
constexpr int32_t kCtrlResult = 45;

std::vector<int32_t> g_pending;
int32_t g_last_answered = 0;
int32_t g_last_answered_task = -1;
int32_t g_last_refused = -1;

// Commands whose request size the server computes; every other one is 968 bytes long.
constexpr bool variable_size(int32_t c) {
  switch (c) {
    case 10: case 19: case 21: case 24: case 28: case 32: case 34: case 35: case 36: case 38:
    case 40: case 42: case 44: case 48: case 50: case 51: case 52: case 61: case 64: case 71:
    case 76: case 77: case 92: case 113: case 123: case 141: case 144: case 153: case 156:
    case 157: case 171: case 172: case 177: case 178: case 186: case 193: case 194:
    case 1: case 6: case 12: case 20: case 67: case 73: case 102: case 130: case 167:
      return true;
    default:
      return false;
  }
}

int32_t word_at(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Units of a zero-terminated 16-bit text at p, scanning at most `limit` bytes.
int32_t text_units(const char* p, size_t limit) {
  int32_t n = 0;
  for (size_t k = 0; k + 1 < limit; k += 2, ++n) {
    uint16_t u;
    std::memcpy(&u, p + k, 2);
    if (!u) break;
  }
  return n;
}

// Bytes from p to the end of the current task's argument area.
size_t room_from(const char* p) {
  ServerArea& a = server_area();
  const char* end = a.arguments(current_call().task) + a.data_size();
  return p < end ? static_cast<size_t>(end - p) : 0;
}

int32_t inline_text_units(const char* args, int k) {
  const char* p = args + 4 * k;
  return text_units(p, room_from(p));
}

void set_busy(int32_t task, uint8_t value) {
  ServerArea& a = server_area();
  if (task >= 0 && task < a.tasks()) {
    std::atomic_thread_fence(std::memory_order_release);
    a.busy()[task] = value;
  }
}

void proto_ctrl(int32_t kind, int32_t task, int32_t a, int32_t b, int32_t c) {
  if (server_protocol_on()) write_task_proto_ctrl(kind, task, a, b, c);
}

// A text line led by the exit marker.
void proto_exit_line(const std::string& text) {
  if (server_protocol_on()) write_protocol_line((std::string(1, static_cast<char>(QE_PROTO_EXIT)) + text).c_str());
}

std::string command_name(int32_t command) {
  char name[QE_FUNCTION_NAME_SIZE];
  qe_get_function_name(command, name);
  return name;
}

// "name() failed, "text", (0x...)": the text is that of the error number, the
// error word's low byte (its higher bits name the module and source line).
void proto_failed(int32_t command, int32_t error) {
  if (!server_protocol_on()) return;
  char text[QE_FUNCTION_NAME_SIZE];
  qe_get_function_name(QE_ERROR_TEXT_BASE + (error & 0xff), text);
  char line[300];
  std::snprintf(line, sizeof line, "%s() failed, \"%s\", (0x%lx)", command_name(command).c_str(), text,
                static_cast<unsigned long>(static_cast<uint32_t>(error)));
  proto_exit_line(line);
}

// Whether a running interaction refuses `command` of the current task because
// its first two arguments (tree, object) name the interaction object itself.
bool refused_by_interaction(int32_t command, const int32_t* args) {
  ServingStates& s = serving_states();
  const obj_rec* object = s.interaction_record;
  if (!s.interaction_object || !object) return false;
  if (!find_window_of_obj(object)) {
    // Its window is gone: the interaction is over.
    s.interaction_object = false;
    s.interaction_record = nullptr;
    return false;
  }
  switch (object->typ) {
    case 6: case 7: case 8: case 21: case 26: case 32: case 33: case 36: break;
    default: return false;
  }
  bool listed = false;
  switch (command) {
    case 3: case 24: case 36: case 42: case 44: case 47: case 61: case 71: case 83: case 97: case 102:
    case 108: case 116: case 144: case 151: case 181: case 193:
      listed = true;
      break;
    case 9: case 28: case 32: case 34: case 73: case 76: case 128: case 172:
      listed = !s.procedure_permit;
      break;
    default:
      break;
  }
  if (!listed) return false;
  const int32_t saved_error = error_word;  // a failed lookup is no error of the request
  const bool same = find_obj(args[0], args[1]) == object;
  error_word = saved_error;
  return same;
}

}  // namespace

// The error record at slot 300 of task 0's argument area: command, error word,
// argument count, the arguments, the system error number and its text.
void fill_error_record(int32_t command, int32_t error, int32_t count, const int32_t* args,
                       int32_t system_error) {
  ServerArea& a = server_area();
  char* rec = a.arguments(0) + 4 * kErrorRecordSlot;
  count = std::clamp(count, 0, kErrorRecordArgs);
  int32_t words[3 + kErrorRecordArgs + 1];
  words[0] = command;
  words[1] = error;
  words[2] = count;
  for (int32_t i = 0; i < count; ++i) words[3 + i] = args[i];
  words[3 + count] = system_error;
  size_t bytes = static_cast<size_t>(4 + count) * 4;
  std::memcpy(rec, words, bytes);
  const char* text = system_error ? std::strerror(system_error) : "";
  size_t room = static_cast<size_t>(a.data_size()) - 4 * kErrorRecordSlot - bytes - 1;
  size_t n = std::min(std::strlen(text), room);
  std::memcpy(rec + bytes, text, n);
  rec[bytes + n] = 0;
}

namespace {

// Whether another task's request waits already: the loop goes on to it.
bool others_waiting() {
  ServerArea& a = server_area();
  return !g_pending.empty() || fifo_used_bounded(a.request_fifo(), a.request_fifo_capacity()) >= 4;
}

// Posts the answer 10000 + task to the task's process, once: a client that
// does not read its port finds the answer through its busy byte instead.
void answer_task(int32_t task) {
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  if (!e) return;
  // The process that registered, not the pid of the table: any client can write that.
  int32_t process = task_identity(task).process.pid;
  g_last_answered = process;
  g_last_answered_task = task;
  // A task that waits on its answer word is woken there, and only when it
  // sleeps (one that still looks at the word sees the change itself); the
  // message is for those that wait on their port.
  answer_word* w = a.answer(task);
  __atomic_store_n(&w->server_cpu, platform::current_cpu(), __ATOMIC_RELAXED);
  __atomic_fetch_add(&w->sequence, 1u, __ATOMIC_SEQ_CST);
  const int32_t waiting = __atomic_load_n(&w->waiting, __ATOMIC_SEQ_CST);
  if (waiting == QE_ANSWER_WATCHED || waiting == QE_ANSWER_ASLEEP) {
    if (waiting == QE_ANSWER_ASLEEP) wake_answer(&w->sequence, others_waiting());
    e->last_request_tick = static_cast<int32_t>(qe_get_ticks());
    return;
  }
  platform::Message m;
  m.message = 10000 + static_cast<uint32_t>(task);
  platform::Post r = platform::post(process, m);
  if (r == platform::Post::NoPort) {
    const int error = errno;
    char line[200];
    std::snprintf(line, sizeof line, "PostThreadMessage(%d) failed, %s", 10000 + task, std::strerror(error));
    proto_exit_line(line);
    errno = error;
    char name[130];
    entry_name(*e, name, sizeof name);
    qe_dll_printf("Sarvint9: PostThreadMessage(%d) failed, task_ID=%d, pid=%d, process=%s, %s\n",
                  10000 + task, task, process, name, std::strerror(errno));
  }
  e->last_request_tick = static_cast<int32_t>(qe_get_ticks());
}

// What a transmission drew reaches the screen before its answer, so that a
// client asking by its next call finds it shown (and that call does not pay
// for the copy).
void present_drawing() {
  if (platform::Display* d = screen_state().display.get()) d->flush();
}

// Puts a task back at the end of the request fifo.
void requeue(int32_t task) {
  ServerArea& a = server_area();
  fifo_write_bounded(a.request_fifo(), a.request_fifo_capacity(), &task, sizeof task);
}

bool connect_waiting() {
  ServerArea& a = server_area();
  return fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >=
         static_cast<long>(sizeof(registration_record));
}

bool task_live(int32_t task) {
  task_entry* e = server_area().entry(task);
  return e && e->pid != -1 && e->pid != 0;
}

// The header behind request `h` (arguments at `args`) of a batch, or null when
// it would not lie inside the task's argument area.
char* next_header(const char* h, char* args) {
  int32_t command = word_at(h + 12) & 0xff;
  int32_t step = variable_size(command) ? get_reply_size(h, args) : kFixedStep;
  size_t room = room_from(args);
  if (static_cast<size_t>(step) + sizeof(request_header) > room) return nullptr;
  return args + step;
}

// Arguments of header h: the first request's lie behind the event area, the
// others' right behind their header.
char* arguments_of(char* h, char* first) {
  return h == first ? server_area().arguments(current_call().task)
                    : h + sizeof(request_header);
}

// The resource a waiting rs_free of `task` names: its first argument, -1
// for the task's current one.
int32_t freed_resource(int32_t task) {
  int32_t n = -1;
  std::memcpy(&n, server_area().arguments(task), sizeof n);
  const task_entry* e = server_area().entry(task);
  return n == -1 && e ? e->current_resource : n;
}

}  // namespace

int32_t last_answered_process() { return g_last_answered; }

bool last_answered_shares_cpu() {
  answer_word* w = server_area().answer(g_last_answered_task);
  // The word is the client's to write: only compared, never trusted further.
  return w && __atomic_load_n(&w->client_cpu, __ATOMIC_RELAXED) == platform::current_cpu();
}

int32_t fail_request(int32_t error_number, int line) {
  error_word = (kRequestLoopModule << 24) | ((line & 0xffff) << 8) | (error_number & 0xff);
  return QE_FAILURE;
}

ServingStates& serving_states() {
  static ServingStates s;
  return s;
}

int32_t get_reply_size(const char* header, const char* args) {
  // One size rule for both sides: the library's, fed with what lies inside
  // the task's own argument area (a text outside it counts as empty).
  // A copy, as the client may change its area meanwhile; on the stack, as
  // this runs for every request.
  std::array<int32_t, 256> copy;
  const size_t slots = std::min<size_t>(room_from(args) / 4, copy.size());
  if (slots) std::memcpy(copy.data(), args, slots * 4);
  std::span<const int32_t> words(copy.data(), slots);
  RequestTexts texts;
  texts.inline_units = [&](uint32_t k) -> int64_t { return inline_text_units(args, static_cast<int>(k)); };
  texts.at_address = [&](int32_t address) -> int64_t {
    auto* p = static_cast<const char*>(current_call().resolve(address, 2));
    return p ? text_units(p, room_from(p)) : -1;
  };
  return request_size(static_cast<uint32_t>(word_at(header + 12)), static_cast<uint32_t>(word_at(header + 16)),
                      words, server_area().data_size(), texts);
}

int accept_connect() {
  ServerArea& a = server_area();
  registration_record rec;
  if (fifo_read_bounded(a.new_task_fifo(), a.new_task_fifo_capacity(), &rec, sizeof rec) !=
      static_cast<long>(sizeof rec))
    return 1;
  // The name field need not be terminated: it is cut at the field's end.
  char name[sizeof rec.name + 1];
  std::memcpy(name, rec.name, sizeof rec.name);
  name[sizeof rec.name] = 0;
  platform::forget_bell(rec.pid);
  if (rec.answer_pid != rec.pid) platform::forget_bell(rec.answer_pid);
  register_task(name, rec.pid, rec.parent);
  // Signal 1 in every case: a refused client finds out from the table.
  if (rec.answer_pid > 0) qe_kill(rec.answer_pid, QE_SIG_WAKE);
  return 1;
}

void accept_all_connects() {
  ServerArea& a = server_area();
  // Bounded by the fifo's records: a client that writes all the time cannot keep the server here.
  for (int32_t k = 0; a.attached() && k < a.tasks() && connect_waiting(); ++k) accept_connect();
}

int take_pending_requests(int32_t* out) {
  ServerArea& a = server_area();
  qe_fifo_header* fifo = a.request_fifo();
  const int32_t capacity = a.request_fifo_capacity();
  // As many as the pending list has room for; the rest stays queued.
  long k = std::min<long>(fifo_used_bounded(fifo, capacity) / 4,
                          kPendingMax - static_cast<long>(g_pending.size()));
  if (k >= 1) {
    std::array<int32_t, kPendingMax> indices;
    long got = fifo_read_bounded(fifo, capacity, indices.data(), k * 4) / 4;
    for (long i = 0; i < got; ++i) {
      int32_t t = indices[static_cast<size_t>(i)];
      // Indices a client took back (-1) or never had are dropped, and a task is listed once.
      if (t < 1 || t >= a.tasks() || !task_live(t)) continue;
      if (std::find(g_pending.begin(), g_pending.end(), t) != g_pending.end()) continue;
      g_pending.push_back(t);
      set_busy(t, 1);
    }
  }
  if (!out) return static_cast<int>(g_pending.size());
  *out = -1;
  if (g_pending.empty()) return -1;

  auto chosen = g_pending.begin();
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it)
    if (task_live(*it) && entry_name_is(*a.entry(*it), "ZuDiveriz")) {
      chosen = it;
      break;
    }
  int32_t task = *chosen;
  g_pending.erase(chosen);

  ServingStates& s = serving_states();
  if (!s.interaction_object) {
    g_last_refused = -1;
  } else if (task == g_last_refused) {
    requeue(task);
    int32_t first = -1;
    if (fifo_used_bounded(fifo, capacity) >= 8 && fifo_read_bounded(fifo, capacity, &first, 4) == 4 && first >= 1 &&
        first < a.tasks())
      task = first;
    else
      task = -1;
  }
  if (task >= 0) set_busy(task, 2);
  *out = task;
  return task;
}

bool append_pending(int32_t task) {
  take_pending_requests(nullptr);
  if (task_is_pending(task) || static_cast<int>(g_pending.size()) >= kPendingMax) return false;
  g_pending.push_back(task);
  return true;
}

bool task_is_pending(int32_t task) {
  return std::find(g_pending.begin(), g_pending.end(), task) != g_pending.end();
}

int serve_next_client() {
  ServingStates& s = serving_states();
  ServerArea& a = server_area();
  if (!a.attached() || s.drawing_pass || s.geometry_update || s.raise_in_progress) return 0;
  if (connect_waiting()) {
    accept_connect();
    return 0;
  }
  int32_t task = -1;
  take_pending_requests(&task);
  if (task < 0) return 0;
  int32_t r = run_task_request(task);
  return r == 0 ? 1 : 0;
}

int32_t run_task_request(int32_t task) {
  ServingStates& s = serving_states();
  ServerArea& a = server_area();
  task_module* m = a.module(task);
  if (!m) return -1;
  if (s.raise_in_progress) {
    requeue(task);
    return -1;
  }
  int32_t command = m->header.command & 0xff;
  if (command == 14 && (s.tooltip_up || s.form_drawing || s.text_list_interaction ||
                        (!s.serving_step && !s.button_interaction)) &&
      form_redraw_window_of_current_task(task)) {
    if (s.tooltip_up || s.form_drawing) s.redraw_refused = true;
    if (s.text_list_interaction) s.popup_refused = true;
    requeue(task);
    proto_exit_line("qe_form_redraw() blocked");
    return -1;
  }
  if ((command == 13 || command == 160) && (s.interaction_object || s.touch_active) &&
      s.modal_window) {
    s.redraw_refused = true;
    requeue(task);
    proto_exit_line("qe_form_draw() blocked");
    return -1;
  }
  if (s.executing || s.frame_action) {
    // A nested pass runs inside a handler: only what cannot disturb it is admitted.
    bool admitted = false, last_rule = false;
    if (error_word == -1) {
      if (command == 138) {
        admitted = s.gesture_pump;
        if (!admitted) s.popup_refused = true;
      } else if (task == s.interaction_task) {
        if (command != 9 && command != 73) last_rule = true;
      } else if (task != current_task()) {
        admitted = true;
      } else if (command == 41 || command == kDeinit ||
                 ((command == 117 || command == 166 || command == 167) && !s.gesture_performed)) {
        last_rule = true;
      } else {
        admitted = true;
      }
    } else {
      last_rule = true;
    }
    if (last_rule) {
      if (command == 138) s.popup_refused = true;
      else if (command == 41) admitted = !resource_shown(freed_resource(task));
    }
    if (!admitted) {
      requeue(task);
      return QE_FAILURE;
    }
  }
  int32_t saved_task = current_task();
  int32_t saved_resource = current_rsc();
  int32_t r = exec_api_requests(task);
  welcome_new_browsers();
  set_current_task(saved_task);
  if (const rsc_rec* saved = rsc_slot(saved_resource); saved && saved->name && saved->name[0])
    rs_change(saved_resource);
  error_word = -1;
  return r;
}

int32_t exec_api_requests(int32_t task) {
  ServingStates& s = serving_states();
  ServerArea& a = server_area();
  ServerState& st = server_state();
  task_module* m = a.module(task);
  task_entry* e = a.entry(task);
  if (!m || !e) return -1;
  bool was_executing = s.executing;
  s.executing = true;
  set_current_task(task);

  char* first = reinterpret_cast<char*>(m);
  int32_t n = m->header.batch;
  m->header.batch = 0;
  proto_ctrl(kCtrlBatch, task, n, 0, 0);
  // A batch cannot hold more requests than headers fit into the argument area.
  n = std::clamp(n, 1, a.data_size() / static_cast<int32_t>(sizeof(request_header)));

  Call& call = current_call();
  call = Call();
  call.task = task;
  char* h = first;
  char* args = a.arguments(task);
  char* failed_header = nullptr;
  int32_t failed_count = 0;
  bool deinit = false;
  bool popup_after = false;  // an asynchronous popup opens once the client has its answer
  int32_t executed = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) {
      h = next_header(h, args);
      if (!h) {
        fail_request(kWrongAddress, __LINE__);
        fill_error_record(-1, error_word, 0, nullptr, 0);
        break;
      }
      args = h + sizeof(request_header);
    }
    // Browsers are served between two commands.
    httpd_serve_between_commands();
    auto* hdr = reinterpret_cast<request_header*>(h);
    int32_t command = hdr->command & 0xff;
    error_word = -1;
    if (command >= kCommandSlots || !command_handler(command)) {
      int32_t none[1] = {};
      fill_error_record(command, -1, 0, none, 0);
      call = Call();
      set_busy(task, 0);
      s.executing = was_executing;
      return -1;
    }
    int32_t count = hdr->count & 0xff;
    size_t room = room_from(args);
    int32_t first_args[2] = {};
    std::memcpy(first_args, args, std::min(room, sizeof first_args));
    if (refused_by_interaction(command, first_args)) {
      // The whole transmission runs again once the interaction is over.
      proto_exit_line(command_name(command) + "() blocked");
      requeue(task);
      g_last_refused = task;
      m->header.batch = n;
      call = Call();
      set_busy(task, 1);
      s.executing = was_executing;
      return QE_FAILURE;
    }
    call = Call();
    call.command = command;
    call.task = task;
    call.resource = e->current_resource;
    call.args = args;
    call.room = room;
    std::memcpy(call.arg, args, std::min(room, sizeof call.arg));
    if (command == kDeinit) {
      call.arg[1] = 0;
      count = 2;
    }
    call.count = count;
    note_pointer_grab(command, task);

    proto_ctrl(kCtrlRequest, task, command, i, n);
    // A window opening, drawn or closing and a pop-up menu take a showing tooltip down.
    if (tooltip_window() && (command == 7 || command == 13 || command == 14 || command == 138)) show_tooltip(0);
    int32_t result;
    if (static_cast<size_t>(count) * 4 > room) {
      // More arguments than the task's own area holds: refused like a bad address.
      result = fail_request(kWrongAddress, __LINE__);
    } else {
      if (st.command_proto && !st.api_protocol) {
        char line[200];
        char name[QE_FUNCTION_NAME_SIZE];
        qe_get_function_name(command, name);
        std::snprintf(line, sizeof line, "%s(%ld,%ld,%ld,%ld) %ld of %ld, rsc=%ld", name, static_cast<long>(call.arg[0]),
                      static_cast<long>(call.arg[1]), static_cast<long>(call.arg[2]),
                      static_cast<long>(call.arg[3]), static_cast<long>(i + 1),
                      static_cast<long>(n), static_cast<long>(call.resource));
        write_server_proto(0, line);
      }
      if (st.mem_proto) qe_mem_stat();
      errno = 0;
      if (command == test_fault_command()) deliberate_fault();
      result = command_handler(command)(call);
      if (command == 138 && (call.arg[4] & kPopupAsync) && result == 1 && held_popup() != platform::kNoMenu)
        popup_after = true;
      if (st.mem_proto) {
        const int error = errno;
        qe_mem_stat();
        errno = error;
      }
    }
    int32_t system_error = errno;
    proto_ctrl(kCtrlResult, task, result, 0, 0);
    ++executed;
    hdr->count = result;
    if (i + 1 < n && error_word == -1) hdr->count = count;
    Call done = call;
    call = Call();
    call.task = task;  // later headers of the batch are found inside this task's area
    // The resource a task switched to or loaded stays its own between requests.
    if (command == 40 || command == 43 || command == 169) e->current_resource = current_rsc();
    if (command == kDeinit) {
      deinit = true;
      break;
    }
    if (error_word != -1) {
      fill_error_record(command, error_word, done.count, done.arg, system_error);
      proto_failed(command, error_word);
      failed_header = h;
      failed_count = count;
      break;
    }
  }

  call = Call();
  if (deinit) {
    proto_ctrl(kCtrlAnswered, task, 0, 0, 0);
    set_busy(task, 0);
    s.executing = was_executing;
    proto_ctrl(kCtrlWake, task, -1, 0, 0);
    return 0;
  }
  bool failed = error_word != -1;
  if (failed) {
    // The client reads its result from the batch's last header; the failing
    // one and the last one both carry the failure.
    // The size of a variable request follows from its argument count: the
    // failing header keeps it until the last header has been found.
    if (failed_header) reinterpret_cast<request_header*>(failed_header)->count = failed_count;
    char* last = failed_header;
    char* walk = failed_header ? failed_header : first;
    call.task = task;
    for (int32_t index = failed_header ? executed - 1 : 0; walk && index + 1 < n; ++index) {
      walk = next_header(walk, arguments_of(walk, first));
      if (walk) last = walk;
    }
    current_call() = Call();
    if (failed_header) reinterpret_cast<request_header*>(failed_header)->count = QE_FAILURE;
    if (last) reinterpret_cast<request_header*>(last)->count = QE_FAILURE;
    else m->header.count = QE_FAILURE;
  }
  // Before anything a waiting client looks at tells it the answer is there.
  present_drawing();
  m->header.batch = failed ? 2 : 0;
  m->header.status = 2;
  proto_ctrl(kCtrlAnswered, task, 0, 0, 0);
  set_busy(task, 0);
  answer_task(task);
  s.executing = was_executing;
  if (popup_after) {
    const PointerPosition p = pointer_position();
    (void)popup_menu(nullptr, 0, p.x, p.y, 0, kPopupShowBuilt);
  }
  return 0;
}

}  // namespace qe
