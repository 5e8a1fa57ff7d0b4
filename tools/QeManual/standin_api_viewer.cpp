#include "tools/QeManual/standin_api_viewer.h"

namespace qe::manual {

int run_api_viewer(ManualState&, const std::string&) { return 11000; }

void format_line(Text&, const Text&, int, bool, bool) {}

const std::vector<Text>& api_names() {
  static const std::vector<Text> none;
  return none;
}

}  // namespace qe::manual
