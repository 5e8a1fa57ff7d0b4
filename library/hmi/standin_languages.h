// What the runtime asks of its languages, which are still being built;
// standin_languages.cpp answers until then: no languages.
#pragma once
#include <stdint.h>

#include "qe_export.h"
#include "library/hmi/hmi.h"

extern "C" {
// One language directory beside a resource.
typedef struct hmi_language {
  char name[32];
  void* flag_icon;
  int32_t flag_icon_size;
  int32_t id;
  char directory[36];
  char months[12][32];
  char days[7][32];
  char date_formats[4][32];
  int32_t clock_hours;
} hmi_language;

// The languages beside the project's file (all for id -1); null and 0 (none yet).
QE_API hmi_language* HMI_EnumLanguages(const char* project_file, int32_t* count, int32_t id);
// Shows the language popup and applies the choice; the language before (no popup yet).
QE_API int HMI_SelectLanguage(int32_t resource_id, int32_t window_id, int32_t object_id);
// Switches the project's language objects and the date tables (does nothing yet).
QE_API void hmi_set_project_language(hmi_project* project, int32_t id, const hmi_language* language);
// Switches the server, the task and every loaded project (does nothing yet).
QE_API void hmi_apply_language(const hmi_language* language);
}
