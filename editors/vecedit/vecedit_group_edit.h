// A group edited on its own in a second editor window.
#pragma once
#include <string>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// The work file of the sub-edit: "<user directory>/temp<pid>.qvo"; empty
// when the user directory is unknown.
std::u16string group_work_file();
// The command line that starts the second editor on the work file, placed
// 32 pixels right of and above the window at (x, y).
std::u16string group_edit_command(const std::u16string& file, long x, long y, long width, long height);
// Writes the current group to the work file, runs a second QeVecEdit on it
// until it ends and puts what it saved in place of the group's members.
// 1 when the group was read back; 0 when nothing was started (no group
// current, the export or the start failed) or the file did not merge.
int edit_group_in_new_editor(vecedit_state& state);

}  // namespace qe::vecedit
