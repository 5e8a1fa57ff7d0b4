#include "link/objectserver/standin_linkc_loop.h"

#include "link/objectserver/linkc_session.h"

namespace qe::link {

void linkc_remote_file_service(int number) { linkc_log("remote file service %d", number); }

void linkc_flush_write_caches() {}

}  // namespace qe::link
