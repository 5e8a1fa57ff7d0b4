// Command handlers of resource files: rs_load (43) and rs_save (168).
#include <string>

#include "client_args.h"
#include "library/core/heap.h"
#include "pools.h"
#include "resources.h"
#include "rsc_format.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"

namespace qe::handlers {

// Slots: name, task, load kind, reload, shared, then the sizes of the .rsc,
// .txt and .hin data sent with the request and the sizes they travel in.
int32_t rs_load(Call& c) {
  std::string name;
  if (!client_text(c, c.arg[0], &name)) return rsc_error(__LINE__, kRscErrBadName);
  RscSentData sent;
  for (int k = 0; k < 3; ++k) {
    sent.size[k] = c.arg[5 + k];
    sent.sent[k] = c.arg[8 + k];
  }
  int32_t kind = c.arg[2];
  if (kind == kLoadMemory) begin_sent_data();
  int32_t r = qe::rs_load(name.c_str(), c.arg[1], kind, c.arg[3], c.arg[4], &sent);
  // Whatever way the load ended, the data sent for it is not kept.
  rsc_input_close();
  return r;
}

// Slots: the target path, or the id of a resource saved under its own name.
int32_t rs_save(Call& c) {
  if (!_qe_addr_check(c.arg[0])) {
    RscScope scope;
    if (qe::rs_change(c.arg[0]) < 0) return -1;
    std::string own = current_rsc_rec()->name;
    return qe::rs_save(own.c_str());
  }
  std::string path;
  if (!client_text(c, c.arg[0], &path)) return rsc_error(__LINE__, kRscErrBadName);
  return qe::rs_save(path.c_str());
}

}  // namespace qe::handlers
