// The window editor's process-wide state, shared by its start, the designer
// link, the canvas and the main loop.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "editors/treeed/treeed_options.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/objects/object_desc.h"

struct hmi_project;

namespace qe::treeed {

struct SavedWindowBits {
  bool attr_200 = false, attr_2 = false;
  bool handle_40000 = false, handle_200 = false;
  bool elements_10 = false;
};

struct Editor {
  Options opt;
  int32_t tree = -1;
  int work = -1;           // the resource the window is edited in
  int backup = -1;         // "save_rsc": the untouched window (kind 0)
  int editor_forms = -1;   // RSC/QeTreeEd
  int designer_forms = -1; // RSC/QeResEd
  int object_clipboard = -1;    // "CutandPaste"
  int designer_clipboard = -1;  // "gui_clipboard"
  bool changed = false;
  bool close_reported = false;
  int hmi_changed = 0;
  int form = 0;            // handle of the drawn window; the loop runs while set
  int edit_mode = 0;
  int placing = -1;        // placing request of the designer, -1 none
  int late_syncs = 0;      // synchronisations given up on: their answers are still owed
  SavedWindowBits saved;
  int32_t grid = 1;
  int32_t panel_width = 0, panel_height = 0;
  int32_t win_x = 0, win_y = 0, win_w = 0, win_h = 0;
  hmi_project* project = nullptr;
  char16_t default_word[33] = {};
};

Editor& editor();

// Calls that may fail without a fault (a tree not made yet, an object gone)
// only note their error while one of these lives: no error box waits.
class QuietErrors {
 public:
  QuietErrors() : mode_(qe_error_action(QE_ERROR_NOTE, nullptr)) {}
  ~QuietErrors() { qe_error_action(mode_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int mode_;
};

// Events a wait for the designer took on the way, with their codes; read
// before new ones.
struct KeptEvent {
  int code;
  Qe_event record;
};
std::deque<KeptEvent>& kept_events();

// The objects of a tree after its window record, in drawing order (object
// numbers may have gaps).
std::vector<Object> objects_of(int tree);

// Remembers the window bits the editor turns on while editing.
SavedWindowBits saved_bits_of(const Object& window);
// Puts the remembered bits back into a window record.
void restore_saved_bits(Object& window, const SavedWindowBits& bits);

// Reads the "-xml=" project file (the work resource current meanwhile).
void read_project(Editor& ed);
// Reads it again after another editor saved it.
void reload_project(Editor& ed);

// The start: never returns (every end is exit(1)).
[[noreturn]] void treeed_main(int argc, char** argv);

}  // namespace qe::treeed
