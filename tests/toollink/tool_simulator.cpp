// A simulated tightening tool for the tool link's tests. It serves one tool
// over a TCP listener on 127.0.0.1 (printing "PORT <n>") or over the master
// side of a pseudo-terminal (printing "PTY <slave>"), optionally inside XBee
// API packets, and answers requests from a scenario given as arguments.
// Frames are parsed and built here with code of its own, so that it and the
// product's frame layer check each other. Every frame it receives goes to the
// log file as one hex line ("BAD <hex>" when its check fails).
//
//   tool_simulator --tcp|--pty [--xbee [--rx64] [--aes]] [--log FILE] [directive...]
//   tool_simulator --tcp --listen ADDRESS:PORT ...   (a given loopback address and port)
//   tool_simulator --tcp|--pty --module rf868|xbee [--log FILE] [directive...]
//
// With --module it plays a radio module in command mode instead: each
// command ("+++" bare, else up to LF for the RF868 and CR for the XBee) is
// logged as "CMD <text>" (CR as \r, LF as \n) and answered "OK\r\n" (RF868)
// or "OK\r" (XBee) unless a directive says otherwise:
//   answer=PREFIX:TEXT    answer commands beginning with PREFIX with TEXT (\r, \n allowed)
//   mute=1                answer nothing
//
// Directives (one-shot ones apply to the next request that is answered):
//   silent=N              ignore the next N requests
//   error=CMD:CODE        answer CMD with command 255 and an error record
//   reply=CMD:HEX         answer CMD with command 254 and these bytes
//   reply-len=CMD:N       answer CMD with command 254 and N pattern bytes
//   connect-len=TYPE:N    answer CONNECT of info type TYPE with N bytes
//   serial=TEXT, toolconfig=N, subtype=N, subtype-cmd=CMD
//   reply-session=N       answer with this session instead of the request's
//   wrong-session=N       before each of the next N replies send one with session + 1
//   unsolicited=CMD       before the next reply send a request CMD (one-shot, repeatable)
//   garbage=HEX, badcrc=1, overlong=1, cut-header=N, lose-block=K   (one-shot)
//   delay=MS              wait before every answer
//   delay-cmd=CMD:MS      wait before every answer to CMD
//   protocol=N            the protocol layer in the connect reply (7)
//   upload-fast=1         accept blocks without acknowledgement when offered
//   ack-index=1           acknowledge blocks with their index, not its complement
//   exit-after=N          end the process (and the line) on the N-th request
//   stream=N              from the N-th request on send bytes other than '[' and ']'
//                         without pause, and answer nothing
// Upload: ENABLE_SOFT_UPD (165) with a header answers two little-endian bytes,
// bit 15 set when acknowledgement-free blocks are offered and accepted; then
// TX_SOFT_UPD (166) blocks are not answered. Otherwise each block is
// acknowledged with the complement of its index, big-endian.
// Frames it sends are logged too, as "OUT <hex>", and "OVERLAP" when more
// bytes were waiting while a request was answered.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Scenario {
  int silent = 0;
  std::map<int, int> errors;
  std::map<int, Bytes> replies;
  std::map<int, int> connect_len = {{0, 16}, {1, 28}, {2, 52}, {3, 84}, {4, 100}, {5, 104}, {6, 128}, {7, 132}};
  std::string serial = "12345678";
  int toolconfig = 0x03;
  uint32_t subtype = 3;
  int subtype_cmd = 254;
  int reply_session = -1;
  int wrong_session = 0;
  std::deque<int> unsolicited;
  Bytes garbage;
  bool badcrc = false, overlong = false;
  int cut_header = 0, lose_block = 0;
  int delay_ms = 0;
  std::map<int, int> cmd_delay_ms;
  int protocol = 7;
  int wlan_type = 5, wlan_type_ex = 3;
  uint32_t version = 0x0003020A;
  bool upload_fast = false, ack_index = false;
  bool ack_free = false;  // the upload in progress sends no block answers
  int exit_after = 0;
  int stream = 0;  // requests left before the noise starts; 0: none
  bool noisy = false;
};

Scenario g_s;

// The radio module of --module.
struct Module {
  std::string kind;  // "" (a tool), "rf868" or "xbee"
  std::vector<std::pair<std::string, std::string>> answers;
  bool mute = false;
  std::string pending;
};
Module g_module;

