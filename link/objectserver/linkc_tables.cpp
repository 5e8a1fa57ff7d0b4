#include "link/objectserver/linkc_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/modules.h"
#include "link/objectserver/linkc_frames.h"
#include "platform/named_mutex.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"

namespace qe::link {
namespace {

std::vector<rs_map_record>& table() {
  static std::vector<rs_map_record> t;
  return t;
}

// Every session and the listener rewrite "QeHosts"; the lock keeps one
// rewrite from losing another's line.
class HostsLock {
 public:
  HostsLock() {
    mutex_ = platform::NamedMutex::open("QeHosts.lock");
    if (!mutex_) mutex_ = platform::NamedMutex::create("QeHosts.lock");
    held_ = mutex_ && mutex_->lock(5000) != platform::NamedMutex::Lock::TimedOut;
  }
  ~HostsLock() {
    if (held_) mutex_->unlock();
  }
  HostsLock(const HostsLock&) = delete;
  HostsLock& operator=(const HostsLock&) = delete;

 private:
  std::unique_ptr<platform::NamedMutex> mutex_;
  bool held_ = false;
};

// The table's text, empty when there is none.
std::string read_hosts() {
  auto* p = static_cast<const char*>(qe_shared_memory_open("QeHosts"));
  if (!p) return {};
  std::string text(p, strnlen(p, display_module_size("QeHosts")));
  qe_shared_memory_close("QeHosts");
  return text;
}

void write_hosts(const std::string& text) {
  qe_free_shared_memory("QeHosts");
  auto* p = static_cast<char*>(qe_create_shared_memory("QeHosts", long(text.size()) + 16, QE_MODULE_PLAIN_NAME));
  if (!p) return;
  std::memcpy(p, text.c_str(), text.size() + 1);
  qe_shared_memory_close("QeHosts");
}

constexpr char16_t kReference = 4;
constexpr long kReferenceUnits = 8;

}  // namespace

rs_map_record* rs_map_find(int32_t local) {
  auto& t = table();
  if (local == -1) {
    t.push_back(rs_map_record{});
    return &t.back();
  }
  for (auto& r : t)
    if (r.local == local) return &r;
  return nullptr;
}

rs_map_record* rs_map_find(const char* name, int32_t task) {
  for (auto& r : table())
    if (r.owner == task && std::strncmp(r.name, name, sizeof r.name) == 0) return &r;
  return nullptr;
}

int32_t rs_map_count() { return int32_t(table().size()); }
void rs_map_clear() { std::vector<rs_map_record>().swap(table()); }

int32_t rs_map_remove(int32_t local, int32_t task) {
  rs_map_record* r = rs_map_find(local);
  if (!r) return -1;
  // Another task may still use it: then the pairing is still needed.
  if (rs_free(local, task) != 1) return -2;
  const int32_t station = r->station;
  auto& t = table();
  t.erase(t.begin() + (r - t.data()));
  if (t.empty()) rs_map_clear();
  return station;
}

int32_t rs_map_local(int32_t station) {
  if (station == -1) return -1;
  for (const auto& r : table())
    if (r.name[0] && r.station == station) return r.local;
  return -1;
}

int32_t rs_map_station(int32_t local, int32_t task) {
  if (local == -5) return -5;
  if (local == -1 || local == 255) return -1;
  const rs_map_record* r = rs_map_find(local & 0x7f);
  return r ? r->station : -1;
}

int32_t rs_map_event_id(int32_t id, int32_t task) {
  if (id >= -1) return id;
  const int32_t station = rs_map_station((uint32_t(id) >> 24) & 0x7f, task);
  const uint32_t byte = station < 0 ? 0x7f : uint32_t(station) & 0x7f;
  return int32_t((uint32_t(id) & 0x00ffffffu) | (byte << 24) | 0x80000000u);
}

void hosts_add(const char* address, const char* display) {
  const std::string line = std::string(address) + " " + display;
  HostsLock lock;
  std::string text = read_hosts();
  // A whole line, not the start or the end of a longer one.
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    const size_t end = at + line.size();
    if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\n' || text[end] == '\r'))
      return;
  }
  write_hosts(text.empty() ? line : text + "\n" + line);
}

void hosts_remove(const char* display) {
  const std::string key = std::string(" ") + display;
  HostsLock lock;
  std::string text = read_hosts();
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t end = at + key.size();
    // The display name must end its line: "host A" is no line of "A1".
    if (end != text.size() && text[end] != '\n' && text[end] != '\r') continue;
    const size_t start = text.rfind('\n', at);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    text.erase(from, end - from);
    write_hosts(text);
    return;
  }
}

bool is_remote_nfs_task(const task_entry& e) {
  for (int i = 0; i < 10; ++i)
    if (e.name[i] != u"remote_nfs"[i]) return false;
  return true;
}

int is_text_object(int32_t tree, int32_t object) {
  if (object == -2) return 1;
  if (object < 0) return 0;
  // A question only: an unknown object is no error of the request.
  const int32_t saved = error_word;
  const obj_rec* rec = find_obj(tree, object);
  error_word = saved;
  if (!rec) return 0;
  int32_t flags = 0;
  std::memcpy(&flags, reinterpret_cast<const char*>(rec) + 104, 4);
  if (flags & 32) return 0;
  switch (rec->typ) {
    case 1: case 2: case 5: case 10: case 15: case 16: case 20: case 24:
      return 1;
    default:
      return 0;
  }
}

long next_word(const char16_t* text, long* pos, char16_t* out, long capacity) {
  long n = 0;
  const char16_t* p = text + *pos;
  while (p[n] && p[n] != u' ' && p[n] != u'\n' && p[n] != u'\r') {
    if (n + 1 < capacity) out[n] = p[n];
    ++n;
  }
  if (capacity > 0) out[std::min(n, capacity - 1)] = 0;
  *pos += n + (p[n] == u' ' ? 1 : 0);
  return n;
}

long link_get_text16(char16_t* out, long capacity) {
  const long units = linkc().in.get_text16(out, capacity);
  for (long i = 0; i + kReferenceUnits <= units - 1; ++i) {
    if (out[i] != kReference) continue;
    // An unknown station resource keeps its number: no local one could replace it.
    const int32_t local = rs_map_local(int32_t(out[i + 1]) - '0');
    if (local >= 0) out[i + 1] = char16_t('0' + local);
    i += kReferenceUnits - 1;
  }
  return units;
}

long link_get_text8(char* out, long capacity) { return linkc().in.get_text8(out, capacity); }

std::u16string read_frame_path() {
  std::u16string path(size_t(linkc().in.left() / 2 + 1), u'\0');
  const long units = link_get_text16(path.data(), long(path.size()));
  path.resize(size_t(std::max(units - 1, 0L)));
  path.resize(std::char_traits<char16_t>::length(path.c_str()));
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

}  // namespace qe::link
