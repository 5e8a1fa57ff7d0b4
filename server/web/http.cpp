#include "http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "library/objects/texts.h"
#include "library/resources/languages.h"
#include "library/trace/debug_channel.h"
#include "server/core/server.h"
#include "start_page.h"
#include "server/objects/language_tables.h"
#include "web_codecs.h"
#include "web_state.h"

namespace qe {
namespace {

constexpr size_t kMaxHeaderValue = 99;
constexpr size_t kMaxLanguageLetters = 9;
constexpr size_t kShownPath = 201;
constexpr int kWriteStallMs = 1000;

void proto(const std::string& line) { write_server_proto(0, line.c_str()); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A header value: blanks and tabs skipped, then at most 99 characters up to a
// blank, tab, CR or LF.
std::string header_value(std::string_view request, size_t after) {
  while (after < request.size() && is_blank(request[after])) ++after;
  size_t end = after;
  while (end < request.size() && end - after < kMaxHeaderValue && !std::strchr(" \t\r\n", request[end])) ++end;
  return std::string(request.substr(after, end - after));
}

std::optional<std::string> find_value(std::string_view request, std::string_view name) {
  size_t at = request.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  return header_value(request, at + name.size());
}

// A header line found by its name at a line start, whatever its case.
std::optional<std::string> line_header(std::string_view request, std::string_view name) {
  size_t at = 0;
  while (at < request.size()) {
    size_t end = request.find('\n', at);
    if (end == std::string_view::npos) end = request.size();
    std::string_view line = request.substr(at, end - at);
    if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 && line[name.size()] == ':')
      return header_value(request, at + name.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

struct Authority {
  std::string host;
  std::string port;
};

// "host", "host:port" or "[v6]:port"; the port defaults to `default_port`.
Authority split_authority(std::string_view a, const char* default_port) {
  Authority r;
  size_t colon = a.rfind(':');
  size_t bracket = a.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    r.host = a.substr(0, colon);
    r.port = a.substr(colon + 1);
  } else {
    r.host = a;
  }
  if (r.port.empty()) r.port = default_port;
  for (char& c : r.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

uint32_t peer_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return a.sin_addr.s_addr;  // network order: first octet in the lowest byte
}

// Writes everything; a connection that takes no data for a second is given up.
bool send_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = write(fd, p, n);
    if (w > 0) {
      p += w, n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLOUT, 0};
      if (poll(&pf, 1, kWriteStallMs) > 0) continue;
      errno = ETIMEDOUT;
    }
    return false;
  }
  return true;
}

// An answer goes to `out` when the caller writes it, else straight to `fd`.
void send_or_report(int fd, std::string* out, const std::string& data) {
  if (out) {
    *out += data;
    return;
  }
  if (!send_all(fd, data.data(), data.size())) qe_dll_printf("write() failed, %s\n", std::strerror(errno));
}

// The language code of the page: the browser's, else the server's, else "en".
std::string page_language(const std::string& browser) {
  if (!browser.empty() && browser.size() <= 3) return browser;
  if (const char* own = qe_get_lang_dir(server_state().language)) return own;
  return "en";
}

std::string http_date() {
  char text[64];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

bool ends_with_ci(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && strncasecmp(s.data() + s.size() - tail.size(), tail.data(), tail.size()) == 0;
}

const char* content_type(std::string_view file, bool start_page) {
  if (start_page) return "text/html;charset=utf-8";
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".htm", "text/html;charset=iso-8859-1"}, {".js", "application/javascript"}, {".css", "text/css"},
      {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
      {".ico", "image/x-icon"}, {".svg", "image/svg+xml"}, {".json", "application/json"},
      {".txt", "text/plain;charset=iso-8859-1"},
  };
  for (auto& [ext, type] : kTypes)
    if (ends_with_ci(file, ext)) return type;
  return "application/octet-stream";
}

// A component that starts with "." (a hidden file, "..") is never served.
bool has_dot_component(std::string_view path) {
  for (size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1))
    if (at + 1 < path.size() && path[at + 1] == '.') return true;
  return !path.empty() && path[0] == '.';
}

std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

enum class Opened { kFile, kMissing, kRefused };

// Opens `file` for serving: a regular file that, resolved, lies inside the web
// directory, is not the white list and has no hidden component there.
Opened open_served(const std::string& file, int& fd) {
  fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Opened::kMissing;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    errno = EISDIR;
    return Opened::kMissing;
  }
  std::string root = real_path(web_directory());
  std::string real = real_path("/proc/self/fd/" + std::to_string(fd));
  bool inside = !root.empty() && real.size() > root.size() + 1 && real.compare(0, root.size(), root) == 0 &&
                real[root.size()] == '/' && !has_dot_component(std::string_view(real).substr(root.size() + 1));
  if (!inside || real == real_path(white_list_file_name())) {
    close(fd);
    fd = -1;
    return Opened::kRefused;
  }
  return Opened::kFile;
}

