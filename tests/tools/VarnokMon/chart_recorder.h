// The recording server of property_recorder.h that also writes, after each
// set_g_obj (9) and change_g_obj (73) has run, the element array the graphic
// box then holds, and the arguments of the view (32), position (48),
// handling (157) and colour (172) requests, one line each in the record file:
//   elements <tree> <object> <count> <kind>:<byte 1>:<x>:<y> ...
//   request <command> <argument> ... (as many as the request has)
#pragma once
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "server/core/poll_input.h"
#include "server/vector/gbox/element_commands.h"
#include "server/vector/gbox/name_table.h"
#include "tests/tools/QeClock/property_recorder.h"

namespace qe::test {

inline std::map<int32_t, Handler>& chart_handlers() {
  static std::map<int32_t, Handler> h;
  return h;
}

inline int32_t record_chart(Call& c) {
  const int32_t tree = c.arg[0], object = c.arg[1];
  const int32_t answer = chart_handlers()[c.command](c);
  obj_rec* o = nullptr;
  gbox_rec* box = nullptr;
  if (find_gbox(tree, object, &o, &box) == 0) {
    int32_t count = 0;
    const vector_element* e = gbox_element_array(box, &count);
    std::string line = "elements " + std::to_string(tree) + " " + std::to_string(object) + " " + std::to_string(count);
    for (int32_t i = 0; e && i < count; ++i)
      line += " " + std::to_string(e[i].code) + ":" + std::to_string(e[i].p1) + ":" + std::to_string(e[i].value1) +
              ":" + std::to_string(e[i].value2);
    record_line(line);
  }
  return answer;
}

inline int32_t record_request(Call& c) {
  std::string line = "request " + std::to_string(c.command);
  for (int32_t i = 0; i < c.count && i < kHandlerArgs; ++i) line += " " + std::to_string(c.arg[i]);
  record_line(line);
  return chart_handlers()[c.command](c);
}

// Runs the server (never returns), with the API protocol on when `proto`;
// with `x_input` it reads the pointer and keys of its X display.
[[noreturn]] inline void run_chart_recording_server(bool proto, bool x_input = false) {
  static bool input = false;
  input = x_input;
  main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      install_recorders();
      for (int32_t command : {9, 73}) chart_handlers()[command] = set_command_handler(command, record_chart);
      for (int32_t command : {32, 48, 157, 172})
        chart_handlers()[command] = set_command_handler(command, record_request);
    }
    return input ? poll_input_step() : 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo", trace[] = "-proto";
  char* args[4] = {name, noinfo, proto ? trace : nullptr, nullptr};
  server_main(proto ? 3 : 2, args);
}

// One element of a recorded line.
struct RecordedElement {
  int kind, colour, x, y;
};

// The elements of an "elements" line.
inline std::vector<RecordedElement> recorded_elements(const std::string& line) {
  std::vector<RecordedElement> out;
  std::istringstream in(line);
  std::string word;
  for (int i = 0; i < 4 && in >> word; ++i) {
  }
  while (in >> word) {
    RecordedElement e{};
    if (std::sscanf(word.c_str(), "%d:%d:%d:%d", &e.kind, &e.colour, &e.x, &e.y) == 4) out.push_back(e);
  }
  return out;
}

}  // namespace qe::test
