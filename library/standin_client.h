// Stand-ins for what the error reporting and the vector objects will provide;
// the connection and the transport call them under the names those families
// give them.
#pragma once
#include <cstdint>

#include "api_area.h"
#include "events.h"
#include "trace.h"
#include "qe_export.h"

namespace qe {
// Handles a failing answer 0xff439eb2 of the request whose header is `reply`
// (error record, callback or dialog) and gives the request's final result.
int32_t api_error_message(request_header* reply);
}  // namespace qe