bool read_all(int fd, std::string& out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

void set_requested(std::string program) {
  WebState& w = web_state();
  if (program.empty()) {
    w.requested_program.reset();
    return;
  }
  w.requested_program = std::move(program);
  w.requested_by = w.peer_address;
}

// "/" followed by a double quote or "?": the rest names the program.
bool take_program_from_path(std::string& path) {
  if (path.size() < 2 || path[0] != '/' || (path[1] != '"' && path[1] != '?')) return false;
  std::string_view rest = std::string_view(path).substr(1);
  if (rest.front() == '?') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  set_requested(std::string(rest));
  path = "/";
  return true;
}

int answer_websocket(int fd, std::string_view request, std::string* out) {
  std::optional<std::string> path = httpd_parse_get(request);
  HttpRequest r = parse_http_request(request);
  if (!origin_allowed(r)) {
    qe_dll_printf("WebSocket: request from origin \"%s\" refused\n", r.origin->c_str());
    return kHandshakeNotServed;
  }
  WebState& w = web_state();
  // A program a page request named belongs to the browser that asked for it.
  if (w.requested_program && w.requested_by != w.peer_address) w.requested_program.reset();
  if (!w.requested_program && path) {
    size_t q = path->find('?');
    if (q != std::string::npos) set_requested(path->substr(q + 1));
  }
  std::string key = *r.websocket_key;
  key += kWebSocketGuid;
  if (!websocket_accept_key(key)) return kHandshakeNotServed;
  base64_encode(key);
  std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  answer += "Sec-WebSocket-Accept: " + key + "\r\n";
  if (r.protocol) answer += "Sec-WebSocket-Protocol: " + *r.protocol + "\r\n";
  answer += "\r\n";
  send_or_report(fd, out, answer);
  return kHandshakeWebSocket;
}

int answer_file(int fd, std::string_view request, std::string* out) {
  std::optional<std::string> path = httpd_parse_get(request);
  qe_dll_printf("%d: %s\n\"%s\")\n", static_cast<int>(getpid()), std::string(43, '#').c_str(),
                hide_password(request).c_str());
  // A refused path gets no answer at all.
  if (!path || path->empty() || path->front() != '/' || has_dot_component(*path)) return kHandshakeFileServed;
  std::string language = page_language(parse_http_request(request).language);
  take_program_from_path(*path);

  bool start_page = *path == "/";
  std::string file = web_directory() + (start_page ? "/index.htm" : *path);
  if (!start_page && file.ends_with("html")) file.pop_back();
  int in = -1;
  Opened opened = open_served(file, in);
  if (opened == Opened::kRefused) return kHandshakeFileServed;
  if (opened == Opened::kMissing && !web_state().requested_program) {
    set_requested(path->substr(1));
    start_page = true;
    file = web_directory() + "/index.htm";
    opened = open_served(file, in);
  }

  std::string body;
  bool found = opened == Opened::kFile && read_all(in, body);
  int error = errno;
  if (in >= 0) close(in);
  std::string head;
  if (found) {
    if (start_page) httpd_send_page(body, language.c_str());
    head = "HTTP/1.1 200 OK\r\n";
  } else {
    qe_dll_printf("Sarvint9: can't open %s, %s\n", file.c_str(), std::strerror(error));
    head = "HTTP/1.1 404 Not Found\r\n";
    body.clear();
  }
  std::string date = http_date();
  head += "Server: Sarvint9\r\n";
  head += "Date:" + date + "\r\n";
  head += std::string("Content-Type:") + (found ? content_type(file, start_page) : "text/html;charset=iso-8859-1") + "\r\n";
  head += "Content-Length:" + std::to_string(static_cast<long>(body.size())) + "\r\n";
  head += "Last-Modified:" + date + "\r\n";
  head += "Connection: close\r\n\r\n";
  send_or_report(fd, out, head);
  if (!body.empty()) send_or_report(fd, out, body);
  return kHandshakeFileServed;
}

// The path as the DISCARD line shows it.
std::string shown_path(std::string_view path) {
  std::string s = hide_password(path);
  for (char& c : s)
    if (c == '%') c = '#';
  size_t cut = std::min(s.find_first_of("\r\n"), kShownPath);
  if (cut < s.size()) s = s.substr(0, cut) + "...";
  return s;
}

bool refused_path(std::string_view p) {
  if (p.size() > kMaxPathBytes) return true;
  for (std::string_view word : {"..", "%", ".ini", "password"})
    if (p.find(word) != std::string_view::npos) return true;
  for (char c : p)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

}  // namespace

std::string hide_password(std::string_view text) {
  size_t at = text.find("assword");
  return std::string(at == std::string_view::npos ? text : text.substr(0, at + 7));
}

HttpRequest parse_http_request(std::string_view request) {
  HttpRequest r;
  r.get = request.find("GET ") != std::string_view::npos;
  r.websocket_key = find_value(request, "Sec-WebSocket-Key:");
  r.protocol = find_value(request, "Sec-WebSocket-Protocol:");
  r.origin = line_header(request, "Origin");
  r.host = line_header(request, "Host");
  size_t at = request.find("Language:");
  if (at != std::string_view::npos) {
    at += 9;
    while (at < request.size() && is_blank(request[at])) ++at;
    while (at < request.size() && r.language.size() < kMaxLanguageLetters &&
           std::isalpha(static_cast<unsigned char>(request[at])) && static_cast<unsigned char>(request[at]) < 0x80)
      r.language += request[at++];
  }
  return r;
}

bool origin_allowed(const HttpRequest& r) {
  if (!r.origin) return true;
  std::string_view o = *r.origin;
  size_t scheme_end = o.find("://");
  if (scheme_end == std::string_view::npos || !r.host) return false;
  std::string_view scheme = o.substr(0, scheme_end);
  const char* default_port = scheme.size() == 5 && strncasecmp(scheme.data(), "https", 5) == 0 ? "443" : "80";
  std::string_view authority = o.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find('/'));
  Authority a = split_authority(authority, default_port);
  Authority h = split_authority(*r.host, default_port);
  return !a.host.empty() && a.host == h.host && a.port == h.port;
}

