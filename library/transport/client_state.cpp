#include "library/transport/client_state.h"

#include <cstdlib>

#include "library/core/signals.h"
#include "library/core/state_part.h"

namespace qe {

ClientState& client() {
  // Never freed: exit handlers may still ask after static destruction.
  static auto* c = new ClientState;
  return *c;
}

StatePart client_state_part() { return copied_state_part<ClientState, client>(); }

int32_t data_size() { return client().connected ? qe_sizeof_data() : 0; }

uint8_t* args_end() {
  ClientState& c = client();
  return c.first_args ? c.first_args + qe_sizeof_data() : nullptr;
}

int32_t to_server(const void* p, size_t len) { return api_map().to_pseudo(p, len); }

void* from_server(int64_t address, size_t len) {
  ClientState& c = client();
  if (!c.first_args) return nullptr;
  return api_map().from_pseudo_in(address, len, c.first_args, static_cast<size_t>(qe_sizeof_data()));
}

void fatal_exit(int code) {
  // Linux keeps the low byte of an exit code: 257 ends as 1.
  std::exit(code & 0xff ? code & 0xff : 1);
}

bool server_alive() {
  task_entry* table = qe_get_task_table();
  if (!table) return false;
  if (client().server.pid > 0) return platform::identity_alive_lately(client().server);
  // Attached without connecting (an area laid out in memory): entry 0 is all there is.
  int32_t pid = table[0].pid;
  return pid > 0 && qe_kill(pid, QE_SIG_ALIVE) == pid;
}

void set_server_identity(const platform::ProcessIdentity& server) { client().server = server; }

int32_t server_pid() {
  if (client().server.pid > 0) return client().server.pid;
  task_entry* table = qe_get_task_table();
  return table ? table[0].pid : 0;
}

}  // namespace qe
