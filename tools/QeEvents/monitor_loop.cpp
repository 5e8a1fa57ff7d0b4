#include "monitor_loop.h"

namespace qe {
namespace {

constexpr int kReport = 1, kStop = 2, kReportAll = 3;
constexpr int kEventReport = -54, kCancel = -2, kClose = -8, kKey = -26;
constexpr int kBlocksKept = 10;

}  // namespace

bool MonitorLoop::on_event(int code, const Qe_event& event) {
  // Keys after the first of a window come without their own report.
  if (last_code_ == kKey && code == kKey && event.window_id == last_window_) {
    show(event, last_task_);
    return true;
  }
  last_code_ = last_window_ = last_task_ = -1;
  switch (code) {
    case kReport: paused_ = false; all_fields_ = false; break;
    case kStop: paused_ = true; break;
    case kReportAll: paused_ = false; all_fields_ = true; break;
    case kCancel:
    case kClose: return false;
    case kEventReport: {
      Qe_event copy{};
      if (!hooks_.read_copy || !hooks_.read_copy(copy)) break;
      int task = event.tree;
      if (paused_ || copy.object == kEventReport || hidden_task(task)) break;
      show(copy, task);
      break;
    }
    default: break;
  }
  return true;
}

bool MonitorLoop::hidden_task(int task) const {
  if (all_tasks_) return false;
  std::u16string name = hooks_.task_name ? hooks_.task_name(task) : u"";
  return name == u"QeEvents" || name == u"ZuDiveriz";
}

void MonitorLoop::show(const Qe_event& event, int task) {
  last_code_ = event.object;
  last_window_ = event.window_id;
  last_task_ = task;
  append(hooks_.block(event, task, all_fields_));
}

void MonitorLoop::append(const RowList& block) {
  const int n = static_cast<int>(block.size());
  const bool full = rows_ >= kBlocksKept * n;
  if (full) list_.hold_redraw();
  list_.append(block, rows_);
  if (!full) {
    rows_ += n;
    return;
  }
  list_.hold_redraw();
  list_.delete_oldest(n, rows_ - n);
  list_.redraw();
}

}  // namespace qe
