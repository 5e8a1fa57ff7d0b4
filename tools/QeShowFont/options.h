// QeShowFont's command line.
#pragma once
#include <string>
#include <vector>

namespace qe::showfont {

struct Options {
  bool usage = false;
  bool remove_defaults = false;
  std::string font;       // first argument not starting with "-"
  long select = 0;        // task the chosen code goes to; 0: editing mode
  long first_code = 0;    // a multiple of 16
};

Options parse_options(const std::vector<std::string>& args);
const char* usage_text();

}  // namespace qe::showfont
