#include "link/objectserver/linkc_login.h"

#include <crypt.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "library/files/dirs.h"
#include "link/frames/connect_messages.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"

namespace qe::link {
namespace {

constexpr int kRefusals = 3;
constexpr int kLoginWaitMs = 300000;  // a person types into the station's dialog
constexpr long kAccessFileMax = 65536;

// The file's text, or empty when it is missing or not the owner's alone.
std::string read_access_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    link_log("no station accounts in %s: every station is refused\n", path.c_str());
    return {};
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077)) {
    link_log("%s is not its owner's alone: every station is refused\n", path.c_str());
  } else {
    text.resize(size_t(std::min<long>(st.st_size, kAccessFileMax)));
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? size_t(n) : 0);
  }
  ::close(fd);
  return text;
}

bool hash_matches(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(password.c_str(), hash.c_str(), data.get());
  return out && out[0] != '*' && hash == out;
}

// One line, up to and including ';', within the login line's limit; empty
// for "KILL", an over-long line or a closed link.
std::string read_line(int socket) {
  std::string line;
  while (long(line.size()) < kLoginLineMax) {
    char c;
    if (socket == -1) {
      if (linkc_link_read(-1, &c, 1) != 1) return {};
    } else {
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, kLoginWaitMs) <= 0 || ::recv(socket, &c, 1, 0) != 1) return {};
    }
    line += c;
    if (line == "KILL") return {};
    if (c == ';') return line;
  }
  return {};
}

}  // namespace

std::string linkc_access_file() {
  char dir[QE_USER_PATH_BUFFER] = {};
  qe_get_sarvint9_user_pathA(dir);
  return std::string(dir) + "/QeLinkC.access";
}

bool linkc_account_ok(const std::string& user, const std::string& password) {
  if (user.empty() || user.find_first_of(":\n") != std::string::npos) return false;
  const std::string text = read_access_file(linkc_access_file());
  const std::string key = "account:" + user + ":";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind(key, 0) == 0 && hash_matches(password, line.substr(key.size()))) return true;
  }
  return false;
}

bool linkc_remote_peer_ok(const std::string& address) {
  if (address.empty()) return false;
  const std::string text = read_access_file(linkc_access_file());
  const std::string line = "remote:" + address;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    const size_t end = at + line.size();
    if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\n')) return true;
  }
  return false;
}

bool linkc_answer_station(int socket, const ConnectRequest& request, uint32_t session_port) {
  if (linkc_settings().role == LinkcRole::kListener) return linkc_send_accept(socket, session_port, false) > 0;
  const bool due = !linkc_account_ok(request.user, request.password);
  if (linkc_send_accept(socket, session_port, due) <= 0) return false;
  return !due || linkc_login(socket);
}

bool linkc_login(int socket) {
  for (int refused = 0; refused < kRefusals;) {
    const std::string line = read_line(socket);
    std::string user, password;
    if (line.empty() || !parse_login_line(line, &user, &password)) return false;
    const bool ok = linkc_account_ok(user, password);
    if (linkc_send_raw(socket, ok ? "ok" : "ol", 2) != 2) return false;
    if (ok) return true;
    link_log("login of \"%s\" refused\n", user.c_str());
    ++refused;
  }
  return false;
}

}  // namespace qe::link
