// Serial ports: the port names, line set-up and the qec_ handle family.
#include "library/files/serial.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "library/trace/debug_channel.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "platform/serial.h"

namespace qe {

int serial_port_number(std::u16string_view name) {
  // Only ASCII can name a port; anything wider is no port name.
  std::string narrow;
  for (char16_t c : name) {
    if (c > 0x7F) return 0;
    narrow.push_back(static_cast<char>(c));
  }
  return platform::serial_port_number(narrow);
}

std::vector<SerialPort> serial_ports() {
  std::vector<SerialPort> table;
  for (auto& p : platform::serial_port_table()) table.push_back({p.number, std::move(p.device)});
  return table;
}

std::optional<std::string> serial_device(std::u16string_view name) {
  return platform::serial_port_device(serial_port_number(name));
}

}  // namespace qe

using namespace qe;

namespace {

bool valid_address(const void* p) { return _qe_addr_check(reinterpret_cast<intptr_t>(p)); }

// A port name of the table, or the device path as given.
std::optional<std::string> device_of(const char* path) {
  const std::u16string wide(path, path + std::strlen(path));
  if (serial_port_number(wide) != 0) {
    auto device = serial_device(wide);
    if (!device) errno = ENOENT;
    return device;
  }
  return std::string(path);
}

}  // namespace

extern "C" {

QE_API int qe_interface_init(int id, int baud, int binary, int parity, int stop_bits, int byte_size,
                             int handshake) {
  (void)binary;  // lines are always binary
  auto handle = checked_handle(id, "qe_interface_init");
  if (!handle || *handle < 0) return -1;

  platform::LineSettings settings;
  settings.baud = baud;
  settings.byte_size = byte_size;
  settings.handshake = handshake == QE_HANDSHAKE_HARDWARE  ? platform::Handshake::Hardware
                       : handshake == QE_HANDSHAKE_XONXOFF ? platform::Handshake::XonXoff
                                                           : platform::Handshake::None;
  static constexpr platform::Parity kParity[] = {platform::Parity::None, platform::Parity::Odd,
                                                  platform::Parity::Even, platform::Parity::Mark,
                                                  platform::Parity::Space};
  // One and a half stop bits (code 1) have no form on this platform: two are sent.
  const bool codes_valid = parity >= 0 && parity <= 4 && stop_bits >= 0 && stop_bits <= 2;
  if (codes_valid) {
    settings.parity = kParity[parity];
    settings.stop_bits = stop_bits == 0 ? platform::StopBits::One : platform::StopBits::Two;
  }
  const platform::LineResult result =
      codes_valid ? platform::set_line(*handle, settings) : (errno = EINVAL, platform::LineResult::Refused);
  switch (result) {
    case platform::LineResult::Ok: return id;
    case platform::LineResult::NotALine: return fail(errno);
    case platform::LineResult::Refused: break;
  }
  const int error = errno;
  qe_dll_printf("SetCommState() failed, %s\n", std::strerror(error));
  return fail(error);
}

QE_API int _gs_rdy(int id) {
  auto handle = checked_handle(id, "_gs_rdy");
  if (!handle || *handle < 0) return -1;
  if (IS_COMM(id)) return c_gs_rdy(*handle);
  struct stat st;
  if (::fstat(*handle, &st) != 0) return fail(errno);
  return static_cast<int>(std::min<off_t>(st.st_size, INT_MAX));
}

QE_API int qe_interface_rdy(int id) {
  const int n = std::max(_gs_rdy(id), 0);
  char line[96];
  std::snprintf(line, sizeof line, "%cqe_interface_rdy(%ld) = %ld", kProtoExit, static_cast<long>(id),
                static_cast<long>(n));
  proto_line(line);
  return n;
}

QE_API int c_gs_rdy(int handle) {
  const int n = platform::bytes_waiting(handle);
  if (n < 0) fail(errno);
  return n > 0 ? n : -1;
}

QE_API int qec_open(const char* path) {
  if (!valid_address(path)) {
    qe_dll_printf("Can't open \"%s\", %s\n", "", std::strerror(EFAULT));
    return fail(EFAULT);
  }
  auto device = device_of(path);
  const int fd = device ? platform::open_serial(device->c_str()) : -1;
  if (fd < 0) {
    const int error = errno;
    qe_dll_printf("Can't open \"%s\", %s\n", path, std::strerror(error));
    return fail(error);
  }
  return fd;
}

QE_API int qec_read(int handle, void* buffer, int count) {
  const ssize_t n = count < 0 || (count > 0 && !valid_address(buffer))
                        ? (errno = EINVAL, -1)
                        : platform::read_serial(handle, buffer, static_cast<size_t>(count));
  if (n < 0) {
    const int error = errno;
    qe_dll_printf("ReadFile() failed, %s\n", std::strerror(error));
    return fail(error);
  }
  return static_cast<int>(n);
}

QE_API int qec_write(int handle, const void* buffer, int count) {
  if (count < 0 || (count > 0 && !valid_address(buffer))) return fail(EINVAL), 0;
  const ssize_t n = platform::write_serial(handle, buffer, static_cast<size_t>(count));
  if (n < 0) return fail(errno), 0;
  return static_cast<int>(n);
}

QE_API int qec_close(int handle) {
  if (platform::close_serial(handle) != 0) fail(errno);
  return 0;
}

}  // extern "C"
