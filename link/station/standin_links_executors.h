// Stand-ins for the executors still to come: each reads its record's fields
// through the shared layout table and answers -1, so the station goes on.
#pragma once

#include <cstdint>

#include "link/station/links_dispatch.h"

namespace qe::link {

// The stand-in of an executor-holding command; null for the others.
LinksExecutor standin_links_executor(int32_t command);

}  // namespace qe::link
