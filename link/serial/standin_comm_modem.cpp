#include "link/serial/standin_comm_modem.h"

#include "link/serial/comm_engine.h"

namespace qe::link {

void comm_hang_up(CommEngine& e, const char*) { comm_set_state(e, kCommHangingUp); }

}  // namespace qe::link
