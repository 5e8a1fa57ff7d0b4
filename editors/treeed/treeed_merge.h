// The edited window's HMI data go back into the project file at the end.
#pragma once
#include <cstdint>

struct hmi_project;

namespace qe::treeed {

// Moves the record of window `tree` from `loaded` into `file`: replaced,
// appended, or removed when `loaded` has none; `file` without windows takes
// all of `loaded`'s. Moved records leave `loaded` empty-handed.
void merge_window_record(hmi_project* file, hmi_project* loaded, int32_t tree);

// Reads the project's file again, merges the window and writes it back.
// 1 written, 0 when the file cannot be read, -1 when it cannot be written.
int merge_into_project_file(hmi_project* loaded, int32_t tree);

}  // namespace qe::treeed
