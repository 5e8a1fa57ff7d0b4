// Plain stand-ins until the error reporting and the vector objects exist.
#include "standin_client.h"

#include "qe_types.h"

namespace qe {

int32_t api_error_message(request_header*) { return QE_FAILURE; }

}  // namespace qe
