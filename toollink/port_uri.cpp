// Port names: normalising and splitting them.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <string_view>

#include "toollink/port.h"
#include "toollink/port_internal.h"

namespace qe::toollink {

namespace {

constexpr uint32_t kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                               19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr uint32_t kDefaultRate = 57600;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A decimal number of 1 to `max_digits` digits at the front of s, taken off s.
bool take_number(std::string_view& s, size_t max_digits, uint32_t& value) {
  size_t n = 0;
  value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    if (++n > max_digits) return false;
    value = value * 10 + static_cast<uint32_t>(s[n - 1] - '0');
  }
  if (n == 0) return false;
  s.remove_prefix(n);
  return true;
}

bool handshake_of(std::string_view s, uint32_t& mode) {
  if (s == "OFF") mode = SER_HSMODE_OFF;
  else if (s == "ON") mode = SER_HSMODE_ON;
  else if (s == "RTSON") mode = SER_HSMODE_RTSON;
  else return false;
  return true;
}

}  // namespace

std::string normalise_port_name(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c == '$') c = ';';
  if (starts_with(s, PORT_TCP_SCHEME) || starts_with(s, PORT_UDP_SCHEME) || starts_with(s, PORT_SERIAL_SCHEME))
    return s;
  return (starts_with(s, PORT_COM_PRESET) ? PORT_SERIAL_SCHEME : PORT_TCP_SCHEME) + s;
}

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

int port_splitIpString(const char* text, char* ip, uint16_t* port, uint16_t defaultPort) {
  if (!text || !ip || !port) return -1;
  std::string_view s(text);
  const size_t colon = s.find(':');
  const std::string_view host = s.substr(0, colon);
  if (host.empty() || host.size() >= PORT_NAME_LEN) return -1;
  uint32_t value = defaultPort;
  if (colon != std::string_view::npos) {
    std::string_view rest = s.substr(colon + 1);
    if (!take_number(rest, 5, value) || !rest.empty() || value > 65535) return -1;
  }
  std::memcpy(ip, host.data(), host.size());
  ip[host.size()] = '\0';
  *port = static_cast<uint16_t>(value);
  return 1;
}

int port_serialSplit(const char* text, PORT_SPLIT_URI* split) {
  if (!text || !split) return -1;
  std::string_view s(text);
  uint32_t number = 0;
  if (!starts_with(s, PORT_COM_PRESET)) return -1;
  s.remove_prefix(3);
  if (!take_number(s, 3, number) || number > 255) return -1;
  uint32_t rate = kDefaultRate;
  uint32_t mode = SER_HSMODE_RTSON;
  if (starts_with(s, ":")) {
    s.remove_prefix(1);
    if (!take_number(s, 6, rate)) return -1;
    bool known = false;
    for (uint32_t r : kRates) known |= r == rate;
    if (!known) return -1;
  } else if (s == ";OFF") {
    // The front end writes "COMn;OFF": the default rate without handshake.
    mode = SER_HSMODE_OFF;
    s = {};
  }
  if (starts_with(s, ";HS=")) {
    if (!handshake_of(s.substr(4), mode)) return -1;
    s = {};
  }
  if (!s.empty()) return -1;
  split->enType = PORT_TYPE_SERIAL;
  split->stSerial.ucPort = static_cast<uint8_t>(number);
  split->stSerial.ulBaudrate = rate;
  split->stSerial.enHandshake = mode;
  return 1;
}

int port_splitUri(const char* name, PORT_SPLIT_URI* split) {
  if (!name || !split || std::strlen(name) >= PORT_NAME_LEN) return -1;
  *split = PORT_SPLIT_URI{};
  const std::string full = normalise_port_name(name);
  std::string_view s(full);
  if (starts_with(s, PORT_SERIAL_SCHEME)) {
    const int rc = port_serialSplit(full.c_str() + std::strlen(PORT_SERIAL_SCHEME), split);
    if (rc != 1) *split = PORT_SPLIT_URI{};
    return rc;
  }
  const bool udp = starts_with(s, PORT_UDP_SCHEME);
  s.remove_prefix(std::strlen(udp ? PORT_UDP_SCHEME : PORT_TCP_SCHEME));
  std::string remote(s);
  std::string local;
  if (udp) {
    const size_t semi = s.find(';');
    if (semi != std::string_view::npos) {
      remote = std::string(s.substr(0, semi));
      local = std::string(s.substr(semi + 1));
    }
  }
  PORT_SPLIT_URI out{};
  if (port_splitIpString(remote.c_str(), out.stIP.acRemoteIP, &out.stIP.usRemotePort, PORT_DEFAULT_PORT) != 1)
    return -1;
  if (!udp || local.empty()) {
    std::strcpy(out.stIP.acLocalIP, "0.0.0.0");
    out.stIP.usLocalPort = 0;
  } else if (port_splitIpString(local.c_str(), out.stIP.acLocalIP, &out.stIP.usLocalPort, 0) != 1) {
    return -1;
  }
  out.enType = udp ? PORT_TYPE_UDP : PORT_TYPE_TCP;
  *split = out;
  return 1;
}

int port_resolveHost(const char* host, uint32_t* address) {
  if (!host || !address) return -1;
  in_addr a{};
  if (::inet_pton(AF_INET, host, &a) != 1) return -1;
  *address = a.s_addr;
  return 1;
}

}  // extern "C"
