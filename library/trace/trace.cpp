// The API protocol's record writer: all tasks of a display append records to
// the one trace area under the display mutex.
#include "library/trace/trace.h"
#include "library/trace/proto_switch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "library/core/registry.h"
#include "library/core/signals.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace_internal.h"

namespace qe {
namespace trace {

bool word_kind(int kind) {
  switch (kind) {
    case 0: case 16: case 21: case 34: case 35: case 87: case 88: case 93:
      return true;
    default:
      return false;
  }
}

bool three_word_kind(int kind) {
  return (kind >= 8 && kind <= 15) || kind == 19 || kind == 20 || kind == 44 || kind == 45 ||
         (kind >= 89 && kind <= 92);
}

int fixed_payload(int kind) {
  switch (kind) {
    case 47: case 48:
      return 0;
    case 50: case 51:
      return 4;
    case 21: case 32: case 33: case 34: case 35: case 43: case 49: case 87: case 88: case 93: case 94:
      return 12;
    default:
      return three_word_kind(kind) ? 12 : -1;
  }
}

size_t payload_bytes(int kind, int count) {
  if (int fixed = fixed_payload(kind); fixed >= 0) return static_cast<size_t>(fixed);
  if (word_kind(kind)) return 4u * static_cast<size_t>(count);
  return static_cast<size_t>(count);
}

bool check_area(const uint8_t* area, size_t size, AreaBounds* out) {
  if (!area || size < kData + kSnapshotHead) return false;
  int32_t capacity = get_i32(area + kCapacity) & 0x7fffffff;
  int32_t used = get_i32(area + kUsed);
  if (static_cast<size_t>(capacity) > size - kData - kSnapshotHead) return false;
  if (used < 0 || used > capacity) return false;
  out->capacity = capacity;
  out->used = used;
  out->snapshot = kData + static_cast<size_t>(capacity);
  out->snapshot_room = size - out->snapshot;
  return true;
}

size_t module_size(const char* full_name) { return registered_module_size(full_name); }

std::string entry_name(const uint8_t* entry) {
  qe_wchar units[kEntryNameUnits + 1];
  size_t n = 0;
  for (; n < kEntryNameUnits; ++n) {
    units[n] = static_cast<qe_wchar>(entry[2 * n] | entry[2 * n + 1] << 8);
    if (!units[n]) break;
  }
  units[n] = 0;
  char narrow[3 * kEntryNameUnits + 1];
  int len = unicode_to_ansi(units, narrow);
  return std::string(narrow, len > 0 ? static_cast<size_t>(len) : 0);
}

AreaLock::AreaLock(uint8_t* area, bool busy) : area_(area), busy_(busy) {
  qe_sem_wait(area_ + kLockRecord);
  if (!busy_) return;
  // A writer that changes the trace without the mutex holds the busy word;
  // one that died holding it must not stop the display's protocol for good.
  std::atomic_ref<int32_t> word(*reinterpret_cast<int32_t*>(area_ + kBusy));
  for (int waited = 0; word.load() != 0 && waited < 100; waited += 20) platform::sleep_ms(20);
  word.store(1);
}

AreaLock::~AreaLock() {
  if (busy_) std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(area_ + kBusy)).store(0);
  qe_sem_release(area_ + kLockRecord);
}

}  // namespace trace

