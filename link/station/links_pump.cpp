// The event pump: one event of the first task of this station that has one,
// as an event frame 63.
#include "link/station/links_pump.h"

#include "library/events/events.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_proxy.h"
#include "link/station/links_station.h"

namespace qe::link {
namespace {

constexpr int32_t kKillTaskMode = 0x1000d9;
constexpr int32_t kEventCommand = 63;

bool has_events(int32_t t) {
  const task_module* m = api_task_module(t);
  return m && __atomic_load_n(&m->events.fifo.used, __ATOMIC_ACQUIRE) > 0;
}

bool ours(const task_entry& e) {
  const int32_t own = links_station().own_pid;
  return e.pid != -1 && (e.link_owner == own || e.pid == own);
}

// Proxies first: the server counts their events in the station's block too.
int32_t first_with_events() {
  const task_entry* table = qe_get_task_table();
  const int32_t own = links().own_index;
  for (int32_t i = 1; table && i < qe_get_max_tasks(); ++i)
    if (i != own && ours(table[i]) && has_events(i)) return i;
  return own > 0 && has_events(own) ? own : -1;
}

template <typename T>
void put(std::vector<uint8_t>& b, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

std::vector<uint8_t> event_record(const Qe_event& e) {
  std::vector<uint8_t> b;
  put<int32_t>(b, 1);
  put<int32_t>(b, e.object);
  put<uint8_t>(b, uint8_t(e.rsc));
  put<int16_t>(b, int16_t(e.tree));
  for (int32_t v : {e.cursor_x1, e.cursor_y1, e.cursor_x2, e.cursor_y2, e.button, e.dest_id}) put<int32_t>(b, v);
  put<uint8_t>(b, uint8_t(e.dest_rsc));
  put<uint8_t>(b, uint8_t(e.dest_tree));
  for (int32_t v : {e.dest_name, e.dest_pos, e.source_pos}) put<int16_t>(b, int16_t(v));
  put<uint8_t>(b, uint8_t(e.doubleclick));
  put<int32_t>(b, e.window_id);
  put<int16_t>(b, e.mouse_x);
  put<int16_t>(b, e.mouse_y);
  return b;
}

void raw_byte(uint8_t v) { links_write_raw(links().send_socket, &v, 1); }

}  // namespace

int links_command_63(int mode) {
  LinksLink& l = links();
  LinksDispatch& d = links_dispatch();
  if (d.transfer || l.transfer || l.shutting_down) return 0;
  if (mode == 1 || mode == -1) qe_flush();
  const int32_t t = first_with_events();
  if (t < 0) {
    if (mode == 1) raw_byte(0);
    return 0;
  }
  const int32_t previous = qe_get_task_table_id();
  links_use_task(t);
  if (mode == 1) raw_byte(1);
  Qe_event e{};
  const int code = qe_read_event(&e);
  if (code == KILL_TASK) {
    links_kill(kKillTaskMode);
    links_exit(0);
    return 1;
  }
  if (code != -1) {
    qe_write_protoA("\fTransmit event %d, button=0x%x", code, unsigned(e.button));
    const std::vector<uint8_t> body = event_record(e);
    links_send_frame(kEventCommand, t == l.own_index ? -1 : t, body.data(), long(body.size()), 0);
  }
  if (request_header* h = _qe_get_modul_addr()) h->status = 0;
  links_use_task(previous > 0 ? previous : l.own_index);
  return 1;
}

int links_events_command() { return links_command_63(1); }

}  // namespace qe::link
