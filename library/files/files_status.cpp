// File status, attributes and access tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/core/signals.h"

namespace qe {

namespace {

void put(int* out, int value) {
  if (out) *out = value;
}

// Sizes are 32-bit in this API: larger files report the largest size it can hold.
int32_t clamped_size(off_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size); }

struct StatusOut {
  int32_t* size;
  int *mode, *owner, *group, *year, *month, *day, *hour, *minute, *is_directory;
};

void fill(const StatusOut& out, const struct stat& st, int mode, int owner, int group) {
  if (out.size) *out.size = clamped_size(st.st_size);
  put(out.mode, mode);
  put(out.owner, owner);
  put(out.group, group);
  split_time(st.st_mtime ? st.st_mtime : std::time(nullptr), out.year, out.month, out.day, out.hour, out.minute);
  put(out.is_directory, S_ISDIR(st.st_mode) ? 1 : 0);
}

bool valid_time(int month, int day, int hour, int minute) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59;
}

}  // namespace

mode_t merged_mode(mode_t current, int virtual_mode) {
  mode_t m = current & (S_ISUID | S_ISGID | S_ISVTX | S_IRWXG | S_IRWXO);
  if (!(virtual_mode & QE_FILE_WRITE)) m &= ~(S_IWGRP | S_IWOTH);
  return m | static_cast<mode_t>(qe_mksystem_attr(virtual_mode) & S_IRWXU);
}

void split_time(time_t when, int* year, int* month, int* day, int* hour, int* minute) {
  std::tm tm{};
  if (!localtime_r(&when, &tm)) {
    put(year, 0), put(month, 1), put(day, 1), put(hour, 0), put(minute, 0);
    return;
  }
  put(year, tm.tm_year + 1900);
  put(month, tm.tm_mon + 1);
  put(day, tm.tm_mday);
  put(hour, tm.tm_hour);
  put(minute, tm.tm_min);
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_mkvirtual_attr(int st_mode) {
  return (S_ISDIR(st_mode) ? QE_FILE_DIRECTORY : 0) | (st_mode & S_IRUSR ? QE_FILE_READ : 0) |
         (st_mode & S_IWUSR ? QE_FILE_WRITE : 0) | (st_mode & S_IXUSR ? QE_FILE_EXECUTE : 0);
}

QE_API int qe_mksystem_attr(int mode) {
  return (mode & QE_FILE_DIRECTORY ? S_IFDIR : 0) | (mode & QE_FILE_READ ? S_IRUSR : 0) |
         (mode & QE_FILE_WRITE ? S_IWUSR : 0) | (mode & QE_FILE_EXECUTE ? S_IXUSR : 0);
}

namespace {

// The station's status of an open file (handle) or a path (handle -1).
int remote_status(int handle, const std::u16string& path, int connection, int32_t* size, int* mode, int* owner,
                  int* group, int* year, int* month, int* day, int* hour, int* minute, int* is_directory) {
  int32_t v[9] = {};
  const int r = qe_remote_getfstatW(handle, reinterpret_cast<const qe_wchar*>(path.c_str()), &v[0], &v[1], &v[2],
                                    &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], connection);
  if (r < 0) return r;
  int* outs[] = {mode, owner, group, year, month, day, hour, minute};
  if (size) *size = v[0];
  for (int i = 0; i < 8; ++i)
    if (outs[i]) *outs[i] = v[i + 1];
  if (is_directory) *is_directory = (v[1] & QE_FILE_DIRECTORY) ? 1 : 0;
  return 0;
}

}  // namespace

QE_API int qe_getfstat(int id, int32_t* size, int* mode, int* owner, int* group, int* year, int* month, int* day,
                       int* hour, int* minute, int* is_directory) {
  proto_call('=', {id});
  if (is_remote_id(id))
    return static_cast<int>(proto_return('=', remote_status(id & 0xffffff, u"", id & 0x7f000000, size, mode, owner,
                                                            group, year, month, day, hour, minute, is_directory)));
  auto fd = checked_handle(id, "qe_getfstat");
  if (!fd) return static_cast<int>(proto_return('=', -1));
  struct stat st;
  if (::fstat(*fd, &st) != 0) return static_cast<int>(proto_return('=', fail(errno)));
  const int bits = st.st_mode & S_IWUSR ? QE_FILE_READ | QE_FILE_WRITE : QE_FILE_READ;
  fill({size, mode, owner, group, year, month, day, hour, minute, is_directory}, st, bits, 0, 0);
  return static_cast<int>(proto_return('=', 0));
}

QE_API int qe_getstatW(const qe_wchar* path, int32_t* size, int* mode, int* owner, int* group, int* year,
                       int* month, int* day, int* hour, int* minute, int* is_directory) {
  proto_call('<', path, {});
  if (auto remote = remote_path(path)) {
    if (remote->id == -1) return static_cast<int>(proto_return('<', -1));
    const int r = remote_status(-1, remote->rest, remote->id, size, mode, owner, group, year, month, day, hour,
                                minute, is_directory);
    qe_close_connection(remote->id, 0);
    return static_cast<int>(proto_return('<', r));
  }
  auto native = native_path(path);
  if (!native) return static_cast<int>(proto_return('<', -1));
  struct stat st;
  if (::stat(native->c_str(), &st) != 0) return static_cast<int>(proto_return('<', fail(errno)));
  int bits = qe_mkvirtual_attr(static_cast<int>(st.st_mode));
  if (S_ISDIR(st.st_mode)) bits = QE_FILE_DIRECTORY | QE_FILE_READ | (st.st_mode & S_IWUSR ? QE_FILE_WRITE : 0);
  fill({size, mode, owner, group, year, month, day, hour, minute, is_directory}, st, bits,
       static_cast<int>(st.st_uid), static_cast<int>(st.st_gid));
  return static_cast<int>(proto_return('<', 0));
}

