#include <sys/utsname.h>

#include "platform/version_profile.h"

namespace qe::platform {

VersionProfile version_profile() { return {}; }

bool flat_menus(int depth) { return depth >= 16; }

std::string kernel_release() {
  utsname u;
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

}  // namespace qe::platform
