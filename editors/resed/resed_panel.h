// The HMI panel of the main window: the project's task, cycle and delay, the
// variable list and the initial, loop and final actions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/events/events.h"

namespace qe::resed {

inline constexpr int kPanelFirst = 355, kPanelLast = 457;

// One command of the panel's objects (355 ... 457).
void hmi_panel_command(int code, const Qe_event& event);
// Writes the project's working copy (hmi_editor_save_project flags `mode`),
// marks the resource modified when it wrote, shows the panel again.
void hmi_work_copy_update(int mode);
// The project's task name, cycle and delay into the panel.
void hmi_panel_show();

// The edited resource's object types and, once read, object names.
struct ObjectCatalog {
  std::vector<int16_t> types, numbers;
  std::vector<std::string> names;
  bool names_loaded = false;
};
ObjectCatalog& object_catalog();
// Reads them again from the current resource: a window editor changed them.
void object_catalog_reload();

}  // namespace qe::resed
