// Fuzz harness of the text a user types into the variable dialog
// (libFuzzer): numbers in each type, counts, own names and free texts.
// Built with -DQE_FUZZ=ON (tests/fuzz). The first byte picks the type.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editors/resed/variable_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t type = data[0] % 12;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  hmi_value v{};
  // A value taken reads back as itself once shown.
  if (qe::resed::value_from_text(text, type, &v)) {
    hmi_value again{};
    const std::string shown = qe::resed::value_as_text(type, v);
    if (!qe::resed::value_from_text(shown, type, &again)) std::abort();
    if (type != HMI_FLOAT && type != HMI_DOUBLE && again.u64 != v.u64) std::abort();
  }
  int32_t n = 0;
  if (qe::resed::count_from_text(text, qe::resed::kDimensionMax, &n) && (n < 1 || n > qe::resed::kDimensionMax))
    std::abort();
  (void)qe::resed::own_name_allowed(text);
  (void)qe::resed::plain_text_allowed(text);
  return 0;
}
