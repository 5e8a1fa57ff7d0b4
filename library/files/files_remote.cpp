// The file layer's way to a station: host>path names, the remembered remote
// current directory and reads and writes in pieces the link can carry.
#include <algorithm>

#include "library/files/files_internal.h"
#include "library/core/heap.h"

namespace qe {
namespace {

int piece_for(int id) {
  const int speed = qe_remote_speed(id & 0x7f000000);
  if (speed <= 0) return 500;
  if (speed <= 9600) return 500;
  if (speed <= 19200) return 1000;
  if (speed <= 38400) return 2000;
  if (speed <= 57600) return 3000;
  if (speed <= 115200) return 5000;
  return 10000;
}

}  // namespace

std::u16string& remote_cwd() {
  static std::u16string cwd;
  return cwd;
}

std::optional<RemotePath> remote_path(const qe_wchar* path) {
  if (!path || !_qe_addr_check(reinterpret_cast<intptr_t>(path))) return std::nullopt;
  std::u16string full(reinterpret_cast<const char16_t*>(path));
  std::u16string probe = full;
  const bool remote = qe_is_remote_nameW(reinterpret_cast<qe_wchar*>(probe.data())) > 0;
  const bool relative = !full.empty() && full[0] != u'/' && full[0] != u'\\' && !(full.size() > 1 && full[1] == u':');
  if (!remote && relative && !remote_cwd().empty()) full = remote_cwd() + u"/" + full;
  else if (!remote) return std::nullopt;
  const int prefix = qe_is_remote_nameW(reinterpret_cast<qe_wchar*>(full.data()));
  RemotePath r;
  r.id = qe_open_connectionW(reinterpret_cast<const qe_wchar*>(full.c_str()));
  if (r.id == -2) return std::nullopt;
  if (r.id == -1) fail(ENETUNREACH);  // the station cannot be reached
  r.rest = full.substr(size_t(std::max(prefix, 0)));
  return r;
}

int remote_transfer(int id, void* buffer, int length, bool write) {
  if (length < 0 || (length > 0 && !buffer)) return fail(EINVAL);
  const int connection = id & 0x7f000000, handle = id & 0xffffff;
  const int piece = piece_for(id);
  auto* p = static_cast<uint8_t*>(buffer);
  int done = 0, empty = 0;
  while (done < length) {
    const int n = std::min(piece, length - done);
    const int got = write ? qe_remote_write(handle, p + done, n, connection)
                          : qe_remote_read(handle, p + done, n, connection);
    if (got < 0) return -1;
    if (got == 0) {
      // Two empty pieces are tolerated; the third ends the call.
      if (++empty > 2) return done > 0 ? done : -1;
      if (!write) break;
      continue;
    }
    done += got;
    if (!write && got < n) break;
  }
  return done;
}

}  // namespace qe