namespace {

using namespace trace;

struct State {
  std::recursive_mutex mutex;  // this process's own view of the connection and the area
  uint8_t* table = nullptr;
  int max_tasks = 0;
  int index = -1;
  // Read without the lock by the early test of every record: the protocol is
  // off nearly always, and a record is written for every request.
  std::atomic<uint8_t*> switch_byte{nullptr};
  uint8_t* area = nullptr;
  size_t area_size = 0;
  intptr_t area_handle = 0;
  bool skip_next = false;
};

State& state() {
  static State s;
  return s;
}

thread_local bool t_in_record = false;
thread_local bool t_in_line = false;

int32_t entry0_mask(const uint8_t* table) { return get_i32(table + kEntryProtoMask); }

bool mask_bit(uint32_t mask, int bit) { return (mask >> bit) & 1u; }

// Whether a record of `kind` passes the mask; no entry in the table = always.
bool passes(int kind, uint32_t mask, int task, int command) {
  switch (kind) {
    case 0: return mask_bit(mask, 0) || (command == 174 && mask_bit(mask, 8));
    case 1: case 2: case 11: return mask_bit(mask, 2);
    case 3: case 4: case 5: case 6: case 8: case 9: return mask_bit(mask, 3);
    case 7: return mask_bit(mask, 13);
    case 10: return mask_bit(mask, 12);
    case 12: case 13: case 72: case 73: case 74: return mask_bit(mask, 4);
    case 14: case 15: case 22: case 30: return mask_bit(mask, 6);
    case 16: return mask_bit(mask, 14);
    case 17: case 47: case 48: return mask_bit(mask, 1);
    case 19: case 20: return mask_bit(mask, 9);
    case 23: return mask_bit(mask, 15);
    case 24: case 25: case 26: case 27: case 28: case 29: return mask_bit(mask, 11);
    case 31: case 69: case 70: return mask_bit(mask, 8);
    case 41: case 42: case 58: case 59: return mask_bit(mask, 11) || (task == 0 && mask_bit(mask, 5));
    case 44: case 45: case 75: case 76: case 78:
    case 87: case 88: case 89: case 90: case 91: case 92: case 93: case 94:
      return mask_bit(mask, 5);
    case 96: return mask_bit(mask, 18);
    default: return true;
  }
}

// Task byte of the writer: its index, or for a task of a redirected display
// the top byte of its process id.
uint8_t writer_byte(const State& s) {
  uint32_t pid = static_cast<uint32_t>(qe_dll_getpid());
  if (pid > 0xffffff && s.index >= 0 && s.index < s.max_tasks &&
      s.table[static_cast<size_t>(s.index) * kEntrySize + kEntryRedirected] == 255)
    return static_cast<uint8_t>(pid >> 24);
  return static_cast<uint8_t>(s.index);
}

void close_area(State& s) {
  if (s.area) munlink(s.area, s.area_handle);
  s.area = nullptr;
  s.area_size = 0;
  s.area_handle = 0;
}

bool map_area(State& s) {
  if (s.area) return true;
  intptr_t handle = 0;
  void* view = modlink(kAreaName, 0, &handle);
  if (!view || view == QE_MODULE_FAILED) return false;
  s.area = static_cast<uint8_t*>(view);
  s.area_handle = handle;
  s.area_size = module_size(kAreaName);
  return true;
}

// The task snapshot behind the records; names that do not fit are listed
// with length 0.
void write_snapshot(const State& s, uint8_t* area, const AreaBounds& b) {
  size_t room = b.snapshot_room;
  size_t tasks = static_cast<size_t>(s.max_tasks);
  if (room < kSnapshotHead + 4 * tasks) return;
  room -= kSnapshotHead + 4 * tasks;
  uint8_t* snap = area + b.snapshot;
  uint8_t* lengths = snap + kSnapshotHead;
  uint8_t* names = lengths + 4 * tasks;
  for (size_t i = 0; i < tasks; ++i) {
    std::string name = entry_name(s.table + i * kEntrySize);
    if (name.size() > room) name.clear();
    put32(lengths + 4 * i, static_cast<uint32_t>(name.size()));
    std::memcpy(names, name.data(), name.size());
    names += name.size();
    room -= name.size();
  }
  put32(snap + 4, static_cast<uint32_t>(tasks));
  put32(snap + 8, 1000);
  put32(snap + 12, static_cast<uint32_t>(entry0_mask(s.table)));
  put32(snap + 16, s.table[kEntryProtoSwitch]);
  put32(snap, trace_next_tick(0, qe_get_uticks()));
}

// Payload of a text line: up to the terminator, CR or LF, tabs as form feeds
// unless `raw`; a text over 255 bytes is cut with "..." at byte 252.
template <typename Unit>
size_t text_payload(const Unit* text, bool raw, uint8_t* out) {
  constexpr size_t kUnit = sizeof(Unit);
  size_t n = 0;
  for (; n * kUnit <= kMaxPayload; ++n) {
    Unit u = text[n];
    if (u == 0 || u == '\r' || u == '\n') break;
    if (u == '\t' && !raw) u = 0x0C;
    if ((n + 1) * kUnit <= kMaxPayload + 1) {
      out[n * kUnit] = static_cast<uint8_t>(u);
      if constexpr (kUnit == 2) out[n * kUnit + 1] = static_cast<uint8_t>(u >> 8);
    }
  }
  size_t bytes = n * kUnit;
  if (bytes <= kMaxPayload) return bytes;
  std::memcpy(out + kMaxPayload - 3, "...", 3);
  return kMaxPayload;
}

// The line that stands for a request naming a text call: its name, the two
// object words and the text stored inline in the slots.
std::u16string text_call_line(int number, const uint8_t* slots) {
  const char* name = number == 52 ? "set_text" : number == 141 ? "set_obj_help"
                   : number == 155 ? "change_text" : number == 191 ? "set_caption" : nullptr;
  if (!name) return {};
  bool with_value = number == 52 || number == 155;
  char head[96];
  std::snprintf(head, sizeof head, "qe_%s(%ld,%ld,\"", name, static_cast<long>(get_i32(slots)),
                static_cast<long>(get_i32(slots + 4)));
  std::u16string line(head, head + std::strlen(head));
  const uint8_t* text = slots + (with_value ? 16 : 12);
  size_t n = 0;
  for (; n < 256; ++n) {
    qe_wchar u = static_cast<qe_wchar>(text[2 * n] | text[2 * n + 1] << 8);
    if (!u) break;
    line.push_back(u);
  }
  if (n == 256 && (text[512] | text[513])) line += u"...";
  char tail[32];
  if (with_value)
    std::snprintf(tail, sizeof tail, "\",%ld)", static_cast<long>(get_i32(slots + 12)));
  else
    std::snprintf(tail, sizeof tail, "\")");
  line.append(tail, tail + std::strlen(tail));
  return line;
}

// Builds the record of one call into `rec`; its size, 0 when there is none.
size_t build_record(const State& s, int kind, const uint8_t* header, const uint8_t* data, int count,
                    uint8_t* rec) {
  uint8_t* payload = rec + kHead;
  size_t bytes = 0;
  int count_byte = 0;
  uint8_t byte6 = 0;
  uint8_t writer = writer_byte(s);
  if (kind == kTraceRequest && data && (static_cast<uint32_t>(count) >> 24) != 0) {
    std::u16string line = text_call_line(static_cast<int>(static_cast<uint32_t>(count) >> 24), data);
    if (line.empty()) return 0;
    kind = kTraceLine;
    bytes = text_payload(line.c_str(), false, payload);
    count_byte = static_cast<int>(bytes);
  } else if (count == -1) {
    if (!data) return 0;
    bytes = kind == kTraceLine ? text_payload(reinterpret_cast<const qe_wchar*>(data), false, payload)
                               : text_payload(reinterpret_cast<const char*>(data), false, payload);
    count_byte = static_cast<int>(bytes);
  } else {
    const bool words = word_kind(kind) || three_word_kind(kind);
    int n = std::clamp(kind == kTraceRequest ? (count & 0xff) : count, 0, words ? kMaxPayload / 4 : kMaxPayload);
    size_t given = words ? 4u * static_cast<size_t>(n) : static_cast<size_t>(n);
    // A kind of fixed size carries it whatever it was given: the reader steps by it.
    const int fixed = fixed_payload(kind);
    bytes = fixed >= 0 ? static_cast<size_t>(fixed) : given;
    given = std::min(given, bytes);
    if (given && !data) return 0;
    if (given) std::memcpy(payload, data, given);
    std::memset(payload + given, 0, bytes - given);
    count_byte = fixed < 0 ? n : words ? fixed / 4 : fixed;
  }
  if (kind == kTraceRequest && header) byte6 = header[12];
  if (three_word_kind(kind)) {
    byte6 = writer;
    writer = 0;
  }
  put32(rec, kMarker);
  rec[4] = static_cast<uint8_t>(kind);
  rec[5] = writer;
  rec[6] = byte6;
  rec[7] = static_cast<uint8_t>(count_byte);
  std::memset(payload + bytes, 0, round4(bytes) - bytes);
  return kHead + round4(bytes);
}

int write_record(State& s, int kind, const void* header, const void* data, int count, bool raw_text) {
  if (!s.table || s.index < 0 || !s.switch_byte || !*s.switch_byte.load()) return -1;
  uint32_t mask = static_cast<uint32_t>(entry0_mask(s.table));
  if (mask == 0) {
    close_area(s);
    return 0;
  }
  auto* head = static_cast<const uint8_t*>(header);
  int command = head ? get_i32(head + 12) : -1;
  if (!passes(kind, mask, s.index, command)) return 0;
  if (kind == kTraceRequest && s.skip_next) {
    s.skip_next = false;
    return 0;
  }

  uint8_t rec[kHead + kMaxPayload + 1];
  size_t size = 0;
  if (kind != kTraceOff) {
    if (raw_text) {
      size_t bytes = text_payload(static_cast<const qe_wchar*>(data), true, rec + kHead);
      put32(rec, kMarker);
      rec[4] = kTraceLine;
      rec[5] = writer_byte(s);
      rec[6] = 0;
      rec[7] = static_cast<uint8_t>(bytes);
      std::memset(rec + kHead + bytes, 0, round4(bytes) - bytes);
      size = kHead + round4(bytes);
    } else {
      size = build_record(s, kind, head, static_cast<const uint8_t*>(data), count, rec);
      if (!size) return 0;
    }
  }

  if (!map_area(s)) return 0;
  uint8_t* area = s.area;
  AreaLock lock(area, false);
  AreaBounds b;
  if (!check_area(area, s.area_size, &b)) return 0;
  int32_t room = b.capacity - b.used;
  uint8_t* sw = s.table + kEntryProtoSwitch;
  if (kind == kTraceOff || (room < kFullRoom && !(*sw & kSwitchRestart))) {
    *sw = 0;  // the protocol stops for the whole display
    if (get32(area + b.snapshot) == 0) write_snapshot(s, area, b);
    return 1;
  }
  if (kind == kTraceInit) write_snapshot(s, area, b);
  int32_t used = b.used;
  if (room < kFullRoom) used = 0;
  if (static_cast<size_t>(b.capacity - used) < size) return 1;  // a trace too small for any record

  std::atomic_ref<int32_t> busy(*reinterpret_cast<int32_t*>(area + kBusy));
  for (int waited = 0; busy.load() != 0 && waited < 100; waited += 20) platform::sleep_ms(20);
  busy.store(1);
  uint32_t tick = trace_next_tick(get32(area + kLastTick), qe_get_uticks());
  put32(area + kLastTick, tick);
  put32(rec + 8, tick);
  std::memcpy(area + kData + used, rec, size);
  put32(area + kUsed, static_cast<uint32_t>(used + static_cast<int32_t>(size)));
  busy.store(0);
  return 1;
}

int write_line(const qe_wchar* text, bool raw) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return write_record(s, kTraceLine, nullptr, text, -1, raw);
}

