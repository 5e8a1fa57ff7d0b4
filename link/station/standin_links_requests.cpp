#include "link/station/standin_links_requests.h"

namespace qe::link {

int links_serve_request(int) { return 0; }

}  // namespace qe::link
