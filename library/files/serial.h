/* Serial ports. A port is opened like a file: qe_openW/qe_openA on a port
 * name "COMn" or "comn" (an optional ':' may follow) give a file id, and
 * qe_read, qe_write and qe_close hand such ids to the port functions below.
 * A read returns what has arrived: it waits at most one second for the first
 * byte, then takes what is there.
 *
 * Port names map to devices through the platform's table (platform/serial.h): COM1..COM4 are
 * /dev/ttyS0..3, the present /dev/ttyUSB* and then /dev/ttyACM* devices
 * follow from COM5 on, and the environment variable QE_SERIAL_PORTS
 * ("COM2=/dev/ttyUSB1,COM7=/dev/rfcomm0") sets or replaces entries.
 *
 * The qec_ family works on the port's handle (its file descriptor). */
#ifndef QE_SERIAL_H
#define QE_SERIAL_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Codes of qe_interface_init. Parity: 0 none, 1 odd, 2 even, 3 mark, 4
 * space. Stop bits: 0 one, 1 one and a half (sent as two), 2 two. */
#define QE_HANDSHAKE_NONE 0
#define QE_HANDSHAKE_XONXOFF 1 /* characters 0x11 and 0x13 */
#define QE_HANDSHAKE_HARDWARE 2 /* RTS/CTS */

/* Sets the line of the port behind file id `id`: speed, parity, stop bits,
 * byte size (5..8) and handshake; `binary` is taken as 1 (lines are always
 * binary). The id, or -1 for an id without an open port, or when the line
 * refuses the settings ("SetCommState() failed, ..." on the debug output);
 * a refused set-up leaves the line as it was. */
QE_API int qe_interface_init(int id, int baud, int binary, int parity, int stop_bits, int byte_size,
                             int handshake);
/* Bytes waiting on id (see _gs_rdy), 0 instead of a negative value. */
QE_API int qe_interface_rdy(int id);
/* For a port the bytes in its input queue (-1 when none), for another open
 * file its size; -1 for an id that is not open. */
QE_API int _gs_rdy(int id);
/* Bytes in the input queue of a port handle, or -1 when there are none. */
QE_API int c_gs_rdy(int handle);

/* Opens a port by name (or a serial device by its path), for this process
 * alone, and drops pending input: the handle, or -1 ("Can't open ..."). */
QE_API int qec_open(const char* path);
/* One read: the bytes read, or -1 ("ReadFile() failed, ..."). */
QE_API int qec_read(int handle, void* buffer, int count);
/* One write, waiting until the bytes have left: the bytes written, 0 after a
 * failure (pending output is then thrown away). */
QE_API int qec_write(int handle, const void* buffer, int count);
/* 0. */
QE_API int qec_close(int handle);

QE_END_DECLS

#ifdef __cplusplus
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qe {

struct SerialPort {
  int number;  // n of "COMn"
  std::string device;
};

/* The settings table as it stands now, ordered by number. */
[[nodiscard]] std::vector<SerialPort> serial_ports();
/* n of a port name "COMn"/"comn" (optionally followed by ':'), else 0. */
[[nodiscard]] int serial_port_number(std::u16string_view name);
/* The device of a port name, or nullopt when the table has no such port. */
[[nodiscard]] std::optional<std::string> serial_device(std::u16string_view name);

}  // namespace qe
#endif

#endif
