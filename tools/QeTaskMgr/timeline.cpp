#include "tools/QeTaskMgr/timeline.h"

#include <algorithm>

#include "tools/QeTaskMgr/trace_names.h"

namespace qe::taskmgr {

int task_colour(int row) {
  static constexpr int kColours[16] = {73, 14, 10, 83, 87, 9, 13, 84, 6, 2, 3, 30, 1, 5, 4, 60};
  if (row >= 0 && row < 16) return kColours[row];
  if (row >= 16 && row <= 49) return row % 8 + 1;
  return 0;
}

namespace {

vector_element element(int code, int parameter, int32_t x, int32_t y) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code);
  e.p1 = static_cast<uint8_t>(parameter);
  e.value1 = x;
  e.value2 = y;
  return e;
}

}  // namespace

int timeline_element(std::vector<vector_element>& b, int row, int shape, int32_t from, int32_t to, int colour_task,
                     int32_t start) {
  const int32_t x1 = from - start, x2 = to - start, y = row_y(row);
  int c = row == 0 && colour_task != -1 ? task_colour(colour_task) : task_colour(row);
  const size_t before = b.size();
  switch (shape) {
    case 0:
      b.push_back(element(0, 0, x1, y + 2));
      b.push_back(element(1, c, x2, y + 2));
      break;
    case 1:
      b.push_back(element(0, 0, x1, y - 1));
      b.push_back(element(30, 61, 2, 0));
      b.push_back(element(3, c, x2 <= x1 ? x2 : x2 - 1, y + 6));
      break;
    case 4: case 5:
      b.push_back(element(0, 0, x1, y - 2));
      b.push_back(element(1, c, x1, y + 7));
      break;
    case 6:
      b.push_back(element(0, 0, x1, y - 4));
      b.push_back(element(1, 14, x1, y));
      break;
    case 7:
      b.push_back(element(0, 0, x1, -14));
      b.push_back(element(12, c, x1, y + 2));
      break;
    case 8:
      b.push_back(element(0, 0, x1, y + 2));
      b.push_back(element(12, c, x1, -14));
      break;
    case 9:
      b.push_back(element(0, 0, x1, -14));
      b.push_back(element(12, task_colour(colour_task == -1 ? 0 : colour_task), x1, y + 2));
      break;
    case 10:
      b.push_back(element(0, 0, x1, -2000));
      b.push_back(element(1, 15, x1, 0));
      break;
    case 13: case 14: case 16:
      b.push_back(element(0, 0, x1, y + 2));
      b.push_back(element(12, c, x1, -14 - 24 * colour_task));
      break;
    case 15:
      b.push_back(element(0, 0, x1, 0));
      b.push_back(element(1, 0, x1, 16));
      b.push_back(element(0, 0, x1, 7));
      b.push_back(element(1, 0, x2, 7));
      b.push_back(element(12, 0, x2, 15));
      break;
    default:  // 2, 3, 11, 12 draw nothing
      break;
  }
  return static_cast<int>(b.size() - before);
}

void TimelineRows::start(size_t tasks, uint32_t mask) {
  rows_.assign(tasks, Row{});
  mask_ = mask;
  served_ = -1;
  in_window_op_ = in_serving_ = false;
  last_end_ = 0;
}

void TimelineRows::see(size_t task, int32_t since) {
  if (task >= rows_.size()) return;
  if (!rows_[task].seen && since >= 0) rows_[task].drawn = since;
  rows_[task].seen = true;
}

void TimelineRows::segment(int row, int32_t to, ElementSink& bars) {
  Row& r = rows_[static_cast<size_t>(row)];
  if (r.ended || to <= r.drawn) return;
  timeline_element(bars.elements, row, r.busy ? 1 : 0, r.drawn, to, row == 0 ? served_ : -1, 0);
  bars.check();
  r.drawn = to;
}

