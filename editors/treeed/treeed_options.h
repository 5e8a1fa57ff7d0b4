// The window editor's command line, as the designer QeResEd builds it.
#pragma once
#include <cstdint>
#include <string>

namespace qe::treeed {

struct Options {
  int32_t resource = -1;     // "-pfad=": the designer's resource holding the window
  int32_t tree = -1;         // "-b="
  int32_t object = -1;       // "-o=": single-object mode unless -1
  int32_t delete_icon = -1;  // "-d="
  int32_t kind = 0;          // "-typ=": 0 in place, 2 dialog texts, others a copy
  int32_t designer = 0;      // "-p=": process id of the designer
  int32_t language = 0;      // "-l="
  bool has_panel_width = false, has_panel_height = false;
  int32_t panel_width = 0, panel_height = 0;  // "-x=", "-y="
  bool has_hmi = false, has_xml = false;
  std::string hmi;           // "-hmi="
  std::string xml;           // "-xml=", UTF-8 as given
  bool no_exchange = false;  // "-ne"

  bool single_object() const { return object != -1; }
};

// True when the usage text is to be printed instead of starting.
bool wants_usage(int argc, const char* const* argv);

// All options but "-o=" over every entry in order (the later wins); "-o="
// from argv[1] on, the first match.
Options parse_options(int argc, const char* const* argv);

// The usage text, line by line through the debug channel.
void print_usage();

}  // namespace qe::treeed
