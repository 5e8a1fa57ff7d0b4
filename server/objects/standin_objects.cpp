// Stand-ins for what later parts of the server (and the library) provide to
// the object model; each keeps the name and contract of the function it stands for.
#include "standin_objects.h"

#include <cstring>

#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "library/text/text.h"

namespace qe {

bool is_ime_task(int32_t) { return false; }



}  // namespace qe