// The heap's error and statistics texts go into the protocol as diagnostics.
void heap_protocol(const char* text) { qe_write_proto_ctrl(kTraceDiagnostic, nullptr, text, -1); }

const char* heap_task_name() {
  thread_local std::string name;
  State& s = state();
  std::lock_guard guard(s.mutex);
  if (!s.table || s.index < 0 || s.index >= s.max_tasks) return nullptr;
  name = entry_name(s.table + static_cast<size_t>(s.index) * kEntrySize);
  return name.c_str();
}

// A text line of an 8-bit format: a leading exit marker before a 7-bit
// character stays the unit 0x009D whatever the encoding.
int write_ansi_line(const char* text) {
  thread_local qe_wchar wide[2001];
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  if (bytes[0] == QE_PROTO_EXIT && bytes[1] < 0x80) {
    wide[0] = QE_PROTO_EXIT;
    at = 1;
  }
  if (ansi_to_unicode(text + at, wide + at) < 0) wide[at] = 0;
  return write_line(wide, true);
}

// Runs `write` as one protocol line while the protocol is on: never
// re-entered (also not from inside a record), errno kept.
template <typename Write>
int protocol_line(Write write) {
  if (t_in_line || t_in_record || !trace::switch_byte() || !*trace::switch_byte()) return -1;
  t_in_line = t_in_record = true;
  int saved_errno = errno;
  int result = write();
  errno = saved_errno;
  t_in_line = t_in_record = false;
  return result;
}

