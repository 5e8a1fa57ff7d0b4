// What a station sends back as text or tables, and the device list of
// "/VarnokMan.cfg": all of it is outside input, read within its bounds.
#include <cstring>

#include "library/core/heap.h"
#include "library/remote/remote.h"
#include "library/text/text.h"
#include "library/trace/trace.h"

namespace qe::remote {
namespace {

constexpr const char* kOsNames[] = {"OS9", "UNIX", "DOS", "OS2", "NT"};
constexpr const char* kLinkNames[] = {"NO_NET",  "OS9NET",  "ARCNET",   "NFS",      "TCP",
                                      "S_38400", "S_19200", "S_9600",   "S_4800",   "S_57600",
                                      "S_115200", "S_230400", "S_460800", "S_921600"};

constexpr size_t kTableBytes = 16384;
constexpr size_t kEntryWords = 7;
constexpr size_t kPathAt = 512, kVolumeAt = 572, kFsAt = 692, kTextStep = 240;  // 16-bit units
constexpr size_t kPathUnits = 60, kVolumeUnits = 120, kFsUnits = 60;

std::u16string decode(std::span<const uint8_t> file) {
  std::u16string text;
  if (file.size() >= 2 && ((file[0] == 0xFF && file[1] == 0xFE) || (file[0] == 0xFE && file[1] == 0xFF))) {
    // A mark read as 0xFFFE means the units come in the other byte order.
    const bool swapped = file[0] == 0xFE;
    for (size_t i = 2; i + 1 < file.size(); i += 2)
      text += swapped ? char16_t(file[i] << 8 | file[i + 1]) : char16_t(file[i] | file[i + 1] << 8);
    return text;
  }
  std::string narrow(file.begin(), file.end());
  std::u16string wide(narrow.size() + 1, u'\0');
  const int units = mb_to_wcs(narrow.c_str(), reinterpret_cast<qe_wchar*>(wide.data()));
  if (units < 0) {
    for (uint8_t b : file) text += char16_t(b);
    return text;
  }
  wide.resize(size_t(units));
  return wide;
}

std::u16string trim(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r')) --b;
  return std::u16string(s.substr(a, b - a));
}

std::string narrow_of(std::u16string_view s) {
  std::string out;
  for (char16_t c : s)
    if (c != u':') out += c < 256 ? char(c) : '?';
  return out;
}

template <size_t N>
int index_of(const char* const (&names)[N], const std::string& name, int fallback) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return int(i);
  return fallback;
}

int32_t number(std::u16string_view s) {
  // At most 79 digits are read; the value wraps as the station's 32-bit word would.
  int64_t v = 0;
  bool negative = false;
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  if (i < s.size() && s[i] == u'-') negative = true, ++i;
  for (size_t digits = 0; i < s.size() && digits < 79 && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits)
    v = (v * 10 + (s[i] - u'0')) & 0xffffffffLL;
  return int32_t(uint32_t(negative ? -v : v));
}

uint32_t word_at(std::span<const uint8_t> t, size_t word, bool swap) {
  uint32_t v;
  std::memcpy(&v, t.data() + 4 * word, 4);
  return swap ? __builtin_bswap32(v) : v;
}

// The text of a table slot, stopping at its terminator or the slot's end.
void copy_text(std::span<const uint8_t> t, size_t unit, size_t units, bool swap, qe_wchar* out) {
  size_t i = 0;
  for (; i < units - 1; ++i) {
    uint16_t c;
    std::memcpy(&c, t.data() + 2 * (unit + i), 2);
    if (swap) c = __builtin_bswap16(c);
    if (!c) break;
    out[i] = c;
  }
  out[i] = 0;
}

std::string text8(const qe_wchar* s) {
  std::string out;
  for (; *s; ++s) out += *s < 128 ? char(*s) : '?';
  return out;
}

}  // namespace

std::vector<Device> parse_device_list(std::span<const uint8_t> file) {
  std::vector<Device> devices;
  const std::u16string text = decode(file);
  const std::u16string_view key = u"DEVICE:";
  for (size_t at = text.find(key); at != std::u16string::npos; at = text.find(key, at)) {
    at += key.size();
    size_t end = at;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    std::vector<std::u16string> fields;
    std::u16string_view line(text.data() + at, end - at);
    for (size_t start = 0;;) {
      const size_t comma = line.find(u',', start);
      fields.push_back(trim(line.substr(start, comma == std::u16string_view::npos ? line.npos : comma - start)));
      if (comma == std::u16string_view::npos) break;
      start = comma + 1;
    }
    Device d;
    d.name = fields[0];
    if (fields.size() > 2) d.os = index_of(kOsNames, narrow_of(fields[2]), 4);
    if (fields.size() > 5) d.link = index_of(kLinkNames, narrow_of(fields[5]), 0);
    if (fields.size() > 8)
      for (char16_t c : fields[8]) d.modem += c < 256 ? char(c) : '?';
    if (!d.name.empty()) devices.push_back(std::move(d));
    at = end;
  }
  return devices;
}

