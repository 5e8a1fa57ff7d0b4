// A browser's first request: a file of the web directory (the start page
// filled in on the way) or the WebSocket handshake.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qe {

// A request longer than this is refused; a path longer than kMaxPathBytes too.
inline constexpr size_t kMaxRequestBytes = 10000;
inline constexpr size_t kMaxPathBytes = 1999;

// Results of httpd_handshake.
enum HandshakeResult : int {
  kHandshakeNothingRead = -1,
  kHandshakeNotServed = 0,  // neither a WebSocket key nor "GET ", or refused
  kHandshakeFileServed = 1, // a file answered (or a 404, or a refused path)
  kHandshakeWebSocket = 2,  // the upgrade was answered
};

// Reads the first request of connection `fd` with one read and answers it.
int httpd_handshake(int fd);
// Answers `request`, read already, on `fd`; with `out` the answer is appended
// there for the caller to write.
int httpd_answer_request(int fd, std::string_view request, std::string* out = nullptr);

// The decoded path of the request's GET, or none when there is none or the
// path is refused. Writes the "GET:" or "DISCARD:" protocol line.
std::optional<std::string> httpd_parse_get(std::string_view request);

// What the handshake reads of the request's headers.
struct HttpRequest {
  bool get = false;
  std::optional<std::string> websocket_key;  // "Sec-WebSocket-Key:"
  std::optional<std::string> protocol;       // "Sec-WebSocket-Protocol:"
  std::optional<std::string> origin;         // "Origin:" header
  std::optional<std::string> host;           // "Host:" header
  std::string language;                      // letters after "Language:", at most 9
};
HttpRequest parse_http_request(std::string_view request);

// Whether a WebSocket request may drive this display: without an Origin
// header, or with one whose host and port are those of the Host header.
bool origin_allowed(const HttpRequest& request);

// The text shown for a request or path in the protocol: nothing after an
// "assword" (a query may carry a password field).
std::string hide_password(std::string_view text);

}  // namespace qe
