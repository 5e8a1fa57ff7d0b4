#include "platform/serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace qe::platform {

namespace {

struct Speed {
  int baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool speed_code(int baud, speed_t* code) {
  for (const auto& s : kSpeeds)
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  return false;
}

tcflag_t size_flag(int byte_size) {
  switch (byte_size) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return 0;
  }
}

// Raw bytes in both directions, as a serial line of the system always is:
// no echo, no line editing, no character translation, no signals.
void make_raw(termios& t) {
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = kReadWaitTenths;
}

// Sets or clears a modem line; lines that the device does not have (a
// pseudo-terminal has none) are no error.
void modem_line(int fd, int line, bool on) {
  (void)::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

int open_serial(const char* device) {
  // O_NONBLOCK: do not wait for a carrier while opening.
  const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  if (::tcgetattr(fd, &t) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno == EINVAL ? ENOTTY : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  make_raw(t);
  const int flags = ::fcntl(fd, F_GETFL);
  if (::tcsetattr(fd, TCSANOW, &t) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::tcflush(fd, TCIFLUSH);
  return fd;
}

LineResult set_line(int fd, const LineSettings& s) {
  termios before{};
  if (::tcgetattr(fd, &before) != 0) return LineResult::NotALine;
  termios t = before;
  speed_t speed;
  const tcflag_t size = size_flag(s.byte_size);
  if (!speed_code(s.baud, &speed) || size == 0) {
    errno = EINVAL;
    return LineResult::Refused;
  }
  make_raw(t);
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return LineResult::Refused;

  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= size;
  switch (s.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.stop_bits == StopBits::Two) t.c_cflag |= CSTOPB;
  // Received parity is not checked: bytes with a parity error pass as they are.
  t.c_iflag &= ~(INPCK | PARMRK | IGNPAR | IXON | IXOFF | IXANY);
  t.c_cc[VSTART] = 0;  // 0 disables the character
  t.c_cc[VSTOP] = 0;
  switch (s.handshake) {
    case Handshake::Hardware: t.c_cflag |= CRTSCTS; break;
    case Handshake::XonXoff:
      // Only XON resumes stopped output (no IXANY).
      t.c_iflag |= IXON | IXOFF;
      t.c_cc[VSTART] = kXon;
      t.c_cc[VSTOP] = kXoff;
      break;
    case Handshake::None: break;
  }
  // tcsetattr reports success when any one change took, and a driver may
  // keep its own framing (a pseudo-terminal always has 8 bits, no parity):
  // what did not take puts the whole line back as it was.
  const bool set = ::tcsetattr(fd, TCSANOW, &t) == 0;
  const int error = set ? EINVAL : errno;
  constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CSTOPB;
  termios now{};
  if (!set || ::tcgetattr(fd, &now) != 0 || (now.c_cflag & kFraming) != (t.c_cflag & kFraming) ||
      ::cfgetospeed(&now) != speed) {
    ::tcsetattr(fd, TCSANOW, &before);
    errno = error;
    return LineResult::Refused;
  }
  modem_line(fd, TIOCM_DTR, true);
  if (s.handshake != Handshake::Hardware) modem_line(fd, TIOCM_RTS, true);
  return LineResult::Ok;
}

int bytes_waiting(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return -1;
  return n;
}

ssize_t read_serial(int fd, void* buffer, size_t count) {
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t write_serial(int fd, const void* buffer, size_t count) {
  ssize_t n;
  do n = ::write(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int error = errno;
    ::tcflush(fd, TCOFLUSH);
    errno = error;
    return -1;
  }
  ::tcdrain(fd);
  return n;
}

int close_serial(int fd) { return ::close(fd); }

}  // namespace qe::platform
