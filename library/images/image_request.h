// Helpers of the image and icon calls for filling the current request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "library/transport/command_args.h"
#include "library/transport/commands.h"
#include "library/files/files.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"

namespace qe::image {

// The current request's argument area; empty when not connected.
[[nodiscard]] std::optional<ArgumentArea> current_area();

// _qe_set_fkt with every argument widened to intptr_t, as the transport takes them.
template <typename... Args>
int32_t send(int command, uint32_t count, Args... args) {
  return _qe_set_fkt(command, count, static_cast<intptr_t>(args)...);
}

// True for the two failure answers of the server.
[[nodiscard]] constexpr bool failed(int32_t answer) { return answer == -1 || answer == QE_FAILURE; }

// Bytes of a shared-memory module as registered on the current display; 0 when unknown.
[[nodiscard]] size_t module_size(const char* name);

}  // namespace qe::image
