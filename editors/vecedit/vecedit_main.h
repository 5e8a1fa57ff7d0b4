// QeVecEdit's start, command line and main loop.
#pragma once
#include <string>

#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

struct CommandLine {
  std::string file;
  bool temp = false;  // the work-file mode
  bool show = false;  // a preview comes first
  bool placed = false;
  int x = 0, y = 0, w = 0, h = 0;
};
CommandLine parse_command_line(int argc, char** argv);

// The key word of a key event on `object` as the event it stands for; the
// event itself when it stands for none.
int translate_key(int event, int object, int key);

// Event 847, the element list: on Return or a double click the element of
// the line (source position) becomes current, unless it is a member of a
// group that is not being edited.
void element_list_event(vecedit_state& state, const Qe_event& ev);

// The zoom an icon of that size is shown at in a window whose canvas may
// take avail_w x avail_h pixels: by its width, halved while too large.
int icon_window_zoom(int icon_w, int icon_h, int avail_w, int avail_h);

int vecedit_main(int argc, char** argv);

}  // namespace qe::vecedit
