// Writes the editor's code tables (<dir>/<name>.tbl) from the C library's
// iconv converters, in the layout the library's table loader reads:
// an 88-byte little-endian header, then (local, unicode) pairs by local code.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Lead {
  uint8_t first, last;
};

struct Encoding {
  const char* name;
  const char* iconv_name;
  std::vector<Lead> leads;  // lead bytes of two-byte characters; none: single-byte
  // Subtracted from the two-byte codes iconv is asked for: the table keeps
  // JIS X 0208 row and cell (0x2121..0x7E7E), iconv knows them as EUC-JP.
  uint16_t shift = 0;
};

const std::vector<Encoding> kEncodings{
    {"big5", "BIG5", {{0x81, 0xFE}}},        {"euc_cn", "EUC-CN", {{0xA1, 0xFE}}},
    {"gb2312", "GB2312", {{0xA1, 0xFE}}},    {"88597", "ISO-8859-7", {}},
    {"cp1253", "CP1253", {}},                {"euc_jp", "EUC-JP", {{0x8E, 0x8E}, {0xA1, 0xFE}}},
    {"shiftjis", "SHIFT_JIS", {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {"euc_kr", "EUC-KR", {{0xA1, 0xFE}}},    {"ksc5601", "EUC-KR", {{0xA1, 0xFE}}},
    {"ksx1001", "EUC-KR", {{0xA1, 0xFE}}},   {"88595", "ISO-8859-5", {}},
    {"cp1251", "CP1251", {}},                {"koi8r", "KOI8-R", {}},
    {"88599", "ISO-8859-9", {}},             {"cp1254", "CP1254", {}},
    {"jis", "EUC-JP", {{0x21, 0x7E}}, 0x8080},
};

// The one UTF-16 unit `bytes` convert to, or -1.
int convert(iconv_t cd, const std::string& bytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = bytes;
  char out[8];
  char* ip = in.data();
  char* op = out;
  size_t il = in.size(), ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || op - out != 2) return -1;
  return static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8;
}

void put16(std::string& s, uint32_t v) { s += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

bool is_lead(const Encoding& e, int b) {
  for (const Lead& l : e.leads)
    if (b >= l.first && b <= l.last) return true;
  return false;
}

bool write_table(const std::string& dir, const Encoding& e) {
  iconv_t cd = iconv_open("UTF-16LE", e.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  if (e.shift) {
    for (int b = 0xA1; b <= 0xFE; ++b)
      for (int t = 0xA1; t <= 0xFE; ++t) {
        const int u = convert(cd, std::string{static_cast<char>(b), static_cast<char>(t)});
        if (u >= 0) pairs.emplace_back(static_cast<uint16_t>((b << 8 | t) - e.shift), static_cast<uint16_t>(u));
      }
  }
  for (int b = 0x80; b <= 0xFF && !e.shift; ++b) {
    if (is_lead(e, b)) {
      for (int t = 0x40; t <= 0xFE; ++t) {
        const int u = convert(cd, std::string{static_cast<char>(b), static_cast<char>(t)});
        if (u >= 0) pairs.emplace_back(static_cast<uint16_t>(b << 8 | t), static_cast<uint16_t>(u));
      }
    } else if (const int u = convert(cd, std::string(1, static_cast<char>(b))); u >= 0) {
      pairs.emplace_back(static_cast<uint16_t>(b), static_cast<uint16_t>(u));
    }
  }
  iconv_close(cd);
  uint32_t span = 1;
  while (span <= pairs.size()) span <<= 1;
  std::string out;
  put16(out, 1);
  put16(out, e.leads.empty() ? 0 : 0x100);
  out.append(32, '\0');
  put32(out, static_cast<uint32_t>(pairs.size()));
  put32(out, span);
  put32(out, static_cast<uint32_t>(e.leads.size()));
  for (size_t i = 0; i < 10; ++i) {
    if (i < e.leads.size())
      out += {static_cast<char>(e.leads[i].first), static_cast<char>(e.leads[i].last), 2, 0};
    else
      out.append(4, '\0');
  }
  for (const auto& [local, unicode] : pairs) {
    put16(out, local);
    put16(out, unicode);
  }
  std::FILE* f = std::fopen((dir + "/" + e.name + ".tbl").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (const Encoding& e : kEncodings) {
    if (!write_table(argv[1], e)) {
      std::fprintf(stderr, "make_codetables: %s failed\n", e.name);
      return 1;
    }
  }
  return 0;
}
