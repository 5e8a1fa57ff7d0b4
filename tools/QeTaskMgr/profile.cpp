#include "tools/QeTaskMgr/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qe::taskmgr {
namespace {

constexpr char kTitle[] = "Sarvint9 API-profile";
constexpr size_t kTitleCompared = 19;
constexpr size_t kHeaderSize = 32;
constexpr uint32_t kVersion = 2;
constexpr size_t kMaxJunk = 100;
// More tasks than any display has: a count above it is a damaged file.
constexpr uint32_t kMaxSnapshotTasks = 4096;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool word(uint32_t* v) {
    if (size_ - at_ < 4) return false;
    *v = load32(data_ + at_);
    if (swapped) *v = swap32(*v);
    at_ += 4;
    return true;
  }
  bool bytes(size_t n, const uint8_t** p) {
    if (size_ - at_ < n) return false;
    *p = data_ + at_;
    at_ += n;
    return true;
  }
  size_t left() const { return size_ - at_; }
  bool swapped = false;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool is_marker_at(const uint8_t* p) {
  uint32_t m = load32(p);
  return m == kRecordMarker || m == kSwappedMarker;
}

}  // namespace

size_t find_wrap_point(const uint8_t* data, size_t size) {
  size_t wrap = 0;
  bool have_previous = false;
  uint32_t previous = 0;
  for (size_t at = 0; at + kRecordHead <= size;) {
    if (!is_marker_at(data + at)) {
      ++at;
      continue;
    }
    TraceRecord r = read_record_head(data + at);
    if (have_previous && r.tick < previous) wrap = at;
    previous = r.tick;
    have_previous = true;
    at += 4;  // the record ends where the next marker begins
  }
  return wrap;
}

int read_profile_bytes(const uint8_t* data, size_t size, Profile* out) {
  if (!data || !out || size < kHeaderSize + 16) return -1;
  if (std::memcmp(data, kTitle, kTitleCompared) != 0) return -1;
  Reader in(data + kHeaderSize, size - kHeaderSize);
  uint32_t version = 0, snapshots = 0, length = 0;
  if (!in.word(&version)) return -1;
  if (version >= 0x1000000) {
    in.swapped = true;
    version = swap32(version);
  }
  if (!in.word(&snapshots) || !in.word(&length)) return -1;
  // Each snapshot takes at least its two words.
  if (snapshots > in.left() / 8) return -1;
  Profile p;
  p.swapped = in.swapped;
  p.snapshots.reserve(snapshots);
  for (uint32_t i = 0; i < snapshots; ++i) {
    uint32_t time = 0, count = 0;
    if (!in.word(&time) || !in.word(&count)) return -1;
    if (count > kMaxSnapshotTasks || count > in.left() / 4) return -1;
    std::vector<uint32_t> lengths(count);
    for (uint32_t& l : lengths)
      if (!in.word(&l)) return -1;
    NameSnapshot snap;
    snap.time = static_cast<int32_t>(time);
    snap.names.resize(count);
    for (uint32_t t = 0; t < count; ++t) {
      if (lengths[t] == 0) continue;
      const uint8_t* text = nullptr;
      if (!in.bytes(lengths[t], &text)) return -1;
      std::string name(reinterpret_cast<const char*>(text), lengths[t]);
      snap.names[t] = name.substr(0, name.find('\0'));
    }
    p.snapshots.push_back(std::move(snap));
  }
  uint32_t start = 0, unit = 0;
  if (!in.word(&start) || !in.word(&unit)) return -1;
  const uint8_t* trace = nullptr;
  if (length > in.left() || !in.bytes(length, &trace)) return -1;
  p.start_tick = start;
  p.tick_unit = unit == 1000 ? 1000 : 1;

  size_t from = 0;
  while (from < kMaxJunk && from + 4 <= length && !is_marker_at(trace + from)) ++from;
  if (from + 4 <= length && is_marker_at(trace + from)) {
    from += find_wrap_point(trace + from, length - from);
    if (from + kRecordHead <= length) p.start_tick = read_record_head(trace + from).tick;
  }
  if (from > length) from = length;
  p.trace.assign(trace + from, trace + length);
  *out = std::move(p);
  return 0;
}

int read_profile(const std::string& path, Profile* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<uint8_t> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return read_profile_bytes(bytes.data(), bytes.size(), out);
}

std::string profile_bytes(const Profile& p) {
  std::string out(kTitle);
  out.resize(kHeaderSize, ' ');
  auto word = [&](uint32_t v) {
    uint8_t b[4];
    store32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
  };
  word(kVersion);
  word(static_cast<uint32_t>(p.snapshots.size()));
  word(static_cast<uint32_t>(p.trace.size()));
  for (const NameSnapshot& s : p.snapshots) {
    word(static_cast<uint32_t>(s.time));
    word(static_cast<uint32_t>(s.count()));
    for (const auto& name : s.names) word(name ? static_cast<uint32_t>(name->size()) : 0);
    for (const auto& name : s.names)
      if (name) out += *name;
  }
  word(p.start_tick);
  word(static_cast<uint32_t>(p.tick_unit));
  out.append(reinterpret_cast<const char*>(p.trace.data()), p.trace.size());
  return out;
}

int write_profile(const std::string& path, const Profile& profile) {
  std::string bytes = profile_bytes(profile);
  // The recording holds the texts the tasks showed: the file is its owner's alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : -1;
}

}  // namespace qe::taskmgr
