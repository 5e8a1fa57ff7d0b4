// The runtime session's refresh loop: one refresh pass a period, with the
// rest of the period slept while the window messages keep flowing.
#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/proto_switch.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"

using namespace qe::hmi;

extern "C" {

QE_API void HMI_UpdateVariables(int32_t flags) {
  const uint32_t start = qe_get_ticks();
  Runtime& rt = runtime();
  if (flags & 1) {
    int32_t n = 0;
    hmi_window_entry* s = hmi_window_stack(&n);
    for (int32_t w = 0; w < n; ++w)
      for (int32_t i = 0; s[w].variables && i < s[w].variable_count; ++i) s[w].variables[i].display_state = kStateInvalid;
  }
  if (!rt.error_guard) hmi_refresh_pass();
  qe_flush();
  const uint32_t used = qe_get_ticks() - start;
  if (used < static_cast<uint32_t>(rt.refresh_period_ms)) {
    const int was_on = qe_proto_enabled();
    qe_enable_proto(0);
    qe_tsleep(static_cast<int>(static_cast<uint32_t>(rt.refresh_period_ms) - used));
    if (was_on) qe_enable_proto(1);
  }
}

QE_API int HMI_ExitCondition(void) { return runtime().exit_flag ? 1 : 0; }

}  // extern "C"
