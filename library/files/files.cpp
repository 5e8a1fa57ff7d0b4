// The open-file table and the open/create/read/write/seek/close family.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/trace/trace_internal.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/connection/error_report.h"
#include "library/connection/last_error.h"
#include "library/files/serial.h"
#include "library/text/text.h"

namespace qe {

namespace {

struct FileEntry {
  std::u16string path;  // as the caller gave it, at most kMaxTablePath units
  int id = -1;
  int handle = -1;  // file descriptor; -1 for remote files
  bool in_use = false;
};

struct PendingTime {
  int id;
  std::u16string path;
  int year, month, day, hour, minute;
};

// Per process, used from one thread. Entries are kept after close so that a
// second close can name the file.
std::vector<FileEntry> g_files;
std::bitset<QE_LAST_FILE_ID + 1> g_ids_in_use;
std::vector<PendingTime> g_pending_times;
FileIdErrorHook g_id_error_hook = file_id_error_dialog;

FileEntry* find_entry(int id) {
  for (auto& e : g_files)
    if (e.id == id) return &e;
  return nullptr;
}

int lowest_free_id() {
  for (int id = QE_FIRST_FILE_ID; id <= QE_LAST_FILE_ID; ++id)
    if (!g_ids_in_use[static_cast<size_t>(id)]) return id;
  return -1;
}

bool is_local_id(int id) { return id >= QE_FIRST_FILE_ID && id <= QE_LAST_FILE_ID; }

void report_bad_id(const char* function, int id, const FileEntry* entry) {
  char function_text[96];
  std::snprintf(function_text, sizeof function_text, "%s(ID=%d)", function, id);
  const std::string message =
      entry ? "\"" + text8(entry->path.c_str()) + "\" is already closed" : std::string("invalid ID");
  proto_line(std::string(function_text) + " failed, " + message);
  if (g_id_error_hook) g_id_error_hook(function_text, message.c_str());
}

// Applies the pending time of id (if any) to the still open descriptor.
void apply_pending_time(int id, int fd) {
  for (auto it = g_pending_times.begin(); it != g_pending_times.end(); ++it) {
    if (it->id != id) continue;
    std::tm tm{};
    tm.tm_year = it->year - 1900;
    tm.tm_mon = it->month - 1;
    tm.tm_mday = it->day;
    tm.tm_hour = it->hour;
    tm.tm_min = it->minute;
    tm.tm_isdst = -1;
    const time_t when = std::mktime(&tm);
    const timespec times[2] = {{when, 0}, {when, 0}};
    if (fd < 0 || futimens(fd, times) != 0) qe_dll_printf("SetFileTime() failed: %s\n", std::strerror(errno));
    g_pending_times.erase(it);
    return;
  }
}

int open_flags(int mode) {
  const bool read = mode & QE_FILE_READ, write = mode & QE_FILE_WRITE;
  return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
}

// Normalises the groups 0x444, 0x222, 0x111 to the owner bits.
int normal_mode(int mode) {
  return (mode & 0x444 ? QE_FILE_READ : 0) | (mode & 0x222 ? QE_FILE_WRITE : 0) |
         (mode & 0x111 ? QE_FILE_EXECUTE : 0);
}

// Registers fd under a new id; on failure fd is closed.
int register_fd(const qe_wchar* path, int fd) {
  const int id = _qe_path_add(path, -1, fd);
  if (id < 0) {
    ::close(fd);
    fail(EMFILE);
  }
  return id;
}

// Moves `length` bytes with `step` (a read or a write at an offset into the
// buffer): files until done or a call moves nothing, a serial port in one
// call. `refused` is the result of a failing id check or a failed port call.
// The protocol record after the call has kind `call_kind` + 1.
template <typename Step>
int transfer(int id, const void* buffer, int length, int refused, int call_kind, const char* function, Step step) {
  const int32_t call[3] = {id, static_cast<int32_t>(reinterpret_cast<uintptr_t>(buffer)), length};
  trace_words(call_kind, nullptr, call, 3);
  int done = refused;
  if (auto fd = checked_handle(id, function)) {
    if (length < 0 || (length > 0 && !buffer)) {
      fail(EINVAL);
    } else {
      const bool port = IS_COMM(id);
      done = 0;
      while (done < length) {
        const ssize_t n = step(*fd, done, length - done);
        if (n < 0 && errno == EINTR && !port) continue;
        if (n < 0) {
          fail(errno);
          if (port) done = refused;
        }
        if (n > 0) done += static_cast<int>(n);
        if (n <= 0 || port) break;
      }
    }
  }
  const int32_t result[3] = {done, qe_get_last_error(), 0};
  trace_words(call_kind + 1, nullptr, result, 3);
  return done;
}

}  // namespace

std::optional<int> checked_handle(int id, const char* function) {
  const FileEntry* e = find_entry(id);
  if (e && e->in_use) return e->handle;
  report_bad_id(function, id, e);
  fail(EBADF);
  return std::nullopt;
}

void set_file_id_error_hook(FileIdErrorHook hook) { g_id_error_hook = hook; }

void set_pending_time(int id, const std::u16string& path, int year, int month, int day, int hour, int minute) {
  for (auto& p : g_pending_times)
    if (p.id == id) {
      p = {id, path, year, month, day, hour, minute};
      return;
    }
  g_pending_times.push_back({id, path, year, month, day, hour, minute});
}

int create_local(const qe_wchar* path, int mode, Create how) {
  auto native = native_path(path);
  if (!native) return -1;
  int flags = open_flags(mode) | O_CREAT | (how == Create::Exclusive ? O_EXCL : O_TRUNC);
  // A file created without write bit is read-only, for everyone.
  const mode_t permissions = mode & QE_FILE_WRITE ? 0666 : 0444;
  const int fd = ::open(native->c_str(), flags, permissions);
  if (fd < 0) return fail(errno);
  return register_fd(path, fd);
}

}  // namespace qe

