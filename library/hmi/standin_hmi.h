// What the runtime asks of families still being built; standin_hmi.cpp
// answers until they declare it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "qe_export.h"
#include "qe_types.h"
#include "library/hmi/hmi.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

extern "C" {
// The current date or time in a language's format; the length.
QE_API int hmi_date_text(char* output, const char* format, int64_t time_value);
QE_API int hmi_time_text(char* output, const char* format);
// Runs the actions of an object (does nothing yet); the count run.
QE_API int XML_do_VariableAction(data_node* actions, int32_t count);
// Ends the programs started inside a window or one of its objects (does nothing yet).
QE_API void hmi_kill_embedded_tasks(int32_t window_id, int32_t object_id);
// Runs program actions; 0 (none run yet).
QE_API int run_program_actions(int32_t count, program_action* actions, int32_t* window_id);
}
