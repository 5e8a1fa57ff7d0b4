// The small codecs of the browser handshake and the start page: the
// WebSocket accept key, base64 and UTF-16 to UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qe {

// The GUID a WebSocket key is followed by before hashing.
inline constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Replaces `text` by its 20-byte SHA-1 digest; false (with the console
// message) when it cannot be computed.
[[nodiscard]] bool websocket_accept_key(std::string& text);
// Replaces `text` by its base64 form (standard alphabet, "=" padding).
void base64_encode(std::string& text);

// Writes `count` UTF-16 units as UTF-8 to `out` and returns the bytes written.
// A surrogate pair becomes one 4-byte sequence, a lone surrogate U+FFFD; `out`
// needs at most 3 bytes per unit.
size_t utf8_put_char(char* out, const char16_t* units, size_t count);
// The UTF-8 form of a zero-terminated UTF-16 text (empty for null).
std::string utf8_from_wide(const char16_t* text);

}  // namespace qe