QE_API int qe_getstatA(const char* path, int32_t* size, int* mode, int* owner, int* group, int* year, int* month,
                       int* day, int* hour, int* minute, int* is_directory) {
  auto wide = wide_path(path);
  if (!wide) return -1;
  return qe_getstatW(wide->c_str(), size, mode, owner, group, year, month, day, hour, minute, is_directory);
}

QE_API int qe_setfstatW(int id, const qe_wchar* path, int mode, int owner, int group, int year, int month,
                        int day, int hour, int minute) {
  proto_call('>', {id, mode, owner, group, year, month, day, hour, minute});
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(path))) return static_cast<int>(proto_return('>', fail(EFAULT)));
  std::optional<RemotePath> remote;
  if (id == -1 && (remote = remote_path(path)) && remote->id == -1) return static_cast<int>(proto_return('>', -1));
  if (is_remote_id(id) || remote) {
    const std::u16string rest = remote ? remote->rest : u"";
    const int connection = remote ? remote->id : id & 0x7f000000;
    const int r = qe_remote_setfstatW(id == -1 ? -1 : id & 0xffffff, reinterpret_cast<const qe_wchar*>(rest.c_str()),
                                      mode, owner, group, year, month, day, hour, minute, connection);
    if (remote) qe_close_connection(remote->id, 0);
    return static_cast<int>(proto_return('>', r));
  }
  std::optional<int> fd;
  if (id != -1 && !(fd = checked_handle(id, "qe_setfstat"))) return static_cast<int>(proto_return('>', -1));
  if (year != -1 && id != -1 && !valid_time(month, day, hour, minute))
    return static_cast<int>(proto_return('>', fail(EINVAL)));
  if (mode != -1) {
    struct stat st;
    if (fd) {
      if (::fstat(*fd, &st) != 0 || ::fchmod(*fd, merged_mode(st.st_mode, mode)) != 0)
        return static_cast<int>(proto_return('>', fail(errno)));
    } else {
      auto native = native_path(path);
      if (!native) return static_cast<int>(proto_return('>', -1));
      if (::stat(native->c_str(), &st) != 0 || ::chmod(native->c_str(), merged_mode(st.st_mode, mode)) != 0)
        return static_cast<int>(proto_return('>', fail(errno)));
    }
  }
  // A time is only kept for an open file; it is applied when the file closes.
  if (year != -1 && id != -1) {
    const int y = qe_convert_year(year > 1900 ? year - 1900 : year);
    set_pending_time(id, path, y, month, day, hour, minute);
  }
  return static_cast<int>(proto_return('>', 0));
}

QE_API int qe_setfstatA(int id, const char* path, int mode, int owner, int group, int year, int month, int day,
                        int hour, int minute) {
  auto wide = wide_path(path);
  if (!wide) return -1;
  return qe_setfstatW(id, wide->c_str(), mode, owner, group, year, month, day, hour, minute);
}

QE_API int qe_accessW(const qe_wchar* path, int mode) {
  proto_call('4', path, {mode});
  if (auto remote = remote_path(path)) {
    if (remote->id == -1) return static_cast<int>(proto_return('4', -1));
    const int r = qe_remote_accessW(reinterpret_cast<const qe_wchar*>(remote->rest.c_str()),
                                    mode & ~QE_ACCESS_REMOTE_ONLY, remote->id);
    qe_close_connection(remote->id, 0);
    return static_cast<int>(proto_return('4', r));
  }
  auto native = native_path(path);
  if (!native) return static_cast<int>(proto_return('4', -1));
  // Remote access only was asked: a local path does not pass.
  if (mode & QE_ACCESS_REMOTE_ONLY) return static_cast<int>(proto_return('4', fail(EINVAL)));
  struct stat st;
  if (mode & QE_FILE_DIRECTORY) {
    if (::stat(native->c_str(), &st) != 0) return static_cast<int>(proto_return('4', fail(errno)));
    return static_cast<int>(proto_return('4', S_ISDIR(st.st_mode) ? 0 : fail(ENOTDIR)));
  }
  const int wanted = (mode & QE_FILE_READ ? R_OK : 0) | (mode & QE_FILE_WRITE ? W_OK : 0) |
                     (mode & QE_FILE_EXECUTE ? X_OK : 0);
  if (::access(native->c_str(), wanted ? wanted : F_OK) != 0) return static_cast<int>(proto_return('4', fail(errno)));
  // Execute means a program: a directory's search bit does not count.
  if ((mode & QE_FILE_EXECUTE) && (::stat(native->c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    return static_cast<int>(proto_return('4', fail(EACCES)));
  return static_cast<int>(proto_return('4', 0));
}

QE_API int qe_accessA(const char* path, int mode) {
  auto wide = wide_path(path);
  if (!wide) return -1;
  return qe_accessW(wide->c_str(), mode);
}

}  // extern "C"
