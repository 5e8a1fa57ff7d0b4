// Stand-ins for what the runtime asks of families still being built: date and
// time texts, the display update and bound-object properties.
#include "library/hmi/standin_hmi.h"

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"

// Date and time texts by language format come with the runtime's languages;
// until then they write an empty text.
extern "C" {

QE_API int hmi_date_text(char* output, const char* format, int64_t time_value) {
  if (output) output[0] = 0;
  return 0;
}

QE_API int hmi_time_text(char* output, const char* format) {
  if (output) output[0] = 0;
  return 0;
}

}  // extern "C"

// The display side of the runtime (object updates, properties from objects)
// comes with its family.
extern "C" {

QE_API void hmi_show_value(data_node*) {}

QE_API int HMI_RetrieveGUIProperties(data_node*) { return 0; }

}  // extern "C"
