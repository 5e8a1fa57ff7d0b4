#include "link/station/standin_links_settings.h"

namespace qe::link {

int read_serial_settings(const char*, long* baud, int* parity, int* stop_bits, int* byte_size, int* handshake,
                         char* path, size_t path_size) {
  *baud = 38400;
  *parity = *stop_bits = *handshake = 0;
  *byte_size = 8;
  if (path && path_size) *path = 0;
  return -1;
}

int serial_settings_dialog(int, char**, const char*, char*, char*) { return 0; }

}  // namespace qe::link
