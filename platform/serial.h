// Serial lines: open, line settings, bytes waiting, read, write, close.
// Ports are plain file descriptors, so that the file layer can keep them in
// its open-file table like any other file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qe::platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, Two };
enum class Handshake { None, XonXoff, Hardware };

// The XON/XOFF characters of software handshake.
inline constexpr unsigned char kXon = 0x11;
inline constexpr unsigned char kXoff = 0x13;

// A read waits at most this long (tenths of a second) for its first byte and
// then returns what has arrived, at least one byte (0 after the wait).
inline constexpr int kReadWaitTenths = 10;

struct LineSettings {
  int baud = 9600;
  int byte_size = 8;  // 5..8
  Parity parity = Parity::None;
  StopBits stop_bits = StopBits::One;
  Handshake handshake = Handshake::None;
};

// Opens a serial device for reading and writing, for this process alone
// (exclusive), without making it the controlling terminal, in raw mode.
// Pending input is dropped. The descriptor, or -1 with errno set.
[[nodiscard]] int open_serial(const char* device);

enum class LineResult { Ok, NotALine, Refused };
// Applies the settings in one step: either all take effect or none (the line
// stays as it was). NotALine when the descriptor is no serial line, Refused
// (errno set) when the line cannot take them, e.g. an unknown speed.
[[nodiscard]] LineResult set_line(int fd, const LineSettings& settings);

// Bytes in the input queue, or -1 with errno set.
[[nodiscard]] int bytes_waiting(int fd);

// One read: what has arrived (see kReadWaitTenths); -1 with errno set.
[[nodiscard]] ssize_t read_serial(int fd, void* buffer, size_t count);
// One write, then waits until the bytes have left. On failure the pending
// output is thrown away so that the next write starts clean; -1, errno set.
[[nodiscard]] ssize_t write_serial(int fd, const void* buffer, size_t count);

// 0, or -1 with errno set.
int close_serial(int fd);

// Lines driven without waits (the tool link's worker polls them): raw 8 data
// bits, no parity, one stop bit, no XON/XOFF, reads return at once. Rates
// without a termios constant (14400, 56000, ...) are set as they are. The
// descriptor becomes non-blocking. false with errno set when the line refuses.
[[nodiscard]] bool set_raw_8n1(int fd, int baud);
// Sets (true) or clears (false) RTS and DTR; lines without them are no error.
void set_rts_dtr(int fd, bool on);
// What has arrived, at once: the count (0 when nothing), or -1 with errno set.
[[nodiscard]] ssize_t read_serial_now(int fd, void* buffer, size_t count);
// Writes all bytes within `timeout_ms`: the count written (fewer when the time
// ran out), or -1 with errno set.
[[nodiscard]] ssize_t write_serial_within(int fd, const void* buffer, size_t count, int timeout_ms);

// The port names COMn map to devices through a table: COM1..COM4 are
// /dev/ttyS0..3, the present /dev/ttyUSB* and then /dev/ttyACM* devices follow
// from COM5 on, and the environment variable QE_SERIAL_PORTS
// ("COM2=/dev/ttyUSB1,COM7=/dev/rfcomm0") sets or replaces entries.
struct SerialPortEntry {
  int number;  // n of "COMn"
  std::string device;
};
// The table as it stands now, ordered by number.
[[nodiscard]] std::vector<SerialPortEntry> serial_port_table();
// n of a port name "COMn"/"comn" (optionally followed by ':'), else 0.
[[nodiscard]] int serial_port_number(std::string_view name);
// The device of port number n, or nullopt when the table has no such port.
[[nodiscard]] std::optional<std::string> serial_port_device(int number);

}  // namespace qe::platform
