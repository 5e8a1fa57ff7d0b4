// The raw messages that open a display link, before any frame: the station's
// connection request (`link_init_message`), QeLinkC's answer
// (`link_accept_reply`) and the station's login line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qe::link {

inline constexpr uint32_t kStationVersion = 7406;
inline constexpr uint32_t kOldAnswerVersion = 5000;
inline constexpr long kRequestHeaderSize = 40;
inline constexpr long kRequestWords = 9;  // the header before the language code
inline constexpr int kMaxNameField = 255;
inline constexpr int kCredentialField = 100;  // 99 meaningful characters
inline constexpr int kCommandBuffer = 999;

// Request flag bits both ends read.
inline constexpr uint32_t kReqCompress = 0x1;
inline constexpr uint32_t kReqRemoteStart = 0x20;
inline constexpr uint32_t kReqNoShutdown = 0x800;
inline constexpr uint32_t kReqLanguageById = 0x40000;
inline constexpr uint32_t kReqNewNumbering = 0x10000000;
inline constexpr uint32_t kReqHandOver = 0x20000000;
inline constexpr uint32_t kReqKeptMask = 0x6FF18CA5;

// Reply flag bits the station reads.
inline constexpr uint32_t kReplyHandedOver = 0x20000000;
inline constexpr uint32_t kReplyLseek = 0x20000;

// Operating-system code in bits 20..23 (0: not Windows) and processor code 2.
inline constexpr uint32_t kOsCode = 0;
inline constexpr uint32_t kCpuCode = 2;
uint32_t with_platform_codes(uint32_t flags);

struct InitMessage {
  uint32_t version = kStationVersion;
  uint32_t transfer = 0;
  uint32_t flags = 0;
  int32_t language = -1;
  char language_code[4] = {};
  std::string host, user, password, command;
};

// The 40-byte header in this host's order, then the texts without terminators.
std::vector<uint8_t> link_init_message(const InitMessage& m);

// Answer kinds: the listener's names the session port; a handed-over session
// repeats its flags word.
enum class AnswerKind { kListener, kPortSession, kHandedOver };

// The answer flags for the kept request flags.
uint32_t accept_reply_flags(uint32_t kept_flags, bool no_shutdown);
// "ok" (or "ol" when a login is due), the version, the port (listener only)
// and the flags, little-endian.
std::vector<uint8_t> link_accept_reply(AnswerKind kind, uint32_t version, uint32_t port, uint32_t flags,
                                       bool login_due);

inline constexpr long kLoginLineMax = 6 + 99 + 1 + 99 + 1;
// "login:" user "," password ";"
std::string login_line(const std::string& user, const std::string& password);
// Splits a login line; false when it is not one or a field is too long.
bool parse_login_line(const std::string& line, std::string* user, std::string* password);

inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint32_t load_le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace qe::link
