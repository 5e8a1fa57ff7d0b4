// The events a task's event fifo holds, read straight from its module.
#pragma once
#include <cstdint>
#include <vector>

#include "library/core/fifo.h"
#include "library/events/events.h"
#include "server/core/api_area_server.h"

namespace qe::test {

enum class Events { Keep, Take };

// The task's queued events in order; with Events::Take the fifo is emptied
// afterwards, so the next call sees only what came since.
inline std::vector<raw_event> task_events(int32_t task, Events mode = Events::Keep) {
  task_module* m = server_area().module(task);
  std::vector<raw_event> out;
  auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
  for (int32_t at = 0; at + 48 <= m->events.fifo.used; at += 48) out.push_back(raw_event_load(data + at));
  if (mode == Events::Take) {
    m->events.fifo.used = 0;
    m->events.count = 0;
  }
  return out;
}

}  // namespace qe::test