// OS-call lines are written with mask bit 11, for the server also with bit 5.
bool os_lines_on() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  if (!s.table || !s.table[kEntryProtoSwitch]) return false;
  auto mask = static_cast<uint32_t>(entry0_mask(s.table));
  return mask_bit(mask, 11) || (s.index == 0 && mask_bit(mask, 5));
}

}  // namespace

namespace trace {

uint8_t* connected_table(int* max_tasks) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  if (max_tasks) *max_tasks = s.max_tasks;
  return s.table;
}

uint8_t* switch_byte() { return state().switch_byte.load(std::memory_order_acquire); }

StatePart state_part() {
  struct Saved {
    uint8_t* table = nullptr;
    int max_tasks = 0;
    int index = -1;
    uint8_t* switch_byte = nullptr;
    uint8_t* area = nullptr;
    size_t area_size = 0;
    intptr_t area_handle = 0;
    bool skip_next = false;
  };
  static constexpr auto put = [](const Saved& v) {
    State& s = state();
    {
      std::lock_guard guard(s.mutex);
      s.table = v.table;
      s.max_tasks = v.max_tasks;
      s.index = v.index;
      s.switch_byte = v.switch_byte;
      s.area = v.area;
      s.area_size = v.area_size;
      s.area_handle = v.area_handle;
      s.skip_next = v.skip_next;
    }
    set_heap_protocol_hook(v.table ? heap_protocol : nullptr);
    set_heap_task_name_hook(v.table ? heap_task_name : nullptr);
  };
  return {[]() -> std::shared_ptr<void> {
            State& s = state();
            std::lock_guard guard(s.mutex);
            return std::make_shared<Saved>(Saved{s.table, s.max_tasks, s.index, s.switch_byte.load(), s.area,
                                                 s.area_size, s.area_handle, s.skip_next});
          },
          [](const void* saved) { put(*static_cast<const Saved*>(saved)); }, [] { put(Saved{}); }};
}

}  // namespace trace

