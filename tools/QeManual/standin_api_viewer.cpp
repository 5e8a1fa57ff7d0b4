#include "tools/QeManual/standin_api_viewer.h"

namespace qe::manual {

int run_api_viewer(ManualState&, const std::string&) { return 11000; }

}  // namespace qe::manual
