// The serial ports offered by the uploader's dialog.
#include "certificates/uploader/port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/serial.h"

namespace qe::uploader {

namespace {

namespace fs = std::filesystem;

constexpr size_t kDescriptionMax = 520;

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string tty_name(const std::string& device) { return fs::path(device).filename().string(); }

// A built-in UART slot without a chip behind it still has its node.
bool present(const std::string& device) {
  struct stat st;
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const std::string name = tty_name(device);
  if (name.rfind("ttyS", 0) == 0) {
    const std::string type = first_line(fs::path("/sys/class/tty") / name / "type");
    if (type.empty() || type == "0") return false;
  }
  return true;
}

// The model of a USB device sits beside the interface the tty hangs on.
std::string model_of(const fs::path& device_dir) {
  std::error_code ec;
  const fs::path real = fs::canonical(device_dir, ec);
  if (ec) return {};
  for (const fs::path& dir : {real, real.parent_path()}) {
    std::string product = first_line(dir / "product");
    if (product.empty()) product = first_line(dir / "interface");
    if (!product.empty()) return product;
  }
  return {};
}

// The driver of the device or of the nearest device above it; the serial
// core's own port and controller drivers say nothing about the hardware.
std::string driver_of(const fs::path& device_dir) {
  std::error_code ec;
  fs::path dir = fs::canonical(device_dir, ec);
  for (int up = 0; !ec && up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
    const fs::path driver = fs::canonical(dir / "driver", ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (driver.parent_path().parent_path().filename() != "serial-base") return driver.filename().string();
  }
  return {};
}

}  // namespace

std::string port_description(const std::string& device) {
  const fs::path dir = fs::path("/sys/class/tty") / tty_name(device) / "device";
  std::string text = driver_of(dir);
  if (!text.empty()) {
    const std::string model = model_of(dir);
    if (!model.empty()) text += " " + model;
  }
  if (text.empty()) text = device;
  if (text.size() > kDescriptionMax) text.resize(kDescriptionMax);
  return text;
}

std::vector<PortListEntry> port_list() {
  std::vector<PortListEntry> list;
  for (const platform::SerialPortEntry& port : platform::serial_port_table()) {
    if (!present(port.device)) continue;
    char head[32];
    std::snprintf(head, sizeof head, "COM%d - ", port.number);
    const PortListEntry entry{head + port_description(port.device), port.number};
    // Before the first greater number: equal numbers keep their order.
    auto at = std::find_if(list.begin(), list.end(), [&](const PortListEntry& e) { return e.number > port.number; });
    list.insert(at, entry);
  }
  if (list.empty()) list = {{"COM1", 1}, {"COM2", 2}};
  return list;
}

}  // namespace qe::uploader
