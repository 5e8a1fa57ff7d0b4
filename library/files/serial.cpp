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

namespace {

// The classic PC ports keep their numbers; USB adapters follow them.
constexpr int kFixedPorts = 4;

// Devices of one kind present now ("ttyUSB" -> /dev/ttyUSB0, ...), by number.
std::vector<std::string> present_devices(const char* prefix) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  const size_t n = std::strlen(prefix);
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, n, prefix) != 0 || name.size() == n || name.size() > n + 6) continue;
    if (!std::all_of(name.begin() + static_cast<long>(n), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    found.emplace_back(std::strtol(name.c_str() + n, nullptr, 10), e.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

void set_port(std::vector<SerialPort>& table, int number, std::string device) {
  for (auto& p : table)
    if (p.number == number) {
      p.device = std::move(device);
      return;
    }
  table.push_back({number, std::move(device)});
}

}  // namespace

int serial_port_number(std::u16string_view name) {
  if (name.size() < 4 || (name.substr(0, 3) != u"COM" && name.substr(0, 3) != u"com")) return 0;
  name.remove_prefix(3);
  if (name.back() == u':') name.remove_suffix(1);
  if (name.empty() || name.size() > 4) return 0;
  int number = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return 0;
    number = number * 10 + (c - u'0');
  }
  return number;
}

std::vector<SerialPort> serial_ports() {
  std::vector<SerialPort> table;
  for (int i = 0; i < kFixedPorts; ++i) table.push_back({i + 1, "/dev/ttyS" + std::to_string(i)});
  int next = kFixedPorts + 1;
  for (const char* kind : {"ttyUSB", "ttyACM"})
    for (auto& device : present_devices(kind)) table.push_back({next++, std::move(device)});

  if (const char* settings = std::getenv("QE_SERIAL_PORTS")) {
    std::string_view rest = settings;
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos || eq + 1 == item.size()) continue;
      const std::u16string name(item.begin(), item.begin() + static_cast<long>(eq));
      if (const int number = serial_port_number(name)) set_port(table, number, std::string(item.substr(eq + 1)));
    }
  }
  std::sort(table.begin(), table.end(), [](const SerialPort& a, const SerialPort& b) { return a.number < b.number; });
  return table;
}

std::optional<std::string> serial_device(std::u16string_view name) {
  const int number = serial_port_number(name);
  if (number == 0) return std::nullopt;
  for (auto& p : serial_ports())
    if (p.number == number) return std::move(p.device);
  return std::nullopt;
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
