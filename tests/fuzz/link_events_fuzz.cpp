// Fuzz harness of QeLinkC's event-list reader (-DQE_FUZZ=ON): the input is
// the body of an event frame from the station (count, records, key texts),
// read for a client slot of an area built once; the queue is emptied after
// each input so that every input reaches the writer. Seeds: the lists of
// tests/link/objectserver/linkc_events_test.cpp.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"

using namespace qe::link;

namespace {

// Above any pid Linux hands out: never this process, which sits in slot 0.
constexpr int32_t kClientPid = 0x7f4321;

int32_t set_up() {
  setenv("QEDISPLAY", ("linkfz" + std::to_string(getpid())).c_str(), 1);
  std::vector<char*> argv{const_cast<char*>("QeLinkC"), const_cast<char*>("-events=8")};
  linkc_create_api_area(int(argv.size()), argv.data());
  qe::register_task("client", kClientPid, -1);
  qe::server_area().busy()[1] = 1;  // no wake-ups for a process that is not there
  rs_map_record* r = rs_map_find(-1);
  std::strcpy(r->name, "panel");
  r->local = 3, r->station = 7, r->owner = 1;
  linkc_event_state().change_language = [](int32_t) {};
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t slot = set_up();
  if (size > 100000) return 0;
  link_log_capture(true);
  std::vector<uint8_t> frame(data, data + size);
  linkc().in = FrameCursor{frame.data(), long(frame.size()), 0, false};
  linkc_receive_events(kClientPid);
  event_block& b = qe::server_area().module(slot)->events;
  b.fifo.used = 0;
  b.count = 0;
  link_log_capture(false);
  (void)link_log_taken();
  return 0;
}
