#include "tools/QeTaskMgr/recorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::taskmgr {
namespace {

constexpr char kAreaName[] = "QeTaskMgr";
// Offsets in the area: the last tick, then the fifo: busy, used, capacity, lock.
constexpr size_t kFifo = 4;
constexpr size_t kUsed = kFifo + 4;
constexpr size_t kCapacity = kFifo + 8;
constexpr size_t kCopyStep = 50000;

int32_t area_word(const uint8_t* base, size_t at) {
  return static_cast<int32_t>(load32(base + at));
}

std::string entry_name8(const qe_wchar* units, size_t max_units) {
  qe_wchar wide[130] = {};
  size_t n = 0;
  for (; n < max_units && n < 128 && units[n]; ++n) wide[n] = units[n];
  char narrow[3 * 130 + 1] = {};
  int len = unicode_to_ansi(wide, narrow);
  return std::string(narrow, len > 0 ? static_cast<size_t>(len) : 0);
}

}  // namespace

bool TraceArea::open() {
  close();
  intptr_t handle = 0;
  void* view = modlink(kAreaName, 0, &handle);
  int32_t capacity = kMonitorCapacity;
  if (view && view != QE_MODULE_FAILED) {
    auto* base = static_cast<uint8_t*>(view);
    size_t size = registered_module_size(kAreaName);
    int32_t claimed = area_word(base, kCapacity) & 0x7fffffff;
    if (claimed > kSmallestKeptCapacity && size >= static_cast<size_t>(claimed) + kAreaExtra) {
      capacity = claimed;
    } else if (size < static_cast<size_t>(kMonitorCapacity) + kAreaExtra) {
      // A header that claims more than the area holds would have the
      // writers and us run past the mapping: the area is made afresh.
      munlink(view, handle);
      view = nullptr;
    }
    if (view) {
      base_ = base;
      handle_ = handle;
      made_ = false;
    }
  }
  if (!base_) {
    auto* base = static_cast<uint8_t*>(
        qe_create_shared_memory(kAreaName, static_cast<long>(capacity) + kAreaExtra, QE_MODULE_PLAIN_NAME));
    if (!base) return false;
    // The area's name carries no display: it is let go by its view, as a linked one is.
    intptr_t handle = 0;
    if (modlink(kAreaName, 0, &handle) == base) munlink(base, handle);
    base_ = base;
    handle_ = handle;
    made_ = true;
  }
  store32(base_, 0);
  capacity_ = capacity;
  qe_fifo_init(base_ + kFifo, capacity_);
  return true;
}

void TraceArea::close() {
  if (!base_) return;
  munlink(base_, handle_);
  base_ = nullptr;
  capacity_ = 0;
}

long TraceArea::used() const {
  if (!base_) return 0;
  return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base_ + kUsed)).load();
}

size_t TraceArea::take(std::vector<uint8_t>& out) {
  if (!base_) return 0;
  long waiting = std::clamp<long>(used(), 0, capacity_);
  if (waiting == 0) return 0;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(waiting) + 1000);
  long got = qe_fifo_read(base_ + kFifo, out.data() + at, waiting);
  out.resize(at + static_cast<size_t>(std::max<long>(got, 0)));
  return static_cast<size_t>(std::max<long>(got, 0));
}

void protocol_on(task_entry* table, int32_t mask) {
  if (!table) return;
  std::atomic_ref<int32_t>(table[0].proto_mask).store(mask);
  std::atomic_ref<uint8_t>(table[0].proto_on).store(1);
}

void protocol_off(task_entry* table) {
  if (!table) return;
  std::atomic_ref<uint8_t>(table[0].proto_on).store(0);
  std::atomic_ref<int32_t>(table[0].proto_mask).store(0);
}

NameSnapshot snapshot_of_table(const task_entry* table, int max_tasks, int32_t time) {
  NameSnapshot s;
  s.time = time;
  s.names.resize(static_cast<size_t>(std::max(max_tasks, 0)));
  for (int i = 0; table && i < max_tasks; ++i) {
    const task_entry& e = table[i];
    if (e.pid == -1 || e.name[0] == 0) continue;
    s.names[static_cast<size_t>(i)] = entry_name8(e.name, 128);
  }
  return s;
}

