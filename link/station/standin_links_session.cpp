#include "link/station/standin_links_session.h"

#include "library/core/modules.h"

namespace qe::link {

bool links_server_alive() { return true; }

namespace {

long g_live_stations = 1;

}  // namespace

long links_live_stations(const std::string&) { return g_live_stations; }

void links_set_live_stations(long n) { g_live_stations = n; }

}  // namespace qe::link
