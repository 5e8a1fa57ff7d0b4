// Plain stand-ins until the task calls and the error dialogs exist.
#include "library/events/standin_events.h"

#include "library/transport/api_area.h"
#include "library/core/signals.h"

extern "C" {

// The local form: the first live entry with the pid in its low 24 bits; a
// remote task's id (bit 31) names a "QeLinkS" entry by bits 24..30.
QE_API int qe_is_task(int32_t pid) {
  task_entry* table = qe_get_task_table();
  int32_t tasks = qe_get_max_tasks();
  if (pid < 0) {
    int32_t i = (pid >> 24) & 0x7f;
    if (!table || i >= tasks) return -1;
    const char16_t* want = u"QeLinkS";
    for (int k = 0;; ++k) {
      if (table[i].name[k] != want[k]) return -1;
      if (want[k] == 0) return i;
    }
  }
  for (int32_t i = 0; table && i < tasks; ++i)
    if ((table[i].pid & 0xffffff) == pid && qe_kill(pid & 0xffffff, QE_SIG_ALIVE) != -1) return i;
  if (pid > 0xffff) return -1;
  return qe_kill(pid, QE_SIG_ALIVE) != -1 ? pid : -1;
}

}  // extern "C"

namespace qe {

bool dialog_language_change_pending() { return false; }

}  // namespace qe