void Recording::start_live(const task_entry* table, int max_tasks, uint32_t start_tick, int32_t mask) {
  table_ = table;
  max_tasks_ = max_tasks;
  start_tick_ = start_tick;
  have_previous_ = false;
  tick_unit_ = 1000;
  end_time_ = 0;
  live_ = true;
  swapped_ = false;
  lines_.clear();
  copy_.clear();
  snapshots_ = {snapshot_of_table(table, max_tasks, 0)};
  decoder_.start(static_cast<size_t>(max_tasks), false);
  rows_.start(static_cast<size_t>(max_tasks), static_cast<uint32_t>(mask));
  for (size_t t = 0; t < snapshots_[0].count(); ++t)
    if (snapshots_[0].names[t]) rows_.see(t, 0);
}

void Recording::start_profile(const Profile& profile, int32_t mask) {
  table_ = nullptr;
  snapshots_ = profile.snapshots;
  if (snapshots_.empty()) snapshots_.push_back(NameSnapshot{});
  max_tasks_ = static_cast<int>(std::min<size_t>(snapshots_[0].count(), 255));
  for (const NameSnapshot& s : snapshots_) max_tasks_ = std::max(max_tasks_, static_cast<int>(std::min<size_t>(s.count(), 255)));
  start_tick_ = profile.start_tick;
  have_previous_ = false;
  tick_unit_ = profile.tick_unit;
  end_time_ = 0;
  live_ = false;
  swapped_ = profile.swapped;
  lines_.clear();
  copy_.clear();
  decoder_.start(static_cast<size_t>(max_tasks_), profile.snapshots.size() < 2);
  rows_.start(static_cast<size_t>(max_tasks_), static_cast<uint32_t>(mask));
  for (const NameSnapshot& s : snapshots_)
    for (size_t t = 0; t < s.count(); ++t)
      if (s.names[t]) rows_.see(t, s.time);
}

void Recording::note_names(const TraceRecord& r, int32_t time) {
  if (!live_ || !table_) return;
  bool rename = false;
  if (r.kind == 0 && r.partner == 173) {
    const NameSnapshot& last = snapshots_.back();
    size_t t = static_cast<size_t>(r.task);
    rename = t < last.count() && last.names[t] && last.names[t]->rfind("QeLinkS", 0) == 0;
  }
  if (r.kind != 18 && r.kind != 68 && !rename) return;
  NameSnapshot s = snapshot_of_table(table_, max_tasks_, r.kind == 68 ? time + 10 : time);
  if (r.kind == 68 && static_cast<size_t>(r.task) < s.count()) s.names[static_cast<size_t>(r.task)].reset();
  snapshots_.push_back(std::move(s));
  rows_.see(static_cast<size_t>(r.task), time);
}

void Recording::add_reading(const uint8_t* data, size_t size, ElementSink& bars, ElementSink& markers) {
  if (live_) {
    // The copy a profile saves grows in large steps.
    if (copy_.capacity() - copy_.size() < size) copy_.reserve(copy_.size() + kCopyStep + size);
    copy_.insert(copy_.end(), data, data + size);
  }
  std::vector<TimedRecord> records;
  last_walk_ = walk_trace(data, size, max_tasks_, [&](const TraceRecord& r) {
    if (!live_ && have_previous_ && r.tick < previous_tick_) start_tick_ = r.tick;
    previous_tick_ = r.tick;
    have_previous_ = true;
    int32_t time = time_since_start(r.tick);
    if (live_ && time < 0) return true;  // written before the recording started
    note_names(r, time);
    if (r.kind != 48) decoder_.decode_trace_record(lines_, time, r, snapshots_, tick_unit_);
    records.push_back({r, time});
    end_time_ = std::max(end_time_, time);
    return true;
  });
  rows_.add_reading(records, end_time_, bars, markers);
}

Profile Recording::as_profile() const {
  Profile p;
  p.snapshots = snapshots_;
  p.start_tick = start_tick_;
  p.tick_unit = tick_unit_;
  p.trace = copy_;
  return p;
}

}  // namespace qe::taskmgr
