// The dispatcher of the object server's command records at the station: the
// proxy task a record runs for, its executor and its answer frame.
#pragma once

#include <cstdint>
#include <vector>

#include "library/connection/error_report.h"

namespace qe::link {

struct LinksDispatch {
  bool forced_answer = false;  // an executor outside the answer-set wants one
  bool kill_pending = false;  // the current proxy was ended meanwhile
  bool forward_events = false;  // 213
  bool transfer = false;  // bulk data arrives: no events meanwhile
  bool busy = false;
  bool answered = false;
  bool refused = false;  // the station's server refused a request of the executor
  int32_t command = 0;  // the record's, as read  // the executor sent its answer itself
  uint32_t last_activity_ms = 0;
  int32_t elements_total = 0;  // kind 25 sizes of the last element transfer
  std::vector<uint8_t> answer;  // the answer's values after the result
  std::vector<char16_t> text;  // UTF-16 answer texts
};
LinksDispatch& links_dispatch();

// Runs one record whose command number was read; 0.
int links_dispatch_request(int32_t command, int32_t sender, int first_record);

// Makes task t the library's current task (module and areas); false when t
// has no module.
bool links_use_task(int32_t t);
// The proxy of this station whose process id is `pid`; -1 when none.
int32_t links_find_proxy(int32_t pid);

// QeLinkS's error callback: a refusal is noted for the answer, never shown.
int links_note_refusal(qe_error_record* record);

// Executors. Each reads its record's fields and leaves the result in
// links().result and its values in the dispatch state.
using LinksExecutor = int (*)();
LinksExecutor links_executor(int32_t command);

void answer_put32(int32_t v);
void answer_put_bytes(const void* p, long n);

}  // namespace qe::link
