#include "link/objectserver/standin_linkc_forward.h"

#include <cstring>

#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "server/core/api_area_server.h"

namespace qe::link {

int32_t linkc_forward_request(int32_t command, int32_t task, int32_t count, const intptr_t* words) {
  const task_entry* e = server_area().entry(task);
  if (e && e->pid == -1) return -1;
  LinkcLink& l = linkc();
  if (l.ending) return 0;
  if (l.write_pos > 0 && e && l.task_word != e->pid) linkc_send_frame();
  if (e) l.task_word = e->pid;
  linkc_put_u32(uint32_t(command));
  bool waits = command == 174;
  if (command == 173 && count >= 3) {
    const char* name = reinterpret_cast<const char*>(words[0]);
    linkc_put(name, long(std::strlen(name)) + 1);
    linkc_put_u32(uint32_t(words[1]));
    linkc_put_u32(uint32_t(words[2]));
    waits = (linkc_settings().flags & 0x80) != 0;
  }
  if (!waits) return 0;
  linkc_send_frame();
  const int32_t awaited = l.awaited_answer;
  l.awaited_answer = command;
  int32_t got = -1;
  while (!l.ending && got != command) {
    int32_t word = 0;
    got = linkc_next_item(&word, 0);
  }
  l.awaited_answer = awaited;
  return got == command ? int32_t(link_get_u32()) : -1;
}

}  // namespace qe::link