std::vector<ListLine> parse_listing(std::u16string_view text) {
  std::vector<ListLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r' && text[end] != 0) ++end;
    const std::u16string_view line = text.substr(start, end - start);
    const bool at_nul = end < text.size() && text[end] == 0;
    start = end + 1;
    size_t commas[6];
    size_t found = 0;
    // The name runs up to the comma that leaves six more: it may hold commas itself.
    for (size_t i = line.size(); i-- > 0 && found < 6;)
      if (line[i] == u',') commas[5 - found++] = i;
    if (found == 6) {
      ListLine l;
      l.name = std::u16string(line.substr(0, commas[0]));
      l.second = std::u16string(line.substr(commas[0] + 1, commas[1] - commas[0] - 1));
      int32_t* values[] = {&l.kind, &l.mode, &l.size, &l.date, &l.time};
      for (size_t k = 0; k < 5; ++k) {
        const size_t from = commas[k + 1] + 1;
        const size_t to = k + 2 < 6 ? commas[k + 2] : line.size();
        *values[k] = number(line.substr(from, to - from));
      }
      if (!l.name.empty()) lines.push_back(std::move(l));
    }
    if (at_nul) break;
  }
  return lines;
}

qe_device_entry* parse_device_table(std::span<const uint8_t> t, int* count) {
  if (count) *count = 0;
  if (t.size() != kTableBytes) return nullptr;
  uint16_t first;
  std::memcpy(&first, t.data() + 2 * kPathAt, 2);
  const bool swap = first > 255;
  size_t n = 0;
  while (n < QE_DEVICE_MAX && word_at(t, n * kEntryWords, false) != 0) ++n;
  constexpr size_t kTextUnits = kPathUnits + kVolumeUnits + kFsUnits;
  const size_t entries_bytes = (n + 1) * sizeof(qe_device_entry);
  auto* block = static_cast<uint8_t*>(qe_alloc(long(entries_bytes + n * kTextUnits * 2)));
  if (!block) return nullptr;
  std::memset(block, 0, entries_bytes);
  auto* entries = reinterpret_cast<qe_device_entry*>(block);
  auto* texts = reinterpret_cast<qe_wchar*>(block + entries_bytes);
  for (size_t i = 0; i < n; ++i) {
    qe_device_entry& e = entries[i];
    e.path = texts + i * kTextUnits;
    e.volume = e.path + kPathUnits;
    e.fs_name = e.volume + kVolumeUnits;
    copy_text(t, kPathAt + kTextStep * i, kPathUnits, swap, e.path);
    copy_text(t, kVolumeAt + kTextStep * i, kVolumeUnits, swap, e.volume);
    copy_text(t, kFsAt + kTextStep * i, kFsUnits, swap, e.fs_name);
    e.type = int32_t(word_at(t, i * kEntryWords + 3, swap));
    e.capacity_kb = int32_t(word_at(t, i * kEntryWords + 4, swap));
    e.free_kb = int32_t(word_at(t, i * kEntryWords + 5, swap));
    e.spare = int32_t(word_at(t, i * kEntryWords + 6, swap));
    qe_write_protoA("Path=\"%s\", Vol=\"%s\", Type=\"%s\", Size=%ld, Free=%ld, OS=%d", text8(e.path).c_str(),
                    text8(e.volume).c_str(), text8(e.fs_name).c_str(), long(e.capacity_kb), long(e.free_kb),
                    int(e.type));
  }
  if (count) *count = int(n);
  return entries;
}

int connect_baud(int baud) {
  switch (baud) {
    case 0: case 2400: case -1: return baud;
    case 1: case 2: case 3: case 4: return -1;
    case 5: return 38400;
    case 6: return 19200;
    case 7: return 9600;
    case 8: return 4800;
    // The faster serial link types connect at their speed.
    case 9: return 57600;
    case 10: return 115200;
    case 11: return 230400;
    case 12: return 460800;
    case 13: return 921600;
    default: break;
  }
  for (int rate : {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
    if (baud == rate) return baud;
  return -2;
}

int32_t error_of_reply(int32_t slot0) {
  switch (slot0) {
    case 1: return 112;
    case 2: return 1;
    case 5: return 2;
    case 6: return 29;
    case 7: return 30;
    default: return 13;
  }
}

}  // namespace qe::remote
