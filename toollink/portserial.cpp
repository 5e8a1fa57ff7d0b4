// Serial lines of the port layer, driven by the slot's worker only.
#include <cerrno>
#include <cstring>

#include "platform/serial.h"
#include "toollink/port_internal.h"

namespace qe::toollink {

namespace {

constexpr int kWriteTimeoutMs = 5000;

void serial_init(PORT_DATA* d) { d->fd = -1; }
void serial_clean(PORT_DATA*) {}
int serial_reset(PORT_DATA*) { return 1; }

}  // namespace

int port_serialOpen(PORT_DATA* d) {
  SlotLock guard(d);
  if (d->fd >= 0) return 1;
  status_clear(d, PORT_STATUS_CONNECTED);
  PORT_SPLIT_URI split{};
  if (port_splitUri(d->name, &split) != 1 || split.enType != PORT_TYPE_SERIAL) return -2;
  const auto device = platform::serial_port_device(split.stSerial.ucPort);
  if (!device) {
    d->lastError = ENOENT;
    return -1;
  }
  const int fd = platform::open_serial(device->c_str());
  if (fd < 0 || !platform::set_raw_8n1(fd, static_cast<int>(split.stSerial.ulBaudrate))) {
    d->lastError = errno;
    if (fd >= 0) platform::close_serial(fd);
    return -1;
  }
  // The control lines follow the rate; the handshake mode of the name is kept
  // for the caller and not applied. There is no DTR handshake here: DTR stays
  // asserted at 57,600.
  if (split.stSerial.ulBaudrate == 57600) platform::set_rts_dtr(fd, true);
  else if (split.stSerial.ulBaudrate == 38400) platform::set_rts_dtr(fd, false);
  d->fd = fd;
  status_set(d, PORT_STATUS_CONNECTED);
  return 1;
}

int port_serialClose(PORT_DATA* d) {
  SlotLock guard(d);
  if (d->fd >= 0) platform::close_serial(d->fd);
  d->fd = -1;
  status_clear(d, PORT_STATUS_CONNECTED);
  return 1;
}

int port_serialRead(PORT_DATA* d, void* buffer, uint32_t count, uint32_t* read) {
  if (!buffer || !read || count == 0) return -2;
  *read = 0;
  if (d->lock == 0 || d->fd < 0) return -3;
  const ssize_t n = platform::read_serial_now(d->fd, buffer, count);
  if (n < 0) {
    CptSleepDeep(2);
    return -1;
  }
  *read = static_cast<uint32_t>(n);
  dump_bytes(d, "read", buffer, *read);
  return 1;
}

int port_serialWrite(PORT_DATA* d, const void* data, uint32_t count, uint32_t* written) {
  *written = 0;
  if (d->fd < 0) return -1;
  const ssize_t n = platform::write_serial_within(d->fd, data, count, kWriteTimeoutMs);
  if (n < 0) return -1;
  *written = static_cast<uint32_t>(n);
  dump_bytes(d, "write", data, *written);
  return n == static_cast<ssize_t>(count) ? 1 : -1;
}

const PortOps& serial_ops() {
  static const PortOps ops{PORT_CONNECTION_SERIAL, serial_init,       serial_clean,    port_serialOpen,
                           port_serialClose,       serial_reset,      port_serialRead, port_serialWrite};
  return ops;
}

}  // namespace qe::toollink
