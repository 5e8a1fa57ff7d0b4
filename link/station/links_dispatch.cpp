// The dispatcher: the proxy task of a record's sender, the commands served
// here, the executor, and the answer frame.
#include "link/station/links_dispatch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/transport/api_area.h"
#include "library/transport/command_table.h"
#include "library/transport/messages.h"
#include "library/transport/transport.h"
#include "link/frames/answered_commands.h"
#include "link/frames/link_log.h"
#include "link/station/links_bulk.h"
#include "link/station/links_files.h"
#include "link/station/links_frames.h"
#include "link/station/links_proxy.h"
#include "link/station/links_pump.h"
#include "link/station/links_station.h"
#include "link/station/links_resources.h"
#include "link/station/links_status.h"
#include "link/station/links_connect.h"

namespace qe::link {
namespace {

constexpr int32_t kNoop = 219;
constexpr int32_t kTimer = 4;
constexpr int kTextUnknown = 12;
constexpr int32_t kFailMode = 0x10101;  // an executor-less command with data
constexpr int32_t kRefused = int32_t(0xff439eb2);

void note_task_switch() {
  const int32_t words[3] = {qe_get_task_table_id(), 0, 0};
  trace_words(44, nullptr, words, 3);
}

void debug_line(int32_t command) {
  const task_entry* table = qe_get_task_table();
  const int32_t t = qe_get_task_table_id();
  std::string name;
  if (table && t > 0 && t < qe_get_max_tasks())
    for (size_t i = 0; i < 64 && table[t].name[i]; ++i) name += char(table[t].name[i]);
  const int32_t pid = table && t > 0 && t < qe_get_max_tasks() ? table[t].pid : -1;
  const char* cname = command >= 0 && size_t(command) < command_name_table.size() && command_name_table[size_t(command)]
                          ? command_name_table[size_t(command)]
                          : "";
  const int32_t rsc = table && t > 0 && t < qe_get_max_tasks() ? table[t].current_resource : -1;
  std::string rsc_name = "none";
  if (const char16_t* n = rsc >= 0 ? links_rs_name(rsc) : nullptr) {
    rsc_name.clear();
    for (; *n; ++n) rsc_name += *n < 0x100 ? char(*n) : '?';
  }
  links_log("%ld: %s(%d)(0x%x) %s() rsc:%ld,%s", long(qe_get_ticks() - links_station().start_ms), name.c_str(), int(t),
            unsigned(pid), cname, long(rsc), rsc_name.c_str());
}

// One int16 field, the call, its result: 5, 14, 21, 54, 57, 153.
bool one_field_call(int32_t command) {
  LinksLink& l = links();
  switch (command) {
    case 5: l.result = qe_diff_draw(links_get_u16()); return true;
    case 14: l.result = qe_form_redraw(int32_t(links_get_u32())); return true;
    case 21: l.result = qe_free_icon(links_get_u16()); return true;
    case 54: links_get_u32(); l.result = qe_grab_buttons(); return true;
    case 57: links_get_u32(); l.result = qe_ungrab_buttons(); return true;
    case 153: l.result = qe_change_language(int32_t(links_get_u32())); return true;
    default: return false;
  }
}

// The commands the dispatcher serves itself; false for the others.
bool served_here(int32_t command) {
  LinksLink& l = links();
  if (one_field_call(command)) return true;
  switch (command) {
    case kNoop:
      if (l.measuring) links_set_task_text("connected");
      return true;
    case kTimer: l.result = 1; return true;
    case 213: links_dispatch().forward_events = true; return true;
    case 58: l.result = qe_rs_name(); return true;
    case 220: l.result = qe_is_task(int32_t(links_get_u32())); return true;
    case 223: l.result = qe_alloc_message(); return true;
    case 226: l.result = qe_free_message(int32_t(links_get_u32())); return true;
    default: return false;
  }
}

bool has_answer(int32_t command) {
  return linkc_command_awaits_answer(command) || links_dispatch().forced_answer;
}

// The chunk frames that follow some answers.
void after_answer(int32_t command) {
  LinksLink& l = links();
  if (command == 27 && l.result == 54) {
    if (const void* slot = _qe_return_data_ptr(5)) links_send_bulk(slot, 54, 0);
  } else if (command == 27 && l.result > 0) {
    const std::string name = "BMP" + std::to_string(links_station().own_pid);
    if (void* m = qe_shared_memory_open(name.c_str())) {
      links_send_bulk(m, std::min(long(l.result), long(display_module_size(name.c_str()))), 0);
      qe_shared_memory_close(name.c_str());
    }
  } else if (command == 229) {
    links_send_file_list();
  } else if (command == 101) {
    // The server leaves a long text in the proxy's own "qe_ltext<task>".
    const std::string name = "qe_ltext" + std::to_string(qe_get_task_table_id());
    if (void* m = qe_shared_memory_open(name.c_str())) {
      const long units = l.result > 0 ? l.result : 0;
      const long room = long(display_module_size(name.c_str()));
      links_send_bulk(m, std::min(units * 2, room), 0);
      qe_shared_memory_close(name.c_str());
      qe_free_shared_memory(name.c_str());
    }
  }
}

void send_answer(int32_t command) {
  LinksLink& l = links();
  LinksDispatch& d = links_dispatch();
  const int32_t t = qe_get_task_table_id();
  const int index = t == l.own_index ? -1 : t;
  if (command == 3 || command == 13 || command == 14 || command == 47 || command == 108 || command == 181)
    links_command_63(2);
  if (command == 173 || command == 238) return;
  l.executing = true;
  links_send_frame(command, index, d.answer.data(), long(d.answer.size()), 0);
  l.executing = false;
  after_answer(command);
}

}  // namespace

int links_note_refusal(qe_error_record*) {
  links_dispatch().refused = true;
  return 0;
}

LinksDispatch& links_dispatch() {
  static LinksDispatch d;
  return d;
}

void answer_put32(int32_t v) { answer_put_bytes(&v, 4); }

void answer_put_bytes(const void* p, long n) {
  if (n <= 0) return;
  auto* b = static_cast<const uint8_t*>(p);
  links_dispatch().answer.insert(links_dispatch().answer.end(), b, b + n);
}

bool links_use_task(int32_t t) {
  if (t == qe_get_task_table_id() && _qe_get_modul_addr()) return true;
  qe_flush();
  return connect_requests(t);
}

int32_t links_find_proxy(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  const int32_t own = links_station().own_pid;
  if (!table || pid == -1) return -1;
  for (int32_t i = 1; i < qe_get_max_tasks(); ++i)
    if (table[i].pid == pid && table[i].link_owner == own && table[i].registration_tick != 0) return i;
  return -1;
}

int links_dispatch_request(int32_t command, int32_t sender, int first_record) {
  LinksLink& l = links();
  LinksDispatch& d = links_dispatch();
  if (command == kTimer) {
    qe_flush();
    qe_write_protoA("Synchronize request");
  }
  if (sender == -1) return 0;
  if (links_status_drawn()) links_status_tick();
  const int32_t current = qe_get_task_table_id();
  const task_entry* table = qe_get_task_table();
  const bool same = table && current > 0 && current < qe_get_max_tasks() && table[current].pid == sender &&
                    (current == l.own_index || table[current].link_owner == links_station().own_pid);
  if (!same) {
    const int32_t proxy = links_find_proxy(sender);
    links_use_task(proxy > 0 ? proxy : l.own_index);
  }
  if (l.debug) debug_line(command);
  d.busy = true;
  if (qe_get_task_table_id() != l.own_index && (first_record == 1 || first_record == -1)) note_task_switch();
  d.answer.clear();
  d.command = command;
  d.forced_answer = false;
  d.answered = false;
  l.result = 0;
  d.refused = false;
  if (!served_here(command)) {
    const LinksExecutor run = links_executor(command);
    if (run) {
      run();
      // The library hands a refusal on as -1; the client learns it as such.
      if (d.refused && l.result == -1) l.result = kRefused;
    } else if (l.in.left() > 0) {
      link_log("unknown command '%ld'\n", long(command));
      links_show_status(kTextUnknown, links_connect().connection_name.c_str());
      links_kill(kFailMode);
      links_exit(1);
      d.busy = false;
      return 0;
    } else {
      l.in.pos = l.in.length;
    }
  }
  if (l.shutting_down) {
    d.busy = false;
    return 0;
  }
  if (d.kill_pending) {
    const int32_t t = qe_get_task_table_id();
    l.executing = true;
    links_send_frame(0, t == l.own_index ? -1 : t, nullptr, 0, 0);
    l.executing = false;
    d.kill_pending = false;
  } else if (!d.answered && has_answer(command)) {
    send_answer(command);
  }
  d.last_activity_ms = qe_get_ticks();
  d.busy = false;
  return 0;
}

}  // namespace qe::link
