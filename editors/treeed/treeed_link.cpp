#include "editors/treeed/treeed_link.h"

#include <cstring>
#include <deque>

#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/windows.h"

namespace qe::treeed {
namespace {

constexpr int kSyncWaitMs = 500;

bool designer_running() {
  int32_t pid = editor().opt.designer;
  if (pid <= 0) return false;
  char name[64] = {};
  if (qe_get_task_nameA(pid, name, sizeof name - 1) <= 0) return false;
  return std::strcmp(name, "QeResEd") == 0;
}

}  // namespace

std::deque<KeptEvent>& kept_events() {
  static std::deque<KeptEvent> kept;
  return kept;
}

bool send_to_designer(int value) {
  if (!designer_running()) return false;
  return qe_send_event(editor().opt.designer, value) >= 0;
}

void treeed_notify_resed(int kind) { send_to_designer(30000 + kind); }

void treeed_sync_resed() {
  Editor& ed = editor();
  ed.placing = -1;
  if (ed.opt.no_exchange || !send_to_designer(50000)) return;
  uint32_t start = qe_get_ticks();
  for (bool first = true;; first = false) {
    if (!first) qe_tsleep(10);
    // Callbacks (the canvas, the designer's settings) run inside the poll.
    int code = qe_check_event();
    Qe_event ev{};
    if (code != -1) qe_get_event_info(&ev);
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      // The first answer that comes is an earlier wait's when one is owed.
      if (ed.late_syncs == 0) return;
      --ed.late_syncs;
      continue;
    }
    // Whatever else the poll takes is kept for the next waits.
    if (code != -1) kept_events().push_back({code, ev});
    if (qe_get_ticks() - start >= kSyncWaitMs) break;
  }
  // A busy designer answers later: that answer is not a request of its own.
  ++ed.late_syncs;
}

void treeed_drop_events() {
  Editor& ed = editor();
  for (int code; (code = qe_check_event()) != -1;) {
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (code == QE_TASK_MESSAGE && ev.object == 50000 && ed.late_syncs > 0) --ed.late_syncs;
  }
}

void treeed_report_change() {
  Editor& ed = editor();
  if (ed.opt.no_exchange) return;
  qe_send_task_event(ed.opt.designer, 9999);
}

}  // namespace qe::treeed