std::string unescape(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'r' || t[i + 1] == 'n')) {
      out += t[++i] == 'r' ? '\r' : '\n';
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string escape(const std::string& t) {
  std::string out;
  for (char c : t) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}
bool g_xbee = false, g_rx64 = false, g_aes = false;
FILE* g_log = nullptr;
int g_fd = -1;  // the line to the PC
Bytes g_stream;  // bytes received and not yet parsed

Bytes from_hex(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

std::string to_hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    s += buf;
  }
  return s;
}

uint16_t crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0x0101;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void write_all(const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(g_fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Frames go out as they are, or in radio packets of numbered blocks; each is
// logged as "OUT <hex>".
void send_raw(const Bytes& frame) {
  if (g_log) {
    std::fprintf(g_log, "OUT %s\n", to_hex(frame.data(), frame.size()).c_str());
    std::fflush(g_log);
  }
  if (!g_xbee) {
    write_all(frame.data(), frame.size());
    return;
  }
  const size_t block = g_aes ? 94 : 99;
  const size_t blocks = (frame.size() + block - 1) / block;
  for (size_t i = 0; i < blocks; ++i) {
    const uint8_t id = static_cast<uint8_t>(blocks * 16 + i + 1);
    const size_t n = std::min(block, frame.size() - i * block);
    if (g_s.lose_block == static_cast<int>(i + 1)) continue;
    Bytes api = {static_cast<uint8_t>(g_rx64 ? 0x80 : 0x81)};
    api.insert(api.end(), g_rx64 ? 8 : 2, 0x00);
    api.push_back(0x28);  // signal strength
    api.push_back(0x00);  // options
    api.push_back(id);
    api.insert(api.end(), frame.begin() + static_cast<long>(i * block), frame.begin() + static_cast<long>(i * block + n));
    Bytes pkt = {0x7E, static_cast<uint8_t>(api.size() >> 8), static_cast<uint8_t>(api.size())};
    uint32_t sum = 0;
    for (uint8_t b : api) sum += b;
    pkt.insert(pkt.end(), api.begin(), api.end());
    pkt.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
    write_all(pkt.data(), pkt.size());
  }
  g_s.lose_block = 0;
}

Bytes frame(uint8_t preamble, uint8_t src, uint8_t dst, uint8_t cmd, uint16_t session, uint16_t msgid, const Bytes& data) {
  Bytes f(12 + data.size());
  f[0] = preamble;
  f[1] = src;
  f[2] = dst;
  f[3] = cmd;
  put16(f, 4, static_cast<uint32_t>(data.size()));
  f[6] = static_cast<uint8_t>(session);  // the sender's own order: little-endian
  f[7] = static_cast<uint8_t>(session >> 8);
  f[8] = static_cast<uint8_t>(msgid);
  f[9] = static_cast<uint8_t>(msgid >> 8);
  std::copy(data.begin(), data.end(), f.begin() + 12);
  put16(f, 10, crc16(f.data(), f.size()));
  return f;
}

Bytes connect_reply(uint8_t info_type) {
  Bytes r(132, 0);
  put32(r, 0, 0x11223344);  // masterID: no table converts it
  std::memcpy(r.data() + 4, g_s.serial.c_str(), std::min<size_t>(g_s.serial.size(), 9));  // 9: no terminator
  r[13] = static_cast<uint8_t>(g_s.wlan_type);
  r[14] = static_cast<uint8_t>(g_s.wlan_type_ex << 2 | 1);
  r[15] = static_cast<uint8_t>(g_s.toolconfig);
  put32(r, 16, g_s.version);  // build 0x020A... as the tool writes it: big-endian
  std::memcpy(r.data() + 20, "beta", 4);
  r[27] = static_cast<uint8_t>(g_s.protocol);
  std::memcpy(r.data() + 28, "Dec 12 2026 21:57:43", 20);
  std::memcpy(r.data() + 52, "SEQ-0042", 8);
  put32(r, 84, 0x00002000);
  put32(r, 92, 0x0000000F);
  put32(r, 100, 4711);
  std::memcpy(r.data() + 104, "C", 1);
  put32(r, 112, 0xA1A2A3A4);
  put16(r, 128, 0x0102);
  put16(r, 130, 0x0304);
  const auto it = g_s.connect_len.find(info_type);
  r.resize(it == g_s.connect_len.end() ? 132 : static_cast<size_t>(it->second));
  return r;
}

void answer(const uint8_t* req, size_t n) {
  const uint8_t cmd = req[3];
  const uint16_t session = static_cast<uint16_t>(req[6] | req[7] << 8);
  const uint16_t msgid = static_cast<uint16_t>(req[8] | req[9] << 8);
  const uint8_t* data = req + 12;
  const size_t len = n - 12;
  uint8_t reply_cmd = 254;
  Bytes payload;
  if (g_s.errors.count(cmd)) {
    reply_cmd = 255;
    payload.assign(12, 0);
    put16(payload, 0, 12);
    put16(payload, 2, static_cast<uint32_t>(g_s.errors[cmd]));
    put32(payload, 4, 0x01020304);
    put32(payload, 8, 0x0A0B0C0D);
  } else if (g_s.replies.count(cmd)) {
    payload = g_s.replies[cmd];
  } else if (cmd == 160 && len >= 3) {
    payload = connect_reply(data[2]);
  } else if (cmd == 165) {
    const bool offered = len >= 108 && (data[107] & 0x80);
    g_s.ack_free = offered && g_s.upload_fast;
    if (len >= 108) payload = {0x00, static_cast<uint8_t>(g_s.ack_free ? 0x80 : 0x00)};
  } else if (cmd == 171) {
    payload = {1};  // settings accepted
  } else if (cmd == 166 && len >= 2) {
    if (g_s.ack_free) return;
    const uint16_t index = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const uint16_t ofs = g_s.ack_index ? index : static_cast<uint16_t>(~index);
    payload = {static_cast<uint8_t>(ofs >> 8), static_cast<uint8_t>(ofs)};
  } else if (cmd == 219 && len >= 2 && data[0] == 104 && data[1] == 1) {
    reply_cmd = static_cast<uint8_t>(g_s.subtype_cmd);
    if (reply_cmd == 254) {
      payload.assign(4, 0);
      put32(payload, 0, g_s.subtype);
    }
  }
  if (g_s.delay_ms > 0) ::usleep(static_cast<useconds_t>(g_s.delay_ms) * 1000);
  if (g_s.cmd_delay_ms.count(cmd)) ::usleep(static_cast<useconds_t>(g_s.cmd_delay_ms[cmd]) * 1000);
  // Another request already on its way while this one is answered: two
  // exchanges share the line at once.
  pollfd pending{g_fd, POLLIN, 0};
  if (g_log && (!g_stream.empty() || ::poll(&pending, 1, 0) > 0)) {
    std::fprintf(g_log, "OVERLAP\n");
    std::fflush(g_log);
  }
  const uint16_t reply_session = g_s.reply_session >= 0 ? static_cast<uint16_t>(g_s.reply_session) : session;
  const Bytes reply = frame(']', req[2], req[1], reply_cmd, reply_session, msgid, payload);

  while (!g_s.unsolicited.empty()) {
    send_raw(frame('[', req[2], req[1], static_cast<uint8_t>(g_s.unsolicited.front()), 0, 0x7777, {}));
    g_s.unsolicited.pop_front();
  }
  if (!g_s.garbage.empty()) {
    write_all(g_s.garbage.data(), g_s.garbage.size());
    g_s.garbage.clear();
  }
  if (g_s.badcrc) {
    Bytes bad = reply;
    bad[10] ^= 0x55;
    send_raw(bad);
    g_s.badcrc = false;
  }
  if (g_s.overlong) {
    Bytes big = frame(']', req[2], req[1], 254, reply_session, msgid, Bytes(1025, 0));
    send_raw(big);
    g_s.overlong = false;
  }
  if (g_s.wrong_session > 0) {
    send_raw(frame(']', req[2], req[1], reply_cmd, static_cast<uint16_t>(session + 1), msgid, payload));
    --g_s.wrong_session;
  }
  if (g_s.cut_header > 0) {
    write_all(reply.data(), std::min<size_t>(static_cast<size_t>(g_s.cut_header), reply.size()));
    g_s.cut_header = 0;
    return;
  }
  send_raw(reply);
}

void on_frame(const uint8_t* f, size_t n) {
  if (g_log) {
    std::fprintf(g_log, "%s\n", to_hex(f, n).c_str());
    std::fflush(g_log);
  }
  if (f[0] != '[') return;
  if (g_s.exit_after > 0 && --g_s.exit_after == 0) std::exit(0);
  if (g_s.stream > 0 && --g_s.stream == 0) g_s.noisy = true;
  if (g_s.noisy) return;
  if (g_s.silent > 0) {
    --g_s.silent;
    return;
  }
  answer(f, n);
}

// The frame parser: a preamble, a header, the payload, the check.
void parse_frames() {
  for (;;) {
    size_t start = 0;
    while (start < g_stream.size() && g_stream[start] != '[' && g_stream[start] != ']') ++start;
    g_stream.erase(g_stream.begin(), g_stream.begin() + static_cast<long>(start));
    if (g_stream.size() < 12) return;
    const size_t len = static_cast<size_t>(g_stream[4] << 8 | g_stream[5]);
    if (g_stream.size() < 12 + len) return;
    Bytes f(g_stream.begin(), g_stream.begin() + static_cast<long>(12 + len));
    const uint16_t crc = static_cast<uint16_t>(f[10] << 8 | f[11]);
    f[10] = f[11] = 0;
    if (crc16(f.data(), f.size()) == crc) {
      f[10] = static_cast<uint8_t>(crc >> 8);
      f[11] = static_cast<uint8_t>(crc);
      g_stream.erase(g_stream.begin(), g_stream.begin() + static_cast<long>(12 + len));
      on_frame(f.data(), f.size());
    } else {
      if (g_log) {
        std::fprintf(g_log, "BAD %s\n", to_hex(g_stream.data(), std::min<size_t>(g_stream.size(), 12 + len)).c_str());
        std::fflush(g_log);
      }
      g_stream.erase(g_stream.begin());
    }
  }
}

// Radio packets from the PC: transmit requests whose blocks make a frame.
Bytes g_packets, g_joined;
void parse_packets() {
  for (;;) {
    size_t start = 0;
    while (start < g_packets.size() && g_packets[start] != 0x7E) ++start;
    g_packets.erase(g_packets.begin(), g_packets.begin() + static_cast<long>(start));
    if (g_packets.size() < 3) return;
    const size_t len = static_cast<size_t>(g_packets[1] << 8 | g_packets[2]);
    if (g_packets.size() < 4 + len) return;
    const Bytes api(g_packets.begin() + 3, g_packets.begin() + 3 + static_cast<long>(len));
    uint32_t sum = g_packets[3 + len];
    for (uint8_t b : api) sum += b;
    g_packets.erase(g_packets.begin(), g_packets.begin() + static_cast<long>(4 + len));
    if ((sum & 0xFF) != 0xFF || api.size() < 6 || api[0] != 0x01) continue;
    const uint8_t id = api[5];
    if ((id & 0x0F) == 1) g_joined.clear();
    g_joined.insert(g_joined.end(), api.begin() + 6, api.end());
    if ((id & 0x0F) == (id >> 4)) {
      g_stream.insert(g_stream.end(), g_joined.begin(), g_joined.end());
      g_joined.clear();
      parse_frames();
    }
  }
}

void module_command(const std::string& cmd) {
  if (g_log) {
    std::fprintf(g_log, "CMD %s\n", escape(cmd).c_str());
    std::fflush(g_log);
  }
  if (g_module.mute) return;
  std::string reply = g_module.kind == "rf868" ? "OK\r\n" : "OK\r";
  for (auto& [prefix, text] : g_module.answers)
    if (cmd.rfind(prefix, 0) == 0) {
      reply = text;
      break;
    }
  write_all(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
}

void module_bytes(const uint8_t* p, size_t n) {
  g_module.pending.append(reinterpret_cast<const char*>(p), n);
  const char end = g_module.kind == "rf868" ? '\n' : '\r';
  for (;;) {
    if (g_module.pending == "+++") {
      g_module.pending.clear();
      module_command("+++");
      continue;
    }
    const size_t at = g_module.pending.find(end);
    if (at == std::string::npos) return;
    const std::string cmd = g_module.pending.substr(0, at + 1);
    g_module.pending.erase(0, at + 1);
    module_command(cmd);
  }
}

void on_bytes(const uint8_t* p, size_t n) {
  if (!g_module.kind.empty()) {
    module_bytes(p, n);
  } else if (g_xbee) {
    g_packets.insert(g_packets.end(), p, p + n);
    parse_packets();
  } else {
    g_stream.insert(g_stream.end(), p, p + n);
    parse_frames();
  }
}

void directive(const std::string& d) {
  const size_t eq = d.find('=');
  const std::string key = d.substr(0, eq), value = eq == std::string::npos ? "" : d.substr(eq + 1);
  const size_t colon = value.find(':');
  const int a = std::atoi(value.c_str());
  const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
  if (key == "silent") g_s.silent = a;
  else if (key == "error") g_s.errors[a] = std::atoi(rest.c_str());
  else if (key == "reply") g_s.replies[a] = from_hex(rest);
  else if (key == "reply-len") {
    Bytes b(static_cast<size_t>(std::atoi(rest.c_str())));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 3 + 1);
    g_s.replies[a] = b;
  } else if (key == "connect-len") g_s.connect_len[a] = std::atoi(rest.c_str());
  else if (key == "serial") g_s.serial = value;
  else if (key == "toolconfig") g_s.toolconfig = a;
  else if (key == "subtype") g_s.subtype = static_cast<uint32_t>(a);
  else if (key == "subtype-cmd") g_s.subtype_cmd = a;
  else if (key == "reply-session") g_s.reply_session = a;
  else if (key == "wrong-session") g_s.wrong_session = a;
  else if (key == "unsolicited") g_s.unsolicited.push_back(a);
  else if (key == "garbage") g_s.garbage = from_hex(value);
  else if (key == "badcrc") g_s.badcrc = true;
  else if (key == "overlong") g_s.overlong = true;
  else if (key == "cut-header") g_s.cut_header = a;
  else if (key == "lose-block") g_s.lose_block = a;
  else if (key == "delay") g_s.delay_ms = a;
  else if (key == "delay-cmd") g_s.cmd_delay_ms[a] = std::atoi(rest.c_str());
  else if (key == "protocol") g_s.protocol = a;
  else if (key == "answer") g_module.answers.emplace_back(unescape(value.substr(0, colon)), unescape(rest));
  else if (key == "mute") g_module.mute = a != 0;
  else if (key == "wlantype") g_s.wlan_type = a;
  else if (key == "wlantypeex") g_s.wlan_type_ex = a;
  else if (key == "version") g_s.version = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
  else if (key == "upload-fast") g_s.upload_fast = a != 0;
  else if (key == "ack-index") g_s.ack_index = a != 0;
  else if (key == "exit-after") g_s.exit_after = a;
  else if (key == "stream") g_s.stream = a;
  else std::fprintf(stderr, "tool_simulator: unknown directive %s\n", d.c_str());
}

// One piece of the noise of stream=N: every byte value but the two preambles.
void send_noise() {
  static const Bytes noise = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i)
      if (i != '[' && i != ']') b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  if (::write(g_fd, noise.data(), noise.size()) < 0) ::usleep(1000);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  bool tcp = false;
  std::string listen_at;  // "a.b.c.d:port" of --listen, else an own port on 127.0.0.1
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tcp") tcp = true;
    else if (a == "--pty") tcp = false;
    else if (a == "--xbee") g_xbee = true;
    else if (a == "--rx64") g_rx64 = true;
    else if (a == "--aes") g_aes = true;
    else if (a == "--module" && i + 1 < argc) g_module.kind = argv[++i];
    else if (a == "--log" && i + 1 < argc) g_log = std::fopen(argv[++i], "a");
    else if (a == "--listen" && i + 1 < argc) listen_at = argv[++i];
    else directive(a);
  }
  int listener = -1, slave = -1;
  if (tcp) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (const size_t colon = listen_at.rfind(':'); colon != std::string::npos) {
      const int one = 1;
      ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      if (::inet_pton(AF_INET, listen_at.substr(0, colon).c_str(), &addr.sin_addr) != 1) return 1;
      addr.sin_port = htons(static_cast<uint16_t>(std::stoi(listen_at.substr(colon + 1))));
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 4) != 0) return 1;
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("PORT %d\n", ntohs(addr.sin_port));
  } else {
    char name[256];
    if (::openpty(&g_fd, &slave, name, nullptr, nullptr) != 0) return 1;
    termios t{};
    ::tcgetattr(g_fd, &t);
    cfmakeraw(&t);
    ::tcsetattr(g_fd, TCSANOW, &t);
    std::printf("PTY %s\n", name);
  }
  std::fflush(stdout);
  uint8_t buf[65536];
  for (;;) {
    const bool noisy = g_s.noisy && g_fd >= 0;
    pollfd p{g_fd >= 0 ? g_fd : listener, static_cast<short>(POLLIN | (noisy ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, -1) < 0) continue;
    if (g_fd < 0) {
      g_fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      continue;
    }
    if (noisy && (p.revents & POLLOUT)) send_noise();
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::read(g_fd, buf, sizeof buf);
    if (n > 0) {
      on_bytes(buf, static_cast<size_t>(n));
    } else if (tcp) {
      ::close(g_fd);  // the PC went away: wait for the next connection
      g_fd = -1;
      g_stream.clear();
    } else {
      ::usleep(10000);  // nobody has the slave open right now
    }
  }
}
