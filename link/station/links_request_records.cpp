#include "link/station/links_request_records.h"

#include <algorithm>
#include <cstring>

#include "link/frames/connect_messages.h"

namespace qe::link {
namespace {

constexpr uint32_t kReplyLastError = 0x100;

struct Mapping {
  int32_t from, to;
};
constexpr Mapping kMapping[] = {
    {170, 165}, {185, 188}, {197, 198}, {201, 202}, {203, 255}, {204, 253}, {205, 254},
    {214, 215}, {222, 247}, {230, 240}, {231, 241}, {232, 242}, {233, 243}, {234, 244},
    {235, 245}, {236, 246}, {237, 248}, {238, 249}, {239, 250}, {251, 252},
};

class Fields {
 public:
  explicit Fields(const RequestSource& s) : s_(s) {}

  int32_t word(size_t at) const {
    int32_t v = 0;
    if (at + 4 <= s_.args_size) std::memcpy(&v, s_.args + at, 4);
    return v;
  }
  void w(size_t at) { put32(word(at)); }
  void put32(int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out_.insert(out_.end(), p, p + 4);
  }
  // A UTF-16 text with its terminator; one without a terminator inside the
  // area is cut at the area's end.
  void t(size_t at) {
    const size_t n = units16(at);
    if (n) out_.insert(out_.end(), s_.args + at, s_.args + at + 2 * n);
    out_.push_back(0);
    out_.push_back(0);
  }
  void t8(size_t at) {
    size_t n = 0;
    while (at + n < s_.args_size && s_.args[at + n] != 0) ++n;
    if (n) out_.insert(out_.end(), s_.args + at, s_.args + at + n);
    out_.push_back(0);
  }
  size_t units16(size_t at) const {
    size_t n = 0;
    while (at + 2 * n + 2 <= s_.args_size && (s_.args[at + 2 * n] | s_.args[at + 2 * n + 1]) != 0) ++n;
    return n;
  }
  void bulk(int32_t count) {
    if (count <= 0 || !s_.bulk) return;
    const size_t n = std::min(size_t(count), s_.bulk_size);
    out_.insert(out_.end(), s_.bulk, s_.bulk + n);
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  const RequestSource& s_;
  std::vector<uint8_t> out_;
};

}  // namespace

int32_t links_request_number(int32_t c, bool current) {
  if (c == 207) return current ? 206 : 207;
  if (c == 229) return current ? 212 : 229;
  for (const Mapping& m : kMapping)
    if (m.from == c) return m.to;
  return c;
}

RequestClass links_request_class(int32_t c) {
  switch (c) {
    case 165: case 188: case 202: case 206: case 207: case 212: case 228: case 229:
      return RequestClass::kReply;
    case 198: case 215:
      return RequestClass::kReplyIfSupported;
    case kRconnect:
      return RequestClass::kConnect;
    default:
      break;
  }
  if ((c >= 240 && c <= 250) || (c >= 252 && c <= 255)) return RequestClass::kReply;
  return RequestClass::kSendOnly;
}

bool links_request_supported(int32_t c, uint32_t flags) {
  if (c == 215) return flags & kReplyLseek;
  if (c == 198) return flags & kReplyLastError;
  return true;
}

std::vector<uint8_t> links_request_fields(int32_t c, const RequestSource& s) {
  Fields f(s);
  switch (c) {
    case 165: f.t(44); break;
    case 188:
      for (size_t at = 12; at <= 44; at += 4) f.w(at);
      f.t(48);
      f.bulk(f.word(12));
      break;
    case 242: f.w(4); f.w(12); f.bulk(f.word(12)); break;
    case 198: case 228: f.w(0); break;
    case 227: f.put32(s.pid); break;
    case 202: f.t(16); f.t(2000); f.w(12); break;
    case 253: f.t(16); f.t(2000); break;
    case 255: f.w(12); f.t8(16); f.t8(800); break;
    case 254: f.w(4); if (f.word(4) == -1) f.t(44); break;
    case 206: case 207: f.w(12); f.t(16); f.t(1600); break;
    case 212: case 229:
      for (size_t at = 4; at <= 20; at += 4) f.w(at);
      f.t(32);
      // The library puts the patterns behind the folder, each followed by a blank.
      if (f.word(4) >= 1) f.t(40 + 4 * f.units16(32));
      break;
    case 215: f.w(4); f.w(8); f.w(12); break;
    case 248: f.w(4); f.w(12); break;
    case 249: f.t(16); break;
    case 240: case 245: case 250: f.t(8); break;
    case 241: f.t(16); f.w(8); f.w(12); break;
    case 252: f.t(16); f.w(8); break;
    case 243: f.w(4); break;
    case 244:
      f.w(4);
      for (size_t at = 12; at <= 40; at += 4) f.w(at);
      f.t(44);
      break;
    case 246: f.t(12); f.w(8); break;
    case 247: f.w(0); f.w(4); break;
    default: break;
  }
  return f.take();
}

}  // namespace qe::link
