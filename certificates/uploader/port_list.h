// The uploader's port list: the serial ports present now, with a description
// of each, as the dialog offers them.
#pragma once

#include <string>
#include <vector>

namespace qe::uploader {

struct PortListEntry {
  std::string text;  // "COM%d - %s", or "COMn" when nothing is present
  int number;
};

// Present ports sorted by number (equal numbers in the order found); without
// any, "COM1" and "COM2".
std::vector<PortListEntry> port_list();

// What describes a device: its driver and model under /sys/class/tty, else
// its path (at most 520 bytes).
std::string port_description(const std::string& device);

}  // namespace qe::uploader