uint32_t trace_next_tick(uint32_t last, uint32_t now) {
  // A fresh area has no tick yet: the count may stand anywhere, also more
  // than 2^31 ahead of 0, which the order below would read as behind.
  if (last == 0) return now != 0 ? now : 1;
  // Serial-number order: after the 32-bit microsecond count wraps (every
  // ~71 minutes) ticks keep increasing instead of sticking at last + 1.
  return static_cast<int32_t>(now - last) > 0 ? now : last + 1;
}

void trace_connect(uint8_t* task_table, int max_tasks, int task_index) {
  State& s = state();
  {
    std::lock_guard guard(s.mutex);
    close_area(s);
    s.table = task_table;
    s.max_tasks = task_table ? std::max(max_tasks, 0) : 0;
    s.index = task_index;
    s.switch_byte = nullptr;
  }
  set_heap_protocol_hook(task_table ? heap_protocol : nullptr);
  set_heap_task_name_hook(task_table ? heap_task_name : nullptr);
}

void trace_disconnect() { trace_connect(nullptr, 0, -1); }

void trace_set_task_index(int task_index) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  s.index = task_index;
}

int trace_activate_protocol(uint8_t* task_table) {
  if (!task_table) return 0;
  auto* area = static_cast<uint8_t*>(qe_create_shared_memory(kAreaName, QE_TRACE_AREA_SIZE, QE_MODULE_PLAIN_NAME));
  if (!area) return 0;
  qe_fifo_init(area + kFifo, QE_TRACE_CAPACITY);
  put32(task_table + kEntryProtoMask, static_cast<uint32_t>(kDefaultMask));
  task_table[kEntryProtoSwitch] = kSwitchOn;
  return 1;
}

void trace_skip_next_request() {
  State& s = state();
  std::lock_guard guard(s.mutex);
  s.skip_next = true;
}

