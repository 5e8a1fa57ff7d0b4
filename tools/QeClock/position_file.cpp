#include "tools/QeClock/position_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

long cfg_get_number(const char* text, const char* key) {
  if (!text || !key || !*key) return -1;
  const char* p = std::strstr(text, key);
  if (!p) return -1;
  for (++p; *p && *p != ':' && *p != '='; ++p) {
  }
  if (!*p) return -1;
  ++p;
  // A window left of or below the first monitor has a negative position.
  const bool negative = *p == '-';
  if (negative) ++p;
  int64_t value = 0;
  bool fits = true;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (fits) value = value * 10 + (*p - '0');
    if (value > int64_t{INT32_MAX} + (negative ? 1 : 0)) fits = false;
  }
  if (!fits) return 0;
  return static_cast<long>(negative ? -value : value);
}

namespace qe::clock {

bool read_settings_text(const std::string& path, std::string* text, size_t limit) {
  text->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[4096];
  while (text->size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool write_settings_text(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  fchmod(fd, 0600);  // an old file keeps its mode otherwise
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && done == text.size();
}

}  // namespace qe::clock
