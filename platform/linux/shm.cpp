#include "platform/shm.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Opens an existing object; -1 (errno EACCES after a message) for one that is
// not this user's own, or that others may use.
int open_object(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  if (!linux_impl::private_to_user(fd)) {
    std::fprintf(stderr, "Sarvint9: %s is not this user's own object: refused\n", path.c_str());
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// True when an existing object of that name belongs to a dead creator.
bool existing_is_stale(const std::string& path) {
  Fd fd(open_object(path));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || static_cast<size_t>(st.st_size) < kTrailerSize) return true;
  ShmView v;
  // A mapping that fails for want of memory says nothing about the creator.
  if (map_fd(fd.get(), 0, &v) != ShmResult::Ok) return false;
  bool stale = !creator_lives(trailer_of(v.addr, v.size));
  munmap(v.addr, v.size + kTrailerSize);
  return stale;
}

}  // namespace

std::string shm_object_name(std::string_view name) { return linux_impl::object_path(name); }

namespace {

// Where an object is made before it appears under its name: a name no
// collection or lookup ever takes for an object of the system.
std::string draft_path(const std::string& dir) {
  static unsigned counter = 0;
  return dir + "/.draft." + std::to_string(getpid()) + "." + std::to_string(++counter);
}

// The inode an object name stands for now; 0 when none.
ino_t inode_of(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// An object appears under its name only whole, trailer written: it is made
// under a draft name and linked into place, so another process never takes
// one still being made for the leftover of a dead creator.
ShmResult shm_create(std::string_view name, size_t size, ShmView* out) {
  std::string path = shm_object_name(name);
  if (path.empty()) return ShmResult::Error;
  const std::string draft = draft_path(path.substr(0, path.rfind('/')));
  Fd fd(::open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return ShmResult::Error;
  // The mode is exact whatever the umask: opens check it.
  if (fchmod(fd.get(), 0600) != 0 || ftruncate(fd.get(), static_cast<off_t>(size + kTrailerSize)) != 0 ||
      map_fd(fd.get(), size, out) != ShmResult::Ok) {
    ::unlink(draft.c_str());
    return ShmResult::Error;
  }
  Trailer t{kTrailerMagic, getpid(), process_start_time(getpid())};
  std::memcpy(static_cast<char*>(out->addr) + size, &t, sizeof t);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::link(draft.c_str(), path.c_str()) == 0) {
      ::unlink(draft.c_str());
      return ShmResult::Ok;
    }
    if (errno != EEXIST) break;
    // Replace the existing object only while the name still stands for the
    // one judged stale: another process may have replaced it meanwhile.
    const ino_t judged = inode_of(path);
    if (!existing_is_stale(path)) {
      ::unlink(draft.c_str());
      shm_unmap(out->addr, size);
      return ShmResult::Exists;
    }
    if (judged != 0 && inode_of(path) == judged) ::unlink(path.c_str());
  }
  ::unlink(draft.c_str());
  shm_unmap(out->addr, size);
  return ShmResult::Exists;
}

ShmResult shm_open(std::string_view name, size_t size, ShmView* out) {
  std::string path = shm_object_name(name);
  if (path.empty()) return ShmResult::Error;
  Fd fd(open_object(path));
  if (fd.get() < 0) return errno == ENOENT ? ShmResult::NotFound : ShmResult::Error;
  return map_fd(fd.get(), size, out);
}

bool shm_unmap(void* addr, size_t size) {
  return addr && munmap(addr, size + kTrailerSize) == 0;
}

bool shm_unlink(std::string_view name) {
  std::string path = shm_object_name(name);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool shm_live(std::string_view name) {
  ShmView v;
  // Only an object that is gone is dead: one that cannot be opened or mapped
  // just now (descriptors or memory short, another user's) is left alone.
  const ShmResult r = shm_open(name, 0, &v);
  if (r != ShmResult::Ok) return r != ShmResult::NotFound;
  bool live = creator_lives(trailer_of(v.addr, v.size));
  shm_unmap(v.addr, v.size);
  return live;
}

uint64_t shm_room() {
  const std::string& dir = linux_impl::runtime_dir();
  struct statvfs fs{};
  if (dir.empty() || statvfs(dir.c_str(), &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

int collect_leftovers() {
  const std::string& dir = linux_impl::runtime_dir();
  if (dir.empty()) return 0;
  const std::string& prefix = linux_impl::object_prefix();
  const std::string mutexes = prefix + "mtx.", ports = prefix + "port.";
  // The registry's mutex stays: live processes may hold it whoever made it.
  const std::string registry_mutex = mutexes + "QeModuleInfo";
  int removed = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    std::string path = dir + "/" + name;
    bool gone = false;
    if (name.rfind(".draft.", 0) == 0) {
      long pid = std::strtol(name.c_str() + 7, nullptr, 10);
      gone = pid > 0 && !process_alive(static_cast<pid_t>(pid));
    } else if (name.rfind(ports, 0) == 0) {
      char* end = nullptr;
      long pid = std::strtol(name.c_str() + ports.size(), &end, 10);
      gone = end && *end == 0 && pid > 0 && !process_alive(static_cast<pid_t>(pid));
    } else if (name.rfind(mutexes, 0) == 0 && name != registry_mutex) {
      gone = existing_is_stale(path);
    }
    if (gone && ::unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

ProcessIdentity shm_creator(const ShmView& view) {
  Trailer t = trailer_of(view.addr, view.size);
  return t.magic == kTrailerMagic ? ProcessIdentity{t.creator_pid, t.creator_start} : ProcessIdentity{};
}

}  // namespace qe::platform
