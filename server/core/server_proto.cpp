#include "server_proto.h"

#include "api_area_server.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"

namespace qe {
namespace {

bool g_connected = false;

void ensure_connected() {
  if (!g_connected) connect_server_protocol();
}

}  // namespace

void connect_server_protocol() {
  ServerArea& a = server_area();
  if (!a.attached()) return;
  trace_connect(reinterpret_cast<uint8_t*>(a.entry(0)), a.tasks(), 0);
  qe_enable_proto(1);
  g_connected = true;
}

void disconnect_server_protocol() {
  if (!g_connected) return;
  trace_disconnect();
  g_connected = false;
}

void write_protocol_line(const char* text) {
  ensure_connected();
  qe_write_protoA("%s", text);
}

int write_task_proto_ctrl(int32_t kind, int32_t task, int32_t a, int32_t b, int32_t c) {
  // Records are written only while entry 0's protocol byte is set: without
  // it nothing below would write, and this runs for every event and request.
  task_entry* e0 = server_area().entry(0);
  if (e0 && e0->proto_on == 0) return -1;
  ensure_connected();
  const int32_t words[3] = {a, b, c};
  trace_set_task_index(task);
  int r = trace_words(kind, nullptr, words, 3);
  trace_set_task_index(0);
  return r;
}

bool server_protocol_on() {
  task_entry* e = server_area().entry(0);
  return e && (e->proto_on & 8) != 0;
}

}  // namespace qe
