// SHA-1 (RFC 3174), only for the WebSocket handshake's accept key.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qe {

using Sha1Digest = std::array<uint8_t, 20>;

// The digest of `data`, words in big-endian byte order; none when the
// message is too long for SHA-1's 64-bit bit counter.
std::optional<Sha1Digest> sha1(std::string_view data);

}  // namespace qe
