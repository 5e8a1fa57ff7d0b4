// The active profile of the tool link.
#include "toollink/profile.h"

#include <atomic>

#include "toollink/datapack.h"
#include "toollink/ovtcomm.h"

extern "C" {
const TOOLLINK_PROFILE TOOLLINK_PROFILE_CONSOLE = {OVTCOMM_DEFAULT_TIMEOUT, OVTCOMM_SEND_TIMEOUT, 0x7F, 1,
                                                   PORT_NAME_LEN, DATAPACK_MAX_BUFFERS, nullptr};
}

namespace {
std::atomic<const TOOLLINK_PROFILE*> g_profile{&TOOLLINK_PROFILE_CONSOLE};
}

extern "C" {

void toollink_setProfile(const TOOLLINK_PROFILE* profile) {
  g_profile = profile ? profile : &TOOLLINK_PROFILE_CONSOLE;
}

const TOOLLINK_PROFILE* toollink_profile(void) { return g_profile; }

}  // extern "C"
