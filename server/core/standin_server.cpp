// Stand-ins: fonts and windows come with later parts of the
// server.
#include "standin_server.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "handlers.h"
#include "library/core/heap.h"
#include "request_loop.h"
#include "server/win32/display_open.h"

namespace qe {

std::string user_directory() {
  if (const char* u = std::getenv("USER_PATH")) return u;
  if (const char* x = std::getenv("XDG_CONFIG_HOME")) return std::string(x) + "/sarvint9";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/sarvint9";
}

void show_server_window(char*) {}

int32_t switch_drawing_state = 0;

DesignLooks& design_looks() {
  static DesignLooks d;
  return d;
}
bool state_colors_apply(const obj_rec*) { return false; }
bool theme_style_has_gradient(int32_t) { return false; }

}  // namespace qe
