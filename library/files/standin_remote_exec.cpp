// Stand-in until remote execution through the display link exists.
#include "library/files/standin_remote_exec.h"

#include <cstddef>

namespace {

// host>/dir or host>c:/dir with the '>' before the first blank; a '>' after a
// blank belongs to a command line.
template <typename Char>
int remote_prefix(Char* path) {
  if (!path) return 0;
  size_t gt = 0, end = 0;
  for (; path[end] && path[end] != Char(' ') && path[end] != Char('\t'); ++end) {
    if (path[end] == Char('\\')) path[end] = Char('/');
    if (path[end] == Char('>') && gt == 0) gt = end + 1;  // 1-based
  }
  for (size_t i = end; path[i]; ++i)
    if (path[i] == Char('\\')) path[i] = Char('/');
  if (gt <= 1 || gt >= end) return 0;
  const bool drive = gt + 1 < end && path[gt + 1] == Char(':');
  const bool root = path[gt] == Char('/') && path[gt - 2] != Char('/');
  return drive || root ? int(gt) : 0;
}

}  // namespace

extern "C" {

// No station is reached yet: every call answers -1.
QE_API int qe_remote_execA(const char* command, const char* path, int mode, int connection) {
  (void)command, (void)path, (void)mode, (void)connection;
  return -1;
}

QE_API int qe_remote_execW(const qe_wchar* command, const qe_wchar* path, int mode, int connection) {
  (void)command, (void)path, (void)mode, (void)connection;
  return -1;
}

QE_API int qe_remote_connectA(const char* station, int rate, int mi, int md, int mh) {
  (void)station, (void)rate, (void)mi, (void)md, (void)mh;
  return -1;
}

QE_API int qe_remote_shutdown(int connection) {
  (void)connection;
  return -1;
}

QE_API int qe_is_remote_nameA(char* path) { return remote_prefix(path); }
QE_API int qe_is_remote_nameW(qe_wchar* path) { return remote_prefix(path); }

}  // extern "C"
