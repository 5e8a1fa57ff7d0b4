// Decoding of API trace records into the monitor's text lines: one line per
// record with the time, the server's column and the client tasks' columns,
// nested calls shown by tree marks per task.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/QeTaskMgr/line_store.h"
#include "tools/QeTaskMgr/trace_records.h"

namespace qe::taskmgr {

// Marks the server's list draws as tree lines.
inline constexpr char16_t kMarkPass = 0x11;
inline constexpr char16_t kMarkOpen = 0x12;
inline constexpr char16_t kMarkClose = 0x15;
inline constexpr uint8_t kTextOpen = 0x0C;
inline constexpr uint8_t kTextClose = 0x9D;
inline constexpr uint8_t kTrackEnded = 0xFF;

inline constexpr size_t kRowUnits = 1023;
inline constexpr size_t kServerBars = 49;
inline constexpr size_t kClientPrefix = 198;
inline constexpr size_t kClientCell = 1000;

// The task names valid from `time` (ticks since the start) on.
struct NameSnapshot {
  int32_t time = 0;
  std::vector<std::optional<std::string>> names;  // one per task id; none for a free entry
  size_t count() const { return names.size(); }
};
using SnapshotList = std::vector<NameSnapshot>;

// Per task: depth << 2 | busy bit, kTrackEnded for a task that ended.
struct TaskTracks {
  std::vector<uint8_t> bytes;
  void reset(size_t tasks) { bytes.assign(tasks, 0); }
  int depth(size_t task) const {
    if (task >= bytes.size() || bytes[task] == kTrackEnded) return 0;
    return static_cast<int8_t>(bytes[task]) >> 2;
  }
  bool busy(size_t task) const { return task < bytes.size() && bytes[task] != kTrackEnded && (bytes[task] & 1); }
  void set_depth(size_t task, int depth) {
    if (task >= bytes.size() || bytes[task] == kTrackEnded) return;
    depth = std::clamp(depth, 0, 31);
    bytes[task] = static_cast<uint8_t>(depth << 2 | (bytes[task] & 1));
  }
};

// Whether a text looks like a call: a "(", as many ")" as "(", no ")" before
// its "(", and nothing of blank, double quote, "+", "-", "." or ":" before the
// first "(". Stops at `count` units or at a zero.
template <typename Unit>
bool looks_like_call(const Unit* text, size_t count);

// The seconds of a number of milliseconds: "%ld,%02ld", or "%ld" when whole.
std::u16string seconds_text(int32_t ms);

// wcsprintf of a resource text with its arguments, each a number or a text.
struct FormatArg {
  long number = 0;
  std::optional<std::u16string> text;
  FormatArg(long n) : number(n) {}  // NOLINT: arguments read like a call's
  FormatArg(int32_t n) : number(n) {}  // NOLINT
  FormatArg(std::u16string t) : text(std::move(t)) {}  // NOLINT
};
std::u16string format_text(std::u16string_view format, const std::vector<FormatArg>& args);

class TraceDecoder {
 public:
  // `fetch` gives the monitor resource's text n (pool -2) in the current language.
  explicit TraceDecoder(std::function<std::u16string(int)> fetch);

  // Resource text n (0..99) with its icon prefix; cached until drop_texts.
  const std::u16string& resource_text(int n);
  // The language changed.
  void drop_texts();

  // Per recording: the number of task ids, and whether init records name
  // their tasks (profiles with fewer than two snapshots).
  void start(size_t tasks, bool learn_names);
  TaskTracks& tracks() { return tracks_; }
  int pending_dialog() const { return pending_dialog_; }

  // Decodes one record into a line of `columns`; the new line count.
  size_t decode_trace_record(LineStore& columns, int32_t time_since_start, const TraceRecord& record,
                             SnapshotList& snapshots, int tick_unit);

 private:
  struct Names;
  std::u16string kind_text(const TraceRecord& r, const Names& names, int* depth_after, bool* closing);

  std::function<std::u16string(int)> fetch_;
  std::array<std::optional<std::u16string>, 100> texts_;
  std::u16string colour9_;
  TaskTracks tracks_;
  int pending_dialog_ = -1;
  bool learn_names_ = false;
};

// Snapshot whose names apply to a record of `task` at `time`: its index, -1
// when the record is to be skipped.
int choose_snapshot(const SnapshotList& snapshots, int32_t time, int task);

}  // namespace qe::taskmgr