void TimelineRows::add_reading(const std::vector<TimedRecord>& records, int32_t end, ElementSink& bars,
                               ElementSink& markers) {
  const int32_t previous_end = last_end_;
  for (const TimedRecord& tr : records) {
    size_t t = static_cast<size_t>(tr.record.task);
    if (t < rows_.size() && (tr.record.kind == 18 || tr.record.kind == 68)) see(t, tr.time);
  }
  for (size_t t = 0; t < rows_.size(); ++t) {
    if (!rows_[t].seen) continue;
    const int row = static_cast<int>(t);
    bool any = false;
    for (const TimedRecord& tr : records) {
      const TraceRecord& r = tr.record;
      if (static_cast<size_t>(r.task) != t) continue;
      any = true;
      Row& me = rows_[t];
      if (tr.time != previous_end) segment(row, tr.time, bars);
      if (me.ended) continue;
      const int32_t x = tr.time;
      auto shape = [&](ElementSink& sink, int s, int colour_task = -1, int on_row = -1) {
        int target = on_row < 0 ? row : on_row;
        if (static_cast<size_t>(target) < rows_.size() && rows_[static_cast<size_t>(target)].ended) return;
        timeline_element(sink.elements, target, s, x, x, colour_task, 0);
        sink.check();
      };
      const int partner = r.partner;
      const int32_t a0 = r.word(0);
      switch (r.kind) {
        case 1: case 5: case 15: case 22: case 23: case 37: case 40: case 42: case 88: case 89:
          me.busy = true;
          break;
        case 2: case 4: case 14: case 30: case 41: case 87: case 90:
          me.busy = false;
          break;
        case 3: case 21: case 46:
          shape(markers, 5);
          break;
        case 7:
          shape(markers, 8);
          me.busy = false;
          break;
        case 8: case 19:
          served_ = partner;
          in_serving_ = true;
          if (r.kind == 8) me.busy = true;
          break;
        case 9:
          if (mask_ & 0x1000) shape(markers, 9, served_, partner);
          served_ = -1;
          in_serving_ = false;
          me.busy = false;
          break;
        case 10:
          shape(markers, 7, -1, partner);
          break;
        case 11:
          shape(markers, 9, served_, partner);
          break;
        case 12:
          in_window_op_ = true;
          me.busy = true;
          break;
        case 13:
          in_window_op_ = false;
          if (!in_serving_) me.busy = false;
          break;
        case 17:
          if (partner != 174) shape(markers, 4);
          break;
        case 18:
          me.busy = true;
          break;
        case 20:
          if (!in_window_op_) {
            served_ = -1;
            in_serving_ = false;
            me.busy = false;
          }
          break;
        case 24:
          shape(markers, 13, a0);
          break;
        case 25:
          shape(bars, 4, a0);
          break;
        case 38: case 39:
          shape(bars, 14, a0);
          me.busy = false;
          break;
        case 32: case 33: case 34: case 36:
          shape(markers, 4, served_);
          me.busy = true;
          break;
        case 35:
          shape(markers, 4, served_);
          me.busy = false;
          break;
        case 47:
          shape(bars, 16, partner);
          me.busy = false;
          break;
        case 48:
          shape(bars, 0);
          me.busy = true;
          break;
        case 68:
          if (partner != 174) shape(markers, 4);
          me.ended = true;
          break;
        default:
          shape(markers, 4);
          break;
      }
    }
    if (any) {
      segment(row, end, bars);
    } else if (!rows_[t].ended && end > previous_end) {
      Row& me = rows_[t];
      bool waiting = !me.busy && (mask_ & 0x1002);
      timeline_element(bars.elements, row, waiting ? 0 : 1, std::max(previous_end, me.drawn), end,
                       row == 0 ? served_ : -1, 0);
      bars.check();
      me.drawn = end;
    }
  }
  last_end_ = end;
}

AxisPlan plan_time_axis(int32_t x_origin, int32_t world_width, int32_t view_width, int work_px, int32_t ticks_per_px,
                        int tick_unit) {
  AxisPlan plan;
  tick_unit = std::max(tick_unit, 1);
  const long long n = static_cast<long long>(world_width) / 100 / tick_unit + 1;
  plan.label_unit = ticks_per_px > 30 ? 50 : ticks_per_px > 1 ? 10 : 1;
  const long long m = static_cast<long long>(plan.label_unit) * tick_unit * 100;
  plan.step = static_cast<int32_t>(m);
  const long long p = view_width > 0 ? m * work_px / view_width : 0;
  long long r = 1;
  for (int divisor : {10, 5, 4, 2}) {
    r = divisor;
    while (p / r > 30 && r < (1LL << 40)) r *= divisor;
    if (p / r >= 15 && p / r <= 30) break;
  }
  plan.grid_step = static_cast<int32_t>(std::max<long long>(m / r, 1));
  plan.form = plan.label_unit < 10 ? static_cast<int32_t>(0x80000001) : static_cast<int32_t>(0x80000000);
  plan.labels = m / tick_unit == 5000;
  if (plan.labels) {
    for (long long j = 0; j * plan.label_unit < n; ++j)
      plan.marks.emplace_back(static_cast<int32_t>(x_origin + j * m),
                              format_trace_time(static_cast<int32_t>(j * plan.label_unit * 100), plan.form, 1));
  }
  return plan;
}

std::vector<vector_element> axis_elements(const AxisPlan& plan, const std::vector<vector_element>& extra,
                                          std::vector<std::u16string>& texts) {
  std::vector<vector_element> out;
  texts.clear();
  texts.reserve(plan.marks.size());
  for (const auto& [x, text] : plan.marks) {
    texts.push_back(widen(text));
    out.push_back(element(0, 0, x, 0));
    vector_element label = element(6, 0, 0, 0);
    label.p2 = 2;
    label.value1 = qe_vector_handle_add(texts.back().c_str());
    out.push_back(label);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

long nearest_line(const LineStore& lines, int32_t time) {
  const long n = static_cast<long>(lines.count());
  if (n == 0) return -1;
  auto at = [&](long i) { return parse_time_text(lines.time(static_cast<size_t>(i))); };
  long start = 0;
  for (long step : {1000L, 100L}) {
    long i = start;
    while (i < n && at(i) <= time) i += step;
    start = std::max(start, i - 2 * step);
  }
  long best = -1;
  long long best_diff = 0;
  for (long i = start; i < n; ++i) {
    long long d = static_cast<long long>(at(i)) - time;
    long long ad = d < 0 ? -d : d;
    if (best < 0 || ad < best_diff) {
      best = i;
      best_diff = ad;
    }
    if (d >= 0) break;  // the first line at or after the time ends the search
  }
  // Lines of the same time before the one found: the earliest wins.
  while (best > 0 && at(best - 1) == at(best)) --best;
  return best;
}

std::u16string task_name_text(bool free_entry, std::u16string_view name, std::u16string_view second) {
  if (free_entry) return std::u16string(43, u' ');
  std::u16string text(name);
  if (!second.empty()) text += u" \"" + std::u16string(second) + u"\"";
  if (text.size() > 63) text.resize(63);
  return text;
}

}  // namespace qe::taskmgr
