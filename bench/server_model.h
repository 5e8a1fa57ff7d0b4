// The server's task table in ordinary memory, with the server as task 0 and a
// client "Bench" as the current task 1: enough for benches of the object model.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "library/transport/api_area.h"
#include "server/core/api_area_server.h"
#include "server/core/tasks.h"
#include "server/objects/task_registration.h"

namespace qe::bench {

class ServerInMemory {
 public:
  ServerInMemory() {
    api_comm_offsets ofs;
    long total = qe_calculate_api_communication_offsets(&ofs, 4, 0, 480, 4000);
    area_.assign(static_cast<size_t>(total) / 8 + 1, 0);
    char* base = reinterpret_cast<char*>(area_.data());
    auto* h = reinterpret_cast<api_area*>(base);
    h->base = QE_PSEUDO_BASE, h->max_tasks = 4, h->data_size = 4000, h->event_size = 480;
    qe::server_area().attach(base, static_cast<size_t>(total), ofs, qe::AreaBounds{4, 4000, 480});
    for (int32_t i = 0; i < 4; ++i) qe::server_area().entry(i)->pid = -1;
    qe::register_task("Sarvint9", getpid(), -1);
    qe::register_task("Bench", getpid() + 1, -1);
    qe::set_current_task(1);
  }

 private:
  std::vector<uint64_t> area_;
};

}  // namespace qe::bench