std::optional<std::string> httpd_parse_get(std::string_view request) {
  size_t at = request.find("GET ");
  if (at == std::string_view::npos) return std::nullopt;
  at += 4;
  while (at < request.size() && is_blank(request[at])) ++at;
  std::string_view rest = request.substr(at);
  size_t end = std::min(rest.find_first_of("\t\r"), rest.find(" HTTP/"));
  std::string_view raw = rest.substr(0, end);

  std::string path;
  path.reserve(std::min(raw.size(), kMaxPathBytes + 1));
  for (size_t i = 0; i < raw.size() && path.size() <= kMaxPathBytes; ++i) {
    // "%" and two decimal digits: the byte those digits give read as hexadecimal.
    if (raw[i] == '%' && i + 2 < raw.size() && std::isdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(raw[i + 2]))) {
      path += static_cast<char>((raw[i + 1] - '0') * 16 + (raw[i + 2] - '0'));
      i += 2;
    } else {
      path += raw[i];
    }
  }
  if (refused_path(path) || raw.size() > kMaxPathBytes) {
    char ctrl[16] = "";
    qe_make_text_ctrlA(ctrl, -1, -1, 9, -1);
    proto(std::string(ctrl) + "DISCARD: GET \"" + shown_path(path) + "\"");
    return std::nullopt;
  }
  proto("GET: " + hide_password(path));
  return path;
}

int httpd_answer_request(int fd, std::string_view request, std::string* out) {
  request = request.substr(0, request.find('\0'));
  if (request.find("Sec-WebSocket-Key:") != std::string_view::npos) return answer_websocket(fd, request, out);
  if (request.find("GET ") != std::string_view::npos) return answer_file(fd, request, out);
  return kHandshakeNotServed;
}

int httpd_handshake(int fd) {
  std::string buf(kMaxRequestBytes + 1, '\0');
  ssize_t n;
  do {
    n = read(fd, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return kHandshakeNothingRead;
  if (static_cast<size_t>(n) > kMaxRequestBytes) return kHandshakeNotServed;
  buf.resize(static_cast<size_t>(n));
  web_state().peer_address = peer_of(fd);
  return httpd_answer_request(fd, buf);
}

}  // namespace qe
