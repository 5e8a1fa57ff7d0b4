// Stand-ins for what the runtime asks of families still being built: date and
// time texts, the display update, bound-object properties and palette colours.
#include "library/hmi/standin_hmi.h"

#include <cstring>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

std::map<int, int32_t>& palette() {
  static std::map<int, int32_t> p;
  return p;
}

void set_standin_palette(const std::map<int, int32_t>& p) { palette() = p; }

}  // namespace qe::hmi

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

// Palette colours come with the colour calls of the client library.
extern "C" QE_API int qe_get_color_nr(int number, int* red, int* green, int* blue) {
  auto it = qe::hmi::palette().find(number);
  int32_t c = it == qe::hmi::palette().end() ? 0 : it->second;
  if (red) *red = c >> 16 & 0xff;
  if (green) *green = c >> 8 & 0xff;
  if (blue) *blue = c & 0xff;
  return it == qe::hmi::palette().end() ? -1 : 0;
}
