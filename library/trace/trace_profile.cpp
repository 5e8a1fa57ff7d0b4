// API profiles: the trace area saved as an ".api" file for the API monitor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "library/transport/api_area.h"
#include "library/trace/debug_channel.h"
#include "library/connection/display_name.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/trace/trace_internal.h"

namespace qe::trace {
namespace {

constexpr char kProfileTitle[] = "Sarvint9 API-profile";
constexpr size_t kTitleSize = 32;
constexpr int32_t kProfileVersion = 2;

// A mapped module, released at the end of the scope.
class Attachment {
 public:
  explicit Attachment(const char* full_name) {
    void* view = modlink(full_name, 0, &handle_);
    if (view && view != QE_MODULE_FAILED) {
      addr_ = static_cast<uint8_t*>(view);
      size_ = module_size(full_name);
    }
  }
  ~Attachment() {
    if (addr_) munlink(addr_, handle_);
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  uint8_t* addr() const { return addr_; }
  size_t size() const { return size_; }

 private:
  uint8_t* addr_ = nullptr;
  size_t size_ = 0;
  intptr_t handle_ = 0;
};

// The task table inside a mapped API area, when its header words describe an
// area that fits the mapping.
uint8_t* table_in_api_area(const Attachment& api, int* max_tasks) {
  const uint8_t* a = api.addr();
  if (!a || api.size() < 40) return nullptr;
  int32_t tasks = get_i32(a + 4);
  api_comm_offsets o;
  long total = qe_calculate_api_communication_offsets(&o, tasks, get_i32(a + 36), get_i32(a + 24), get_i32(a + 16));
  if (tasks <= 0 || total <= 0 || static_cast<size_t>(total) > api.size()) return nullptr;
  *max_tasks = tasks;
  return api.addr() + o.offset[9];
}

// The task list of the profile from the snapshot; false when there is none
// or it does not fit its room.
bool list_from_snapshot(const uint8_t* snap, size_t room, std::string& out) {
  if (room < kSnapshotHead || get32(snap) == 0) return false;
  uint32_t tasks = get32(snap + 4);
  if (tasks > (room - kSnapshotHead) / 4) return false;
  size_t names = 0;
  for (uint32_t i = 0; i < tasks; ++i) names += get32(snap + kSnapshotHead + 4 * i);
  if (names > room - kSnapshotHead - 4 * size_t{tasks}) return false;
  append32(out, get32(snap));
  append32(out, tasks);
  out.append(reinterpret_cast<const char*>(snap + kSnapshotHead), 4 * size_t{tasks} + names);
  return true;
}

void list_from_table(const uint8_t* table, int max_tasks, std::string& out) {
  std::string names;
  append32(out, qe_get_uticks());
  append32(out, static_cast<uint32_t>(max_tasks));
  for (int i = 0; i < max_tasks; ++i) {
    std::string name = entry_name(table + static_cast<size_t>(i) * kEntrySize);
    if (i == 0 && name.empty()) name = "Sarvint9";
    append32(out, static_cast<uint32_t>(name.size()));
    names += name;
  }
  out += names;
}

// Older records that still stand behind the used part of a restarted trace:
// from the first marker after it to the end of the last whole record.
std::pair<size_t, size_t> older_records(const uint8_t* data, size_t used, size_t capacity) {
  size_t p = round4(used);
  while (p + kHead <= capacity && get32(data + p) != kMarker) p += 4;
  size_t begin = p, end = p;
  while (p + kHead <= capacity && get32(data + p) == kMarker) {
    size_t size = kHead + round4(payload_bytes(data[p + 4], data[p + 7]));
    if (p + size > capacity) break;
    p += size;
    end = p;
  }
  return {begin, end};
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace
}  // namespace qe::trace

using namespace qe::trace;

extern "C" QE_API int qe_save_proto(const char* file, const char* display, int) {
  if (!file) return 0;
  if (display && *display) qe::set_display_name(display);
  Attachment area(kAreaName);
  if (!area.addr()) return 0;

  int max_tasks = 0;
  uint8_t* table = connected_table(&max_tasks);
  char api_name[QE_MODULE_NAME_MAX + 1];
  qe_make_modul_name("qeapi", api_name, nullptr);
  Attachment api(table ? "" : api_name);
  if (!table) table = table_in_api_area(api, &max_tasks);
  int32_t mask = 0;
  uint8_t switch_byte = 0;
  if (table) {
    mask = get_i32(table + kEntryProtoMask);
    switch_byte = table[kEntryProtoSwitch];
    put32(table + kEntryProtoMask, 0);  // the trace stops
  }

  std::string list, records;
  uint32_t first_tick = 0;
  int32_t unit = 1;
  {
    AreaLock lock(area.addr(), false);
    AreaBounds b;
    if (!check_area(area.addr(), area.size(), &b)) return 0;
    const uint8_t* data = area.addr() + kData;
    if (list_from_snapshot(area.addr() + b.snapshot, b.snapshot_room, list)) {
      unit = 1000;
      if (!table) switch_byte = static_cast<uint8_t>(get32(area.addr() + b.snapshot + 16));
    } else if (table) {
      list_from_table(table, max_tasks, list);
      if (mask & kMaskMicroseconds) unit = 1000;
    } else {
      qe_dll_printf("Failed to open API\n");
      return 0;
    }
    if (switch_byte & kSwitchRestart) {
      auto [begin, end] = older_records(data, static_cast<size_t>(b.used), static_cast<size_t>(b.capacity));
      records.append(reinterpret_cast<const char*>(data + begin), end - begin);
    }
    records.append(reinterpret_cast<const char*>(data), static_cast<size_t>(b.used));
  }
  if (records.size() >= kHead) first_tick = get32(reinterpret_cast<const uint8_t*>(records.data()) + 8);

  std::string out(kProfileTitle);
  out.resize(kTitleSize, ' ');
  append32(out, kProfileVersion);
  append32(out, 1);
  append32(out, static_cast<uint32_t>(records.size()));
  out += list;
  append32(out, first_tick);
  append32(out, static_cast<uint32_t>(unit));
  out += records;

  // The protocol holds the texts the tasks sent: the file is the user's alone.
  int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    qe_dll_printf("Can't create %s, errno=%s\n", file, std::strerror(errno));
    return 0;
  }
  bool ok = write_all(fd, out);
  ::close(fd);
  return ok ? 1 : 0;
}
