#include "platform/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/names.h"
#include "platform/process.h"

namespace qe::platform {
namespace {

// Behind the caller's bytes: who made the object.
struct Trailer {
  uint32_t magic;
  int32_t creator_pid;
  uint64_t creator_start;
};
constexpr uint32_t kTrailerMagic = 0x51455348;  // "QESH"
constexpr size_t kTrailerSize = sizeof(Trailer);

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The trailer sits right behind the caller's bytes, which may leave it unaligned.
Trailer trailer_of(const void* addr, size_t size) {
  Trailer t;
  std::memcpy(&t, static_cast<const char*>(addr) + size, sizeof t);
  return t;
}

bool creator_lives(const Trailer& t) {
  return t.magic == kTrailerMagic && process_alive(t.creator_pid, t.creator_start);
}

// Maps the object behind `fd`; size 0 takes it all.
ShmResult map_fd(int fd, size_t size, ShmView* out) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return ShmResult::Error;
  size_t total = static_cast<size_t>(st.st_size);
  if (total < kTrailerSize) return ShmResult::Error;
  if (size == 0) size = total - kTrailerSize;
  if (size + kTrailerSize > total) return ShmResult::Error;
  void* p = mmap(nullptr, size + kTrailerSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return ShmResult::Error;
  out->addr = p;
  out->size = size;
  return ShmResult::Ok;
}

// True when an existing object of that name belongs to a dead creator.
bool existing_is_stale(const std::string& posix_name) {
  Fd fd(::shm_open(posix_name.c_str(), O_RDWR, 0600));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || static_cast<size_t>(st.st_size) < kTrailerSize) return true;
  ShmView v;
  if (map_fd(fd.get(), 0, &v) != ShmResult::Ok) return true;
  bool stale = !creator_lives(trailer_of(v.addr, v.size));
  munmap(v.addr, v.size + kTrailerSize);
  return stale;
}

}  // namespace

std::string shm_object_name(std::string_view name) {
  std::string n = "/" + linux_impl::object_prefix() + std::string(name);
  for (size_t i = 1; i < n.size(); ++i)
    if (n[i] == '/') n[i] = '_';
  return n;
}

ShmResult shm_create(std::string_view name, size_t size, ShmView* out) {
  std::string posix = shm_object_name(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Fd fd(::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno != EEXIST) return ShmResult::Error;
      if (!existing_is_stale(posix)) return ShmResult::Exists;
      ::shm_unlink(posix.c_str());
      continue;
    }
    if (ftruncate(fd.get(), static_cast<off_t>(size + kTrailerSize)) != 0) {
      ::shm_unlink(posix.c_str());
      return ShmResult::Error;
    }
    if (map_fd(fd.get(), size, out) != ShmResult::Ok) {
      ::shm_unlink(posix.c_str());
      return ShmResult::Error;
    }
    Trailer t{kTrailerMagic, getpid(), process_start_time(getpid())};
    std::memcpy(static_cast<char*>(out->addr) + size, &t, sizeof t);
    return ShmResult::Ok;
  }
  return ShmResult::Exists;
}

ShmResult shm_open(std::string_view name, size_t size, ShmView* out) {
  Fd fd(::shm_open(shm_object_name(name).c_str(), O_RDWR | O_CLOEXEC, 0600));
  if (fd.get() < 0) return errno == ENOENT ? ShmResult::NotFound : ShmResult::Error;
  return map_fd(fd.get(), size, out);
}

bool shm_unmap(void* addr, size_t size) {
  return addr && munmap(addr, size + kTrailerSize) == 0;
}

bool shm_unlink(std::string_view name) { return ::shm_unlink(shm_object_name(name).c_str()) == 0; }

bool shm_live(std::string_view name) {
  ShmView v;
  if (shm_open(name, 0, &v) != ShmResult::Ok) return false;
  bool live = creator_lives(trailer_of(v.addr, v.size));
  shm_unmap(v.addr, v.size);
  return live;
}

ProcessIdentity shm_creator(const ShmView& view) {
  Trailer t = trailer_of(view.addr, view.size);
  return t.magic == kTrailerMagic ? ProcessIdentity{t.creator_pid, t.creator_start} : ProcessIdentity{};
}

}  // namespace qe::platform
