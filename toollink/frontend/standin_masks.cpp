// Stand-ins until the main form is bound: the hardware masks a tool's
// options word sets on it.
#include <stdint.h>

#include "toollink/frontend/tool_actions.h"

extern "C" {
void OvtInitRfMask(uint32_t) {}
void OvtInitWlanMask(uint32_t) {}
void OvtInitXBeeMask(uint32_t) {}
}
