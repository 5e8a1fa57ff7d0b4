// Stand-ins for the station's proxy tasks, and the count of other stations
// that a second link to the same host numbers itself by.
#pragma once

#include <cstdint>
#include <string>

#include "link/station/links_station.h"

namespace qe::link {

// Whether the station's own server (task 0) still runs.
bool links_server_alive();

// Live QeLinkS entries whose connection name begins with `host`.
long links_live_stations(const std::string& host);
// Tests set the count the stand-in above reports.
void links_set_live_stations(long n);

}  // namespace qe::link
