// The timeline of the API monitor: one row of bars and markers per task,
// built as vector elements for the graphic boxes of the trace page.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "library/vectors/vector.h"
#include "tools/QeTaskMgr/line_store.h"
#include "tools/QeTaskMgr/trace_records.h"

namespace qe::taskmgr {

inline constexpr int32_t kWorldWidth = 120000000;
inline constexpr size_t kElementBuffer = 100000;
inline constexpr size_t kElementBatch = 99980;
inline constexpr int kZoomDepth = 20;

inline int32_t row_y(int row) { return -16 - 24 * row; }
int task_colour(int row);

// Appends the elements of one shape for `row`; their number. Row 0 takes the
// colour of `colour_task` when one is given.
int timeline_element(std::vector<vector_element>& buffer, int row, int shape, int32_t from, int32_t to,
                     int colour_task, int32_t start);

// Elements collected for one graphic box, handed on when the buffer is full.
class ElementSink {
 public:
  explicit ElementSink(std::function<void(const std::vector<vector_element>&)> send) : send_(std::move(send)) {
    elements.reserve(kElementBuffer);
  }
  void check() {
    if (elements.size() > kElementBatch) flush();
  }
  void flush() {
    if (!elements.empty() && send_) send_(elements);
    elements.clear();
  }
  std::vector<vector_element> elements;

 private:
  std::function<void(const std::vector<vector_element>&)> send_;
};

// One record of a reading with its time since the start.
struct TimedRecord {
  TraceRecord record;
  int32_t time = 0;
};

// Row state across the readings of a recording.
class TimelineRows {
 public:
  void start(size_t tasks, uint32_t mask);
  void set_mask(uint32_t mask) { mask_ = mask; }
  // A task has a name, or wrote an init, deinit or rename record.
  void see(size_t task, int32_t since = -1);
  bool seen(size_t task) const { return task < rows_.size() && rows_[task].seen; }
  bool busy(size_t task) const { return task < rows_.size() && rows_[task].busy; }
  bool ended(size_t task) const { return task < rows_.size() && rows_[task].ended; }
  int served_task() const { return served_; }

  // Draws the records of one reading, from the previous reading's end to `end`.
  void add_reading(const std::vector<TimedRecord>& records, int32_t end, ElementSink& bars, ElementSink& markers);
  int32_t last_end() const { return last_end_; }

 private:
  struct Row {
    bool seen = false;
    bool busy = false;
    bool ended = false;
    int32_t drawn = 0;
  };
  void segment(int row, int32_t to, ElementSink& bars);

  std::vector<Row> rows_;
  uint32_t mask_ = 0;
  int served_ = -1;
  bool in_window_op_ = false;  // server inside kinds 12..13
  bool in_serving_ = false;    // server inside kinds 8/19 .. 9/20
  int32_t last_end_ = 0;
};

// Labels and grid of the time axis.
struct AxisPlan {
  int label_unit = 0;     // 1, 10 or 50 (hundreds of milliseconds)
  int32_t step = 0;       // ticks between labels
  int32_t grid_step = 0;  // ticks between grid lines
  int32_t form = 0;       // format_trace_time form of the labels
  bool labels = false;    // the axis shows labels at this scale
  std::vector<std::pair<int32_t, std::string>> marks;  // x and text
};
AxisPlan plan_time_axis(int32_t x_origin, int32_t world_width, int32_t view_width, int work_px,
                        int32_t ticks_per_px, int tick_unit);
// The axis elements: labels (texts as payload handles kept alive in `texts`)
// and the extra elements after them.
std::vector<vector_element> axis_elements(const AxisPlan& plan, const std::vector<vector_element>& extra,
                                          std::vector<std::u16string>& texts);

// The line whose time is nearest to `time` (the earliest on ties), searched
// in steps of 1000, then 100, then one; -1 without lines.
long nearest_line(const LineStore& lines, int32_t time);

// Views of the timeline stacked by zooming; the oldest is dropped for a new one.
struct ZoomView {
  int32_t x = 0, width = 0, work_px = 0, ticks_per_px = 0;
};
class ZoomStack {
 public:
  void push(const ZoomView& v) {
    if (views_.size() == kZoomDepth) views_.pop_front();
    views_.push_back(v);
  }
  bool pop(ZoomView* v) {
    if (views_.empty()) return false;
    *v = views_.back();
    views_.pop_back();
    return true;
  }
  size_t size() const { return views_.size(); }
  const ZoomView& oldest() const { return views_.front(); }
  void clear() { views_.clear(); }

 private:
  std::deque<ZoomView> views_;
};

// A drag zooms when it covers at least 10 pixels of the object and more than
// 19 of the work area; a shorter one seeks.
inline bool drag_zooms(int object_px, int work_px) { return object_px >= 10 && work_px > 19; }

// The name column's text of a task: 43 blanks for a free entry, else the name
// and the quoted second name; at most 63 units.
std::u16string task_name_text(bool free_entry, std::u16string_view name, std::u16string_view second);

}  // namespace qe::taskmgr
