// The executors that follow the family rule: the row's fields, the library
// call of the command's name for the current proxy, the answer values.
#pragma once

#include <cstdint>

#include "link/station/links_dispatch.h"

namespace qe::link {

// The family executor of `command`; null for the others.
LinksExecutor links_family_executor(int32_t command);
// Every command the family table serves, for the tests' coverage check.
int links_family_commands(int32_t* out, int most);

}  // namespace qe::link
