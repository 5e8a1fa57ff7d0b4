// How the program's display is reached: at home, over the display link (TCP
// or serial), or from the web.
#include <string.h>

#include "Sarvint9.h"
#include "library/remote/remote.h"
#include "toollink/frontend/dialog_box.h"

namespace {

RpbRemoteConnectionTyp g_kind = CONNECTION_TYP_UKNOWN;
Qe_remote_info g_info;

RpbRemoteConnectionTyp compute_kind() {
  // The own task: its display is reached through the server's entry.
  if (!g_info.hostname[0]) qe_get_remote_info(-1, &g_info);
  const int redirected = qe_is_task_redirected();
  if (redirected != 0) {
    if (redirected < 1) return g_kind;
    return g_info.display[0] == '/' ? CONNECTION_TYP_NTOR_REMOTE_SERIAL : CONNECTION_TYP_NTOR_REMOTE_TCP;
  }
  if (!strstr(g_info.hostname, "home") || (g_info.flags & 0x200)) return CONNECTION_TYP_WEB_REMOTE;
  return CONNECTION_TYP_HOME;
}

}  // namespace

RpbRemoteConnectionTyp RpbQeGetConnectionType(void) {
  g_kind = compute_kind();
  return g_kind;
}

int RpbQeServerIsOnRemoteConnection(void) {
  if (g_kind == CONNECTION_TYP_UKNOWN) RpbQeGetConnectionType();
  return g_kind == CONNECTION_TYP_NTOR_REMOTE_TCP || g_kind == CONNECTION_TYP_NTOR_REMOTE_SERIAL ||
         g_kind == CONNECTION_TYP_WEB_REMOTE;
}

void RpbQeSetDefaultRemoteHandling(int window) {
  qe_set_handling(window, -1, 0x40000, 0);
  RpbRemoteConnectionTyp kind = RpbQeGetConnectionType();
  if (kind == CONNECTION_TYP_NTOR_REMOTE_TCP || kind == CONNECTION_TYP_NTOR_REMOTE_SERIAL) {
    qe_set_handling(window, -1, 0x200, 1);
    qe_set_handling(window, -1, 0x100000, 0);
  } else {
    qe_set_handling(window, -1, 0x200, 0);
  }
}

namespace qe::frontend {
void reset_connection_type() {
  g_kind = CONNECTION_TYP_UKNOWN;
  memset(&g_info, 0, sizeof g_info);
}
}  // namespace qe::frontend