void trace_os_call(char code, const char* name, intptr_t first, std::initializer_list<long> numbers,
                   const char* second_name) {
  static constexpr struct {
    char code;
    const char* name;
  } kCalls[] = {{'4', "access"}, {'5', "chdir"}, {'6', "mkdir"}, {'7', "open"}, {'8', "close"},
                {'9', "creat"}, {'<', "getstat"}, {'=', "getfstat"}, {'>', "setfstat"},
                {'?', "get_size"}, {'@', "rename"}, {'A', "unlink"}, {'B', "lseek"}, {'C', "rmdir"},
                {'M', "copy_file"}, {'O', "get_file_list"}, {'P', "system"}, {'Q', "fsel"},
                {'R', "shared_memory_create"}, {'S', "shared_memory_open"}, {'T', "shared_memory_close"},
                {'U', "shared_memory_delete"}, {'V', "popen"}};
  const char* call = nullptr;
  for (const auto& c : kCalls)
    if (c.code == code) call = c.name;
  if (!call) return;
  if (!os_lines_on()) return;

  std::string line(1, static_cast<char>(QE_PROTO_ENTRY));
  line += call;
  line += '(';
  bool no_first = std::strchr("8B=>?", code) != nullptr;
  bool comma = false;
  char number[40];
  if (!no_first) {
    if (name && *name) {
      line += '"';
      line += std::string(name, strnlen(name, 1500));
      line += '"';
    } else {
      std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(first));
      line += number;
    }
    comma = true;
  }
  if (code == '@' && second_name) {
    line += ",\"";
    line += std::string(second_name, strnlen(second_name, 1500));
    line += '"';
  }
  for (long v : numbers) {
    if (comma) line += ',';
    std::snprintf(number, sizeof number, "%ld", v);
    line += number;
    comma = true;
  }
  line += ')';
  qe_write_protoA("%s", line.c_str());
}

void trace_os_result(char code, long result, int error_number) {
  if (!os_lines_on()) return;
  bool address = code == 'R' || code == 'S' || code == 'V';
  char line[400];
  if ((result == -1 && code != 'Q') || (address && result == 0)) {
    // The error part is led by the text-control sequence of (255, -1, 9, 255)
    // that shows errors in colour: the marker, then 255 + '0', 9 + '0', 255 + '0'.
    std::snprintf(line, sizeof line, "%creturn = \x05/9/%ld, %s", QE_PROTO_EXIT, result,
                  std::strerror(error_number));
  } else if (address) {
    std::snprintf(line, sizeof line, "%creturn = 0x%lx", QE_PROTO_EXIT, static_cast<unsigned long>(result));
  } else {
    std::snprintf(line, sizeof line, "%creturn = %ld", QE_PROTO_EXIT, result);
  }
  qe_write_protoA("%s", line);
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_enable_proto(int on) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  s.switch_byte = on == 1 && s.table ? s.table + kEntryProtoSwitch : nullptr;
  return s.switch_byte != nullptr;
}

QE_API int qe_proto_enabled(void) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  return s.switch_byte != nullptr;
}

QE_API int32_t server_proto_mask(void) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  if (!s.table || !s.table[kEntryProtoSwitch]) return 0;
  return entry0_mask(s.table);
}

QE_API int32_t qe_set_proto_mask(int32_t mask) {
  State& s = state();
  std::lock_guard guard(s.mutex);
  if (!s.switch_byte || !*s.switch_byte.load()) return 0;
  int32_t old = entry0_mask(s.table);
  put32(s.table + kEntryProtoMask, static_cast<uint32_t>(mask));
  return old;
}

QE_API int qe_write_proto_ctrl(int kind, const void* header, const void* data, int count) {
  if (t_in_record) return -1;
  State& s = state();
  if (const uint8_t* on = s.switch_byte.load(std::memory_order_acquire);
      !on || __atomic_load_n(on, __ATOMIC_RELAXED) == 0)
    return -1;
  t_in_record = true;
  int saved_errno = errno;
  int result;
  {
    std::lock_guard guard(s.mutex);
    result = write_record(s, kind, header, data, count, false);
  }
  errno = saved_errno;
  t_in_record = false;
  return result;
}

}  // extern "C"

namespace qe {

int trace_words(int kind, const void* header, const int32_t* words, int n) {
  const bool counts_words = trace::word_kind(kind) || trace::three_word_kind(kind);
  return qe_write_proto_ctrl(kind, header, words, counts_words ? n : 4 * n);
}

}  // namespace qe

extern "C" {

QE_API int qe_write_protoA(const char* format, ...) {
  if (!format) return -1;
  va_list ap;
  va_start(ap, format);
  int result = protocol_line([&] {
    char text[2000];
    std::vsnprintf(text, sizeof text, format, ap);
    return write_ansi_line(text);
  });
  va_end(ap);
  return result;
}

QE_API int qe_write_protoW(const qe_wchar* format, ...) {
  if (!format) return -1;
  va_list ap;
  va_start(ap, format);
  int result = protocol_line([&] {
    thread_local qe_wchar text[2000];
    format_units(text, 1999, 0, format, ap);
    return write_line(text, false);
  });
  va_end(ap);
  return result;
}

}  // extern "C"
