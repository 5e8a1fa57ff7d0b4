// Stand-in for the station's service of its own programs' requests.
#pragma once

namespace qe::link {

// Serves one pending request; 0 when none was served.
int links_serve_request(int mode);

}  // namespace qe::link
