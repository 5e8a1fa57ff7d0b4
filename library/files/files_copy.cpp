// Copying a file with its mode and modification time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "library/files/files_internal.h"
#include "library/core/heap.h"

namespace qe {

namespace {

constexpr size_t kCopyBlock = 100000;

// Reads all of `from` into `to`: false at the first failing read or write, so
// that a partial copy is never taken for a whole one.
bool copy_bytes(int from, int to, off_t size_hint, long* copied) {
  std::vector<char> block(std::clamp<size_t>(static_cast<size_t>(std::max<off_t>(size_hint, 1)), 1, kCopyBlock));
  for (;;) {
    const ssize_t n = ::read(from, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, block.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
      *copied += static_cast<long>(w);
    }
  }
}

// The source's mode and time onto a regular destination file.
bool copy_status(int to, const struct stat& source) {
  struct stat st;
  if (::fstat(to, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;  // a device keeps its own
  const timespec times[2] = {source.st_mtim, source.st_mtim};
  return ::fchmod(to, merged_mode(st.st_mode, qe_mkvirtual_attr(static_cast<int>(source.st_mode)))) == 0 &&
         ::futimens(to, times) == 0;
}

long copy_local(const qe_wchar* source, const qe_wchar* destination, int flags) {
  auto source_native = native_path(source);
  auto destination_native = source_native ? native_path(destination) : std::nullopt;
  if (!destination_native) return -1;

  const int in_id = qe_openW(source, QE_FILE_READ);
  if (in_id < 0) return -1;
  const int in = GET_COMM(in_id);
  struct stat from, existing;
  if (::fstat(in, &from) != 0) {
    const int error = errno;
    (void)qe_close(in_id);
    return fail(error);
  }
  // Copying a file onto itself would truncate it before it is read.
  if (::stat(destination_native->c_str(), &existing) == 0 && existing.st_dev == from.st_dev &&
      existing.st_ino == from.st_ino) {
    (void)qe_close(in_id);
    return fail(EINVAL);
  }

  const int out_id = create_local(destination, QE_FILE_READ | QE_FILE_WRITE,
                                  flags & QE_COPY_OVERWRITE ? Create::Truncate : Create::Exclusive);
  if (out_id < 0) {
    const int error = errno;
    (void)qe_close(in_id);
    return fail(error);
  }
  const int out = GET_COMM(out_id);
  long copied = 0;
  bool ok = copy_bytes(in, out, from.st_size, &copied) && copy_status(out, from);
  int error = ok ? 0 : errno;
  struct stat written;
  const bool regular = ::fstat(out, &written) == 0 && S_ISREG(written.st_mode);
  if (qe_close(out_id) < 0 && ok) ok = false, error = errno;
  (void)qe_close(in_id);
  if (ok) return copied;
  // No partial copy stays behind to be taken for the whole file.
  if (regular) ::unlink(destination_native->c_str());
  return fail(error);
}

// Between a station and this machine, or two stations: through the file
// ids in blocks. A failed read or write ends the copy with -1 and takes the
// partial destination away.
long copy_by_ids(const qe_wchar* source, const qe_wchar* destination, int flags) {
  if (!(flags & QE_COPY_OVERWRITE) && qe_accessW(destination, 0) == 0) return fail(EEXIST);
  const int in = qe_openW(source, QE_FILE_READ);
  if (in < 0) return -1;
  int32_t size = 0;
  int mode = 0, owner = 0, group = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (qe_getfstat(in, &size, &mode, &owner, &group, &year, &month, &day, &hour, &minute, nullptr) < 0) {
    const int error = errno;
    (void)qe_close(in);
    return fail(error);
  }
  const int out = qe_creatW(destination, QE_FILE_READ | QE_FILE_WRITE);
  if (out < 0) {
    const int error = errno;
    (void)qe_close(in);
    return fail(error);
  }
  std::vector<char> block(std::clamp<size_t>(static_cast<size_t>(std::max<int32_t>(size, 1)), 1, kCopyBlock));
  long copied = 0;
  bool ok = true;
  for (;;) {
    const int n = qe_read(in, block.data(), static_cast<int>(block.size()));
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    const int w = qe_write(out, block.data(), n);
    if (w != n) {
      if (w >= 0) errno = ENOSPC;
      ok = false;
      break;
    }
    copied += n;
  }
  if (ok && qe_setfstatW(out, destination, mode, owner, group, year, month, day, hour, minute) < 0) ok = false;
  int error = ok ? 0 : errno;
  if (qe_close(out) < 0 && ok) ok = false, error = errno;
  (void)qe_close(in);
  if (ok) return copied;
  (void)qe_unlinkW(destination);
  return fail(error ? error : EIO);
}

}  // namespace

}  // namespace qe

using namespace qe;

extern "C" {

QE_API long qe_copy_fileW(const qe_wchar* source, const qe_wchar* destination, int flags) {
  char line[160];
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(source)) || !_qe_addr_check(reinterpret_cast<intptr_t>(destination))) {
    std::snprintf(line, sizeof line, "qe_copy_file(0x%x,0x%x,0x%x) failed, wrong address",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(source)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(destination)), static_cast<unsigned>(flags));
    proto_line(line);
    return fail(EFAULT);
  }
  std::snprintf(line, sizeof line, ",0x%x)", static_cast<unsigned>(flags));
  proto_line(std::string(1, kProtoEntry) + "qe_copy_file(" + text8(source) + "," + text8(destination) + line);
  long result = -1;
  auto remote_from = remote_path(source);
  auto remote_to = remote_path(destination);
  if (remote_from && remote_to && remote_from->id != -1 && remote_from->id == remote_to->id) {
    // Only a station that copies by itself copies between its own files.
    result = qe_remote_copy_fileW(reinterpret_cast<const qe_wchar*>(remote_from->rest.c_str()),
                                  reinterpret_cast<const qe_wchar*>(remote_to->rest.c_str()), flags,
                                  remote_from->id);
  } else if (!remote_from && !remote_to) {
    result = copy_local(source, destination, flags);
  } else if ((!remote_from || remote_from->id != -1) && (!remote_to || remote_to->id != -1)) {
    result = copy_by_ids(source, destination, flags);
  }
  if (remote_from && remote_from->id != -1) qe_close_connection(remote_from->id, 0);
  if (remote_to && remote_to->id != -1) qe_close_connection(remote_to->id, 0);
  std::snprintf(line, sizeof line, "%creturn = %ld", kProtoExit, result);
  proto_line(line);
  return result;
}

QE_API long qe_copy_fileA(const char* source, const char* destination, int flags) {
  auto from = wide_path(source);
  if (!from) return -1;
  auto to = wide_path(destination);
  if (!to) return -1;
  return qe_copy_fileW(from->c_str(), to->c_str(), flags);
}

}  // extern "C"
