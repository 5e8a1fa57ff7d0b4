// The COMn table: which device each port number stands for.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/serial.h"

namespace qe::platform {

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

void set_port(std::vector<SerialPortEntry>& table, int number, std::string device) {
  for (auto& p : table)
    if (p.number == number) {
      p.device = std::move(device);
      return;
    }
  table.push_back({number, std::move(device)});
}

}  // namespace

int serial_port_number(std::string_view name) {
  if (name.size() < 4 || (name.substr(0, 3) != "COM" && name.substr(0, 3) != "com")) return 0;
  name.remove_prefix(3);
  if (name.back() == ':') name.remove_suffix(1);
  if (name.empty() || name.size() > 4) return 0;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<SerialPortEntry> serial_port_table() {
  std::vector<SerialPortEntry> table;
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
      if (const int number = serial_port_number(item.substr(0, eq)))
        set_port(table, number, std::string(item.substr(eq + 1)));
    }
  }
  std::sort(table.begin(), table.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
  return table;
}

std::optional<std::string> serial_port_device(int number) {
  if (number <= 0) return std::nullopt;
  for (auto& p : serial_port_table())
    if (p.number == number) return std::move(p.device);
  return std::nullopt;
}

}  // namespace qe::platform
