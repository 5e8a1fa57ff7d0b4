// The live side of the monitor: the shared trace area "QeTaskMgr", the
// protocol switch and mask in entry 0 of the watched task table, and the
// decoding of each reading into lines, name snapshots and timeline rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeTaskMgr/profile.h"
#include "tools/QeTaskMgr/timeline.h"
#include "tools/QeTaskMgr/trace_decode.h"

struct task_entry;

namespace qe::taskmgr {

inline constexpr int32_t kMonitorCapacity = 1000000;
inline constexpr int32_t kAreaExtra = 2060;  // last tick, fifo header and task snapshot
inline constexpr int32_t kSmallestKeptCapacity = 100000;
inline constexpr int32_t kDefaultMask = 0xFFBF;
inline constexpr int32_t kMicrosecondMask = 0x8000;
inline constexpr int32_t kTimeLimit = 120000001;
inline constexpr uint32_t kReadEveryMs = 1000;

// A reading is due when the fifo holds more than this; the recording stops at the second.
inline int32_t read_limit(int32_t capacity) { return capacity - 10000; }
inline int32_t stop_limit(int32_t capacity) { return capacity - 100; }

// The trace area as the monitor holds it.
class TraceArea {
 public:
  ~TraceArea() { close(); }
  // Opens the area, or makes it when there is none or its header claims more
  // than it holds; then empties its fifo. False when neither works.
  [[nodiscard]] bool open();
  void close();
  bool is_open() const { return base_ != nullptr; }
  int32_t capacity() const { return capacity_; }
  bool made_afresh() const { return made_; }
  // Bytes waiting in the fifo.
  long used() const;
  // Takes every waiting byte; appends them to `out`.
  size_t take(std::vector<uint8_t>& out);

 private:
  uint8_t* base_ = nullptr;
  intptr_t handle_ = 0;
  int32_t capacity_ = 0;
  bool made_ = false;
};

// Protocol switch and mask of entry 0 (the server) of a task table.
void protocol_on(task_entry* table, int32_t mask);
void protocol_off(task_entry* table);

// The names of the live entries of a task table.
NameSnapshot snapshot_of_table(const task_entry* table, int max_tasks, int32_t time);

// What the monitor shows of one recording or profile.
class Recording {
 public:
  explicit Recording(std::function<std::u16string(int)> texts) : decoder_(std::move(texts)) {}

  // A live recording of a table of `max_tasks` entries, started now.
  void start_live(const task_entry* table, int max_tasks, uint32_t start_tick, int32_t mask);
  // A profile: its names, ticks and byte order.
  void start_profile(const Profile& profile, int32_t mask);

  // Decodes one reading; the new elements go to the sinks. `end` is the time
  // the reading reaches (live: now since the start).
  void add_reading(const uint8_t* data, size_t size, ElementSink& bars, ElementSink& markers);
  int32_t time_since_start(uint32_t tick) const { return static_cast<int32_t>(tick - start_tick_); }

  LineStore& lines() { return lines_; }
  SnapshotList& snapshots() { return snapshots_; }
  TimelineRows& rows() { return rows_; }
  TraceDecoder& decoder() { return decoder_; }
  // Every byte of the live recording, which a profile saves.
  const std::vector<uint8_t>& copy() const { return copy_; }
  bool has_copy() const { return live_; }
  uint32_t start_tick() const { return start_tick_; }
  int tick_unit() const { return tick_unit_; }
  int32_t end_time() const { return end_time_; }
  int max_tasks() const { return max_tasks_; }
  WalkEnd last_walk() const { return last_walk_; }
  Profile as_profile() const;

 private:
  void note_names(const TraceRecord& r, int32_t time);

  TraceDecoder decoder_;
  LineStore lines_;
  SnapshotList snapshots_;
  TimelineRows rows_;
  std::vector<uint8_t> copy_;
  const task_entry* table_ = nullptr;
  int max_tasks_ = 0;
  uint32_t start_tick_ = 0;
  uint32_t previous_tick_ = 0;
  bool have_previous_ = false;
  int tick_unit_ = 1000;
  int32_t end_time_ = 0;
  bool live_ = false;
  bool swapped_ = false;
  WalkEnd last_walk_ = WalkEnd::kDone;
};

}  // namespace qe::taskmgr
