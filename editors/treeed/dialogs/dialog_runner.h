// The life of one property dialog, shared by every dialog: its form copy,
// the blocks, a snapshot for Cancel, the wait, and the end.
#pragma once
#include <functional>

#include "library/objects/object_desc.h"

namespace qe::treeed {

struct DialogRun {
  int copy = -1;         // the dialog's resource copy
  int dialog_tree = -1;  // its tree in the copy
  int tree = -1, object = -1;
  Object record{};       // the edited object as the dialog opened
  int form = 0;
  int end = 0;           // -3 OK, -2 Cancel, 30001 or 30002
  bool snapshot = false; // Cancel undoes only a snapshot that was taken
};

struct DialogSteps {
  int form_tree = -1;
  // Fills the dialog's own controls and adds its blocks (the copy is current).
  std::function<void(DialogRun&)> fill;
  // Any other event, to preview or take a setting.
  std::function<void(DialogRun&, int code)> on_event;
  // OK: writes the remaining settings; false keeps the dialog open.
  std::function<bool(DialogRun&)> on_ok;
  // After the loop (Cancel already undone), whatever the end.
  std::function<void(DialogRun&)> on_end;
  // The manual buttons' type or variant when the record's type does not say it.
  std::function<int(const DialogRun&)> manual_variant;
  // The name field: kNameRequired refuses an empty name, kNameIfGiven tests
  // only a non-empty one, kNameNone leaves it alone.
  enum NameCheck { kNameNone, kNameRequired, kNameIfGiven } name_check = kNameRequired;
  // false: the dialog takes the undo snapshot itself (take_dialog_snapshot).
  bool snapshot_at_open = true;
  // Runs before Cancel and a close request end the dialog.
  std::function<void(DialogRun&, int code)> before_end;
};

// The undo snapshot of the edited object, once.
void take_dialog_snapshot(DialogRun& run);

// 1 when the dialog ended with OK, else 0.
int run_property_dialog(int tree, int object, const DialogSteps& steps);

}  // namespace qe::treeed