using namespace qe;

extern "C" {

int IS_COMM(int id) {
  const FileEntry* e = find_entry(id);
  if (!e || e->handle < 0) return 0;
  // A port name, not any file whose name begins with "com".
  return serial_port_number(e->path) != 0;
}

int GET_COMM(int id) {
  const FileEntry* e = find_entry(id);
  return e ? e->handle : -1;
}

QE_API int _qe_path_add(const qe_wchar* path, int id, int handle) {
  if (id == -1) {
    if (handle < 0) return -1;
    id = lowest_free_id();
    if (id < 0) return -1;
  }
  FileEntry* entry = nullptr;
  for (auto& e : g_files)
    if (!e.in_use && (e.id == id || (handle >= 0 && e.handle == handle))) {
      entry = &e;
      break;
    }
  if (!entry) entry = &g_files.emplace_back();
  entry->path.clear();
  if (path && _qe_addr_check(reinterpret_cast<intptr_t>(path)))
    entry->path.assign(path, std::min<size_t>(static_cast<size_t>(unicode_len(path)), kMaxTablePath));
  entry->id = id;
  entry->handle = handle;
  entry->in_use = true;
  if (is_local_id(id)) g_ids_in_use.set(static_cast<size_t>(id));
  // A time left for an earlier file of this id is not this file's.
  std::erase_if(g_pending_times, [id](const PendingTime& p) { return p.id == id; });
  return id;
}

QE_API int _qe_path_free(int id, int handle) {
  for (auto& e : g_files)
    if (e.in_use && (e.id == id || (id == -1 && handle >= 0 && e.handle == handle))) {
      e.in_use = false;
      if (is_local_id(e.id)) g_ids_in_use.reset(static_cast<size_t>(e.id));
      return 0;
    }
  return -1;
}

QE_API int qe_openW(const qe_wchar* path, int mode) {
  proto_call('7', path, {mode});
  if (_qe_addr_check(reinterpret_cast<intptr_t>(path)) && serial_port_number(path) != 0) {
    const int fd = qec_open(text8(path).c_str());
    return static_cast<int>(proto_return('7', fd < 0 ? -1 : register_fd(path, fd)));
  }
  mode = normal_mode(mode);
  if (auto remote = remote_path(path)) {
    if (remote->id == -1) return static_cast<int>(proto_return('7', -1));
    const int handle = qe_remote_openW(reinterpret_cast<const qe_wchar*>(remote->rest.c_str()), mode, remote->id);
    if (handle < 0) {
      qe_close_connection(remote->id, 0);
      return static_cast<int>(proto_return('7', -1));
    }
    // The connection stays referenced until the file is closed.
    return static_cast<int>(proto_return('7', _qe_path_add(path, (handle & 0xffffff) | remote->id, -1)));
  }
  auto native = native_path(path);
  if (!native) return static_cast<int>(proto_return('7', -1));
  const int fd = ::open(native->c_str(), open_flags(mode));
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    fail(error);
    // A read-only file asked for writing: the last error says so with 1.
    if (error == EACCES && (mode & QE_FILE_WRITE) && ::stat(native->c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
      qe_set_last_error(1);
    return static_cast<int>(proto_return('7', -1));
  }
  // Only files open; a directory is not one.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return static_cast<int>(proto_return('7', fail(EISDIR)));
  }
  return static_cast<int>(proto_return('7', register_fd(path, fd)));
}

QE_API int qe_openA(const char* path, int mode) {
  auto wide = wide_path(path);
  if (!wide) return -1;
  return qe_openW(wide->c_str(), mode);
}

QE_API int qe_creatW(const qe_wchar* path, int mode) {
  proto_call('9', path, {mode});
  if (auto remote = remote_path(path)) {
    if (remote->id == -1) return static_cast<int>(proto_return('9', -1));
    const int handle = qe_remote_creatW(reinterpret_cast<const qe_wchar*>(remote->rest.c_str()), mode, 1, remote->id);
    if (handle < 0) {
      qe_close_connection(remote->id, 0);
      return static_cast<int>(proto_return('9', -1));
    }
    return static_cast<int>(proto_return('9', _qe_path_add(path, (handle & 0xffffff) | remote->id, -1)));
  }
  return static_cast<int>(proto_return('9', create_local(path, mode, Create::Truncate)));
}

QE_API int qe_creatA(const char* path, int mode) {
  auto wide = wide_path(path);
  if (!wide) return -1;
  return qe_creatW(wide->c_str(), mode);
}

QE_API int qe_read(int id, void* buffer, int length) {
  if (is_remote_id(id)) return remote_transfer(id, buffer, length, false);
  auto* p = static_cast<char*>(buffer);
  return transfer(id, buffer, length, -1, kProtoReadCall, "qe_read", [p, id](int fd, int at, int n) {
    return IS_COMM(id) ? static_cast<ssize_t>(qec_read(fd, p + at, n)) : ::read(fd, p + at, static_cast<size_t>(n));
  });
}

QE_API int qe_write(int id, const void* buffer, int length) {
  if (is_remote_id(id)) return remote_transfer(id, const_cast<void*>(buffer), length, true);
  const auto* p = static_cast<const char*>(buffer);
  return transfer(id, buffer, length, 0, kProtoWriteCall, "qe_write", [p, id](int fd, int at, int n) {
    return IS_COMM(id) ? static_cast<ssize_t>(qec_write(fd, p + at, n)) : ::write(fd, p + at, static_cast<size_t>(n));
  });
}

QE_API long qe_lseek(int id, long offset, int whence) {
  long result = -1;
  if (is_remote_id(id)) {
    result = qe_remote_lseek(id & 0xffffff, int(offset), whence, id & 0x7f000000);
  } else if (auto fd = checked_handle(id, "qe_lseek")) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
      fail(EINVAL);
    } else {
      // From the end a positive offset counts backwards.
      const off_t distance = whence == 2 && offset > 0 ? -static_cast<off_t>(offset) : offset;
      const off_t at = ::lseek(*fd, distance, kWhence[whence]);
      result = at < 0 ? fail(errno) : static_cast<long>(at);
    }
  }
  char line[128];
  std::snprintf(line, sizeof line, "%cqe_lseek(%ld,%ld,%ld) = %ld", kProtoExit, static_cast<long>(id), offset,
                static_cast<long>(whence), result);
  proto_line(line);
  return result;
}

