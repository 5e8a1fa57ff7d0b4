#include "link/frames/connect_messages.h"

#include <cstring>

namespace qe::link {
namespace {

void put_native(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

void put_le(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

uint32_t with_platform_codes(uint32_t flags) {
  flags &= ~0x0FF00000u;
  return flags | kOsCode << 20 | kCpuCode << 24 | 0x1000;
}

std::vector<uint8_t> link_init_message(const InitMessage& m) {
  std::vector<uint8_t> out;
  for (uint32_t w : {0u, m.version, m.transfer, m.flags, uint32_t(m.language), uint32_t(m.host.size()),
                     uint32_t(m.user.size()), uint32_t(m.password.size()), uint32_t(m.command.size())})
    put_native(out, w);
  out.insert(out.end(), m.language_code, m.language_code + 4);
  for (const std::string* s : {&m.host, &m.user, &m.password, &m.command}) out.insert(out.end(), s->begin(), s->end());
  return out;
}

uint32_t accept_reply_flags(uint32_t kept_flags, bool no_shutdown) {
  // 0x400 stays when the station asked for it: the mask keeps it.
  uint32_t f = kept_flags | 0x3002C300;
  if (no_shutdown) f |= 0x800;
  return with_platform_codes(f);
}

std::vector<uint8_t> link_accept_reply(AnswerKind kind, uint32_t version, uint32_t port, uint32_t flags,
                                       bool login_due) {
  std::vector<uint8_t> out{'o', uint8_t(login_due ? 'l' : 'k')};
  put_le(out, version);
  if (kind == AnswerKind::kListener) put_le(out, port);
  put_le(out, flags);
  if (kind == AnswerKind::kHandedOver) put_le(out, flags);
  return out;
}

std::string login_line(const std::string& user, const std::string& password) {
  return "login:" + user + "," + password + ";";
}

bool parse_login_line(const std::string& line, std::string* user, std::string* password) {
  if (line.size() > size_t(kLoginLineMax) || line.rfind("login:", 0) != 0 || line.back() != ';') return false;
  const size_t comma = line.find(',', 6);
  if (comma == std::string::npos) return false;
  *user = line.substr(6, comma - 6);
  *password = line.substr(comma + 1, line.size() - comma - 2);
  return user->size() < size_t(kCredentialField) && password->size() < size_t(kCredentialField);
}

}  // namespace qe::link
