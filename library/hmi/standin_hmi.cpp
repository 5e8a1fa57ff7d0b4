// Stand-ins for what the runtime asks of families still being built: date and
// time texts.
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
