// Fuzz harness of the port-name grammar (libFuzzer, -DQE_FUZZ=ON): the input
// is one port name. A name that splits has a known type and terminated host
// fields. Seed with the
// names of tests/toollink/port_names_test.cpp, e.g.
//   echo -n 'COM3:38400$HS=OFF' > corpus/a; echo -n 'udp://1.2.3.4;5.6.7.8:9' > corpus/b
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toollink/port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  PORT_SPLIT_URI split;
  if (port_splitUri(name.c_str(), &split) != 1) return 0;
  if (split.enType == PORT_TYPE_TCP || split.enType == PORT_TYPE_UDP) {
    if (std::memchr(split.stIP.acRemoteIP, 0, sizeof split.stIP.acRemoteIP) == nullptr) std::abort();
    if (std::memchr(split.stIP.acLocalIP, 0, sizeof split.stIP.acLocalIP) == nullptr) std::abort();
    uint32_t address;
    (void)port_resolveHost(split.stIP.acRemoteIP, &address);
  } else if (split.enType != PORT_TYPE_SERIAL) {
    std::abort();
  }
  return 0;
}
