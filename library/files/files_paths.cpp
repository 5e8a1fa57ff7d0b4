// Renaming, deleting, directories and the current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/files/files_internal.h"
#include "library/trace/trace.h"
#include "library/core/heap.h"
#include "library/text/text.h"

using namespace qe;

namespace {

// rename() that never replaces an existing name, as renaming is meant here.
int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // The file system cannot refuse by itself: look first.
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

// The common shape of the one-path calls: protocol, path, system call.
int path_call(char code, const qe_wchar* path, int (*call)(const char*),
              int (*remote_call)(const qe_wchar*, int) = nullptr) {
  proto_call(code, path, {});
  if (auto remote = remote_call ? remote_path(path) : std::nullopt) {
    if (remote->id == -1) return static_cast<int>(proto_return(code, -1));
    const int r = remote_call(reinterpret_cast<const qe_wchar*>(remote->rest.c_str()), remote->id);
    qe_close_connection(remote->id, 0);
    return static_cast<int>(proto_return(code, r));
  }
  auto native = native_path(path);
  if (!native) return static_cast<int>(proto_return(code, -1));
  return static_cast<int>(proto_return(code, call(native->c_str()) == 0 ? 0 : fail(errno)));
}

int make_directory(const char* path) {
  struct stat st;
  if (::stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    errno = EEXIST;
    return -1;
  }
  return ::mkdir(path, 0777);
}

// The current directory as 16-bit text, or nullopt (errno set).
std::optional<std::u16string> current_directory() {
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return std::nullopt;
  auto wide = wide_from_native(cwd);
  std::free(cwd);
  if (!wide) errno = EILSEQ;
  return wide;
}

}  // namespace

extern "C" {

QE_API int qe_renameW(const qe_wchar* old_path, const qe_wchar* new_path) {
  constexpr char kRename = '@';
  auto shown = [](const qe_wchar* p) { return text8(_qe_addr_check(reinterpret_cast<intptr_t>(p)) ? p : nullptr); };
  const std::string old_name = shown(old_path), new_name = shown(new_path);
  trace_os_call(kRename, old_name.c_str(), reinterpret_cast<intptr_t>(old_path), {}, new_name.c_str());
  auto remote_from = remote_path(old_path);
  auto remote_to = remote_path(new_path);
  if (remote_from || remote_to) {
    // Both on the same station, or nothing.
    int r = -1;
    if (remote_from && remote_to && remote_from->id != -1 && remote_from->id == remote_to->id)
      r = qe_remote_renameW(reinterpret_cast<const qe_wchar*>(remote_from->rest.c_str()),
                            reinterpret_cast<const qe_wchar*>(remote_to->rest.c_str()), remote_from->id);
    if (remote_from && remote_from->id != -1) qe_close_connection(remote_from->id, 0);
    if (remote_to && remote_to->id != -1) qe_close_connection(remote_to->id, 0);
    return static_cast<int>(proto_return(kRename, r));
  }
  auto from = native_path(old_path);
  if (!from) return static_cast<int>(proto_return(kRename, -1));
  auto to = native_path(new_path);
  if (!to) return static_cast<int>(proto_return(kRename, -1));
  return static_cast<int>(
      proto_return(kRename, rename_no_replace(from->c_str(), to->c_str()) == 0 ? 0 : fail(errno)));
}

QE_API int qe_renameA(const char* old_path, const char* new_path) {
  auto from = wide_path(old_path);
  if (!from) return -1;
  auto to = wide_path(new_path);
  if (!to) return -1;
  return qe_renameW(from->c_str(), to->c_str());
}

QE_API int qe_unlinkW(const qe_wchar* path) { return path_call('A', path, ::unlink, qe_remote_unlinkW); }
QE_API int qe_mkdirW(const qe_wchar* path) { return path_call('6', path, make_directory, qe_remote_mkdirW); }
QE_API int qe_rmdirW(const qe_wchar* path) { return path_call('C', path, ::rmdir, qe_remote_rmdirW); }

QE_API int qe_chdirW(const qe_wchar* path) {
  proto_call('5', path, {});
  if (auto remote = remote_path(path)) {
    if (remote->id == -1) return static_cast<int>(proto_return('5', -1));
    const int r = qe_remote_accessW(reinterpret_cast<const qe_wchar*>(remote->rest.c_str()), QE_FILE_DIRECTORY,
                                    remote->id);
    qe_close_connection(remote->id, 0);
    if (r < 0) return static_cast<int>(proto_return('5', -1));
    // Relative names from now on lie on the station.
    std::u16string full(reinterpret_cast<const char16_t*>(path));
    if (qe_is_remote_nameW(reinterpret_cast<qe_wchar*>(full.data())) == 0) full = remote_cwd() + u"/" + full;
    while (full.size() > 1 && full.back() == u'/') full.pop_back();
    remote_cwd() = full;
    return static_cast<int>(proto_return('5', 0));
  }
  auto native = native_path(path);
  if (!native) return static_cast<int>(proto_return('5', -1));
  if (::chdir(native->c_str()) != 0) return static_cast<int>(proto_return('5', fail(errno)));
  remote_cwd().clear();
  return static_cast<int>(proto_return('5', 0));
}

#define QE_PATH_CALL_A(name)                   \
  QE_API int name##A(const char* path) {       \
    auto wide = wide_path(path);               \
    return wide ? name##W(wide->c_str()) : -1; \
  }
QE_PATH_CALL_A(qe_unlink)
QE_PATH_CALL_A(qe_mkdir)
QE_PATH_CALL_A(qe_rmdir)
QE_PATH_CALL_A(qe_chdir)
#undef QE_PATH_CALL_A

QE_API qe_wchar* qe_getcwdW(qe_wchar* buffer, int size) {
  auto cwd = current_directory();
  if (!cwd) return fail(errno), nullptr;
  const size_t needed = cwd->size() + 1;
  if (!buffer) {
    buffer = static_cast<qe_wchar*>(qe_alloc(static_cast<long>(2 * std::max<size_t>(needed, size > 0 ? size : 0))));
    if (!buffer) return fail(ENOMEM), nullptr;
  } else if (size < 0 || static_cast<size_t>(size) < needed) {
    return fail(ERANGE), nullptr;
  }
  std::memcpy(buffer, cwd->c_str(), 2 * needed);
  return buffer;
}

QE_API char* qe_getcwdA(char* buffer, int size) {
  auto cwd = current_directory();
  if (!cwd) return fail(errno), nullptr;
  const std::string narrow = text8(cwd->c_str());
  const size_t needed = narrow.size() + 1;
  if (!buffer) {
    buffer = static_cast<char*>(qe_alloc(static_cast<long>(std::max<size_t>(needed, size > 0 ? size : 0))));
    if (!buffer) return fail(ENOMEM), nullptr;
  } else if (size < 0 || static_cast<size_t>(size) < needed) {
    return fail(ERANGE), nullptr;
  }
  std::memcpy(buffer, narrow.c_str(), needed);
  return buffer;
}

QE_API int qe_check_filesystem(void) { return 0; }
QE_API int support_unicode(void) { return 1; }

}  // extern "C"
