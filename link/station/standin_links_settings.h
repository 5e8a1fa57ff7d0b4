// Stand-ins for the station's serial settings: the port's settings file and
// the settings dialog.
#pragma once

#include <cstddef>

namespace qe::link {

// Reads the settings file of a port into the values; 1 when read, -1 when
// there is none (the values keep the defaults 38400, none, one, 8, none).
int read_serial_settings(const char* port, long* baud, int* parity, int* stop_bits, int* byte_size,
                         int* handshake, char* path, size_t path_size);

// Shows the settings dialog of a port; 1 when the user confirmed it (the
// argument string then in `arguments`), else 0.
int serial_settings_dialog(int argc, char** argv, const char* port, char* phone, char* arguments);

}  // namespace qe::link
