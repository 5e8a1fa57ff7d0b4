// The soft keyboard's command line.
#pragma once

#include <string>
#include <vector>

namespace qe {

struct KeyboardOptions {
  bool usage = false;  // "-?"
  bool edit = false;
  bool test = false;
  bool pass_once = false;  // "-p"
  bool numeric_only = false;
  bool numblock = false;  // "-num=on" or KEYBOARD_NUMBLOCK
  bool attached = false;  // "-rsc=" or "-num"
  long raise = 0;
  long window = -1;
  long ppid = 0;
  bool ppid_given = false;
  int x = 0, y = 0, h = 0;
  int rsc = -1, tree = -1, obj = -1;
  bool rsc_given = false, tree_given = false;
  long color = -1, dc_color = 29, fkt_color = 65;
  bool fkt_given = false;
  const char* width = nullptr;
  const char* height = nullptr;
  const char* fonttype = nullptr;
  const char* fontheight = nullptr;
  const char* ft = nullptr;
  const char* fh = nullptr;
  std::string file;  // a ".kbd" argument, '\' turned into '/'
};

// Reads argv[1..]; KEYBOARD_NUMBLOCK is read first. Strings point into argv.
KeyboardOptions parse_keyboard_options(int argc, char** argv);

// The usage text, one line per entry.
const std::vector<std::string>& keyboard_usage_lines();

}  // namespace qe
