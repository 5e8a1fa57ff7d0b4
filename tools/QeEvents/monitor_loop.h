// The monitor's state between events: pausing, the field mode, the KEY
// continuation and the list kept near ten blocks long.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "events/events.h"

namespace qe {

using RowList = std::vector<std::u16string>;

// The list calls on the monitor's event list.
class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual void hold_redraw() = 0;                                    // attribute 0x2000000
  virtual void append(const RowList& rows, int first_row) = 0;       // kind 3
  virtual void delete_oldest(int count, int first_row) = 0;          // kind 4 at 0
  virtual void redraw() = 0;
};

struct MonitorHooks {
  std::function<RowList(const Qe_event&, int task, bool all_fields)> block;
  std::function<std::u16string(int task)> task_name;
  // Reads the copy that follows a report; false when none came.
  std::function<bool(Qe_event&)> read_copy;
};

class MonitorLoop {
 public:
  MonitorLoop(bool all_tasks, ListSink& list, MonitorHooks hooks)
      : all_tasks_(all_tasks), list_(list), hooks_(std::move(hooks)) {}

  // One event as `qe_event` gave it; false once the monitor should end.
  bool on_event(int code, const Qe_event& event);

  int rows() const { return rows_; }

 private:
  void show(const Qe_event& event, int task);
  void append(const RowList& block);
  bool hidden_task(int task) const;

  bool all_tasks_;
  ListSink& list_;
  MonitorHooks hooks_;
  bool paused_ = false;
  bool all_fields_ = false;
  int rows_ = 0;
  int last_code_ = -1, last_window_ = -1, last_task_ = -1;
};

}  // namespace qe
