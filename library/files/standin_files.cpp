// Stand-in until remote files exist.
#include "library/files/files_internal.h"

#include <string.h>

#include "library/connection/connect.h"
#include "library/files/standin_remote_info.h"

extern "C" {

// The remote-name rule of the display link: host>/dir or host>c:/dir, with the
// '>' before the first blank. No station can be reached yet.
QE_API int qe_open_connectionW(const qe_wchar* path) {
  if (!path) return -2;
  size_t gt = 0, end = 0;
  for (; path[end] && path[end] != u' ' && path[end] != u'\t'; ++end)
    if (path[end] == u'>' && gt == 0) gt = end + 1;  // 1-based
  if (gt <= 1 || gt >= end) return -2;
  const bool drive = gt + 1 < end && path[gt + 1] == u':';
  const bool root = path[gt] == u'/' && path[gt - 2] != u'/';
  return drive || root ? -1 : -2;
}

QE_API int qe_open_connectionA(const char* path, int) {
  if (!path) return -2;
  size_t gt = 0, end = 0;
  for (; path[end] && path[end] != ' ' && path[end] != '\t'; ++end)
    if (path[end] == '>' && gt == 0) gt = end + 1;
  if (gt <= 1 || gt >= end) return -2;
  const bool drive = gt + 1 < end && path[gt + 1] == ':';
  const bool root = path[gt] == '/' && path[gt - 2] != '/';
  return drive || root ? -1 : -2;
}

QE_API int qe_remote_info(int, void*) { return -1; }

QE_API int qe_close_connection(int, int) { return 0; }

// Every task runs on its own display until the link exists: a local server's
// entry carries the display's name as its host name.
QE_API int qe_get_remote_info(int, Qe_remote_info* record) {
  if (!record) return -1;
  memset(record, 0, sizeof *record);
  char name[64] = "";
  qe_get_displayname(name, sizeof name - 1);
  memcpy(record->display, name, sizeof name);
  memcpy(record->hostname, name, 59);
  record->flags = 0x10;
  record->cpu = 2;
  record->os = 1;
  return 0;
}

}  // extern "C"