QE_API int qe_close(int id) {
  proto_call('8', {id});
  if (is_remote_id(id)) {
    _qe_path_free(id, -1);
    const int r = qe_remote_close(id & 0xffffff, id & 0x7f000000);
    qe_close_connection(id & 0x7f000000, 0);
    return static_cast<int>(proto_return('8', r < 0 ? -1 : id));
  }
  auto fd = checked_handle(id, "qe_close");
  if (!fd) {
    // The protocol line of the id check says why; a pending time stays unused.
    return static_cast<int>(proto_return('8', -1));
  }
  const bool port = IS_COMM(id);
  _qe_path_free(id, -1);
  apply_pending_time(id, *fd);
  if (port) return static_cast<int>(proto_return('8', qec_close(*fd) == 0 ? id : -1));
  if (*fd >= 0 && ::close(*fd) != 0 && errno != EINTR) return static_cast<int>(proto_return('8', fail(errno)));
  return static_cast<int>(proto_return('8', id));
}

QE_API long qe_get_size(int id) {
  proto_call('?', {id});
  auto fd = checked_handle(id, "qe_get_size");
  if (!fd) return proto_return('?', -1);
  struct stat st;
  if (::fstat(*fd, &st) != 0) return proto_return('?', fail(errno));
  return proto_return('?', static_cast<long>(st.st_size));
}

}  // extern "C"
