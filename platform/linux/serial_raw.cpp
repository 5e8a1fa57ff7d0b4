// Raw 8N1 lines at any rate: termios2 takes rates that have no B constant.
// This unit uses the kernel's termios records, which <termios.h> would clash with.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/serial.h"

namespace qe::platform {

bool set_raw_8n1(int fd, int baud) {
  if (baud <= 0) {
    errno = EINVAL;
    return false;
  }
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0;
  t.c_cc[VSTOP] = 0;
  if (::ioctl(fd, TCSETS2, &t) != 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void set_rts_dtr(int fd, bool on) {
  int lines = TIOCM_RTS | TIOCM_DTR;
  (void)::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines);
}

ssize_t read_serial_now(int fd, void* buffer, size_t count) {
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return n;
}

ssize_t write_serial_within(int fd, const void* buffer, size_t count, int timeout_ms) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  const uint32_t start = ticks_ms();
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    const int left = timeout_ms - static_cast<int>(ticks_ms() - start);
    if (left <= 0) break;
    pollfd pfd{fd, POLLOUT, 0};
    if (::poll(&pfd, 1, left) < 0 && errno != EINTR) return -1;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace qe::platform
