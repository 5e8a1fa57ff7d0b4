// Stand-ins for QeLinkC's execution of the station programs' requests and
// the station-connect request 227.
#pragma once

#include <cstdint>

namespace qe::link {

void linkc_station_request(int32_t command);
void linkc_station_connect(int32_t mode);

}  // namespace qe::link
