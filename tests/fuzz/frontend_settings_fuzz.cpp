// Fuzz harness of the front end's settings-file reader (-DQE_FUZZ=ON): the
// input is a whole SettingsV4.bin. Seed: tests/toollink/frontend/fixtures.
#include <cstddef>
#include <cstdint>

#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int ready = DataPackInit();
  (void)ready;
  ST_PARA_SAVE out{};
  qe::frontend::parse_settings(data, size, &out);
  return 0;
}
