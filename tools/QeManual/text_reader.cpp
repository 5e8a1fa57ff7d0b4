#include "tools/QeManual/text_reader.h"

#include <algorithm>
#include <cstring>

#include "library/Sarvint9.h"

namespace qe::manual {
namespace {

constexpr int64_t kChunk = 65000;  // characters per read

enum class Encoding { eight_bit, utf8, utf16, utf16_swapped };

// Turns decoded characters into lines; positions count file characters.
class LineMaker {
 public:
  explicit LineMaker(TextLines* out) : out_(out) {}

  // `c` is the character; `at` the file position of its first unit.
  // Answers false once the text has ended (a control character on an empty line).
  bool put(char16_t c, int64_t at) {
    if (c == 0x84 || c == 0x93) c = u'"';
    const bool after_cr = after_cr_;
    after_cr_ = c == u'\r';
    if (c >= 0x20 || c == u'\t') {
      if (!(first_ && line_.empty() && c == 0xFEFF)) line_.push_back(c);
      return true;
    }
    if (c == u'\n' && after_cr) return true;
    if (c == u'\r' || c == u'\n') {
      end_line(at);
      return true;
    }
    if (line_.empty()) return false;
    end_line(at);
    return true;
  }
  void finish() {
    if (!line_.empty()) end_line(-1);
  }

 private:
  void end_line(int64_t at) {
    if (out_->lines.size() == out_->lines.capacity()) out_->lines.reserve(out_->lines.size() + 1000);
    out_->lines.push_back(std::move(line_));
    out_->positions.push_back(start_);
    line_.clear();
    first_ = false;
    start_ = at;
  }

  TextLines* out_;
  Text line_;
  bool first_ = true, after_cr_ = false;
  int64_t start_ = 0;

 public:
  void start_at(int64_t at) { start_ = at; }
};

// The length of an incomplete UTF-8 sequence at the end of `b`, 0 when the
// last sequence is whole.
size_t cut_sequence(const std::vector<uint8_t>& b) {
  for (size_t back = 1; back <= std::min<size_t>(3, b.size()); ++back) {
    const uint8_t c = b[b.size() - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

// Decodes UTF-8 bytes into characters with their byte positions. Bad bytes
// are taken as they are.
void put_utf8(const std::vector<uint8_t>& b, int64_t base, LineMaker& lines, bool* ended) {
  size_t i = 0;
  while (i < b.size() && !*ended) {
    const uint8_t c = b[i];
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t v = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : c;
    bool ok = i + n <= b.size();
    for (size_t k = 1; ok && k < n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) ok = false;
      v = v << 6 | (b[i + k] & 0x3F);
    }
    if (!ok) n = 1, v = c;
    const int64_t at = base + int64_t(i);
    if (v >= 0x10000) {
      v -= 0x10000;
      *ended = !lines.put(char16_t(0xD800 + (v >> 10)), at) || !lines.put(char16_t(0xDC00 + (v & 0x3FF)), at);
    } else {
      *ended = !lines.put(char16_t(v), at);
    }
    i += n;
  }
}

void put_eight_bit(const std::vector<uint8_t>& b, int64_t base, LineMaker& lines, bool* ended) {
  // The code page converts runs without NUL; the quote bytes first.
  std::string run;
  std::vector<qe_wchar> wide;
  size_t i = 0;
  while (i < b.size() && !*ended) {
    size_t end = i;
    while (end < b.size() && b[end] != 0) ++end;
    if (end > i) {
      run.assign(reinterpret_cast<const char*>(b.data() + i), end - i);
      for (char& c : run)
        if (uint8_t(c) == 0x84 || uint8_t(c) == 0x93) c = '"';
      wide.assign(run.size() * 2 + 1, 0);
      const int n = ansi_to_unicode(run.c_str(), wide.data());
      // One character per byte: the positions follow the bytes.
      for (int k = 0; k < n && !*ended; ++k) *ended = !lines.put(wide[size_t(k)], base + int64_t(i) + k);
    }
    if (end < b.size() && !*ended) *ended = !lines.put(0, base + int64_t(end));
    i = end + 1;
  }
}

bool contains_at(const std::string& s, const char* ext) { return s.find(ext) != std::string::npos; }

}  // namespace

std::string reader_extension(const std::string& path) {
  for (const char* ext : {".hlp", ".con", ".zuo", ".cla"})
    if (contains_at(path, ext)) return ext;
  return "";
}

bool read_text_lines(const std::string& path, int64_t first, int64_t count, TextLines* out) {
  *out = TextLines{};
  const int id = open_help_file(path, reader_extension(path));
  if (id < 0) return false;
  const int64_t bytes = qe_get_size(id);
  uint8_t mark[3] = {};
  const int got = qe_read(id, mark, 3);
  Encoding enc = Encoding::eight_bit;
  if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE)
    enc = Encoding::utf16;
  else if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF)
    enc = Encoding::utf16_swapped;
  else if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
    enc = Encoding::utf8;
  const int width = enc == Encoding::utf16 || enc == Encoding::utf16_swapped ? 2 : 1;
  out->characters = bytes / width;
  int64_t at = 0, left = out->characters;
  if (first >= 1 && first < out->characters) {
    at = first;
    left = count < 0 ? out->characters - first : std::min(count, out->characters - first);
  }
  if (qe_lseek(id, long(at * width), 0) != long(at * width)) {
    qe_close(id);
    return false;
  }
  LineMaker lines(out);
  lines.start_at(at);
  std::vector<uint8_t> carried, chunk;
  bool ended = false, ok = true;
  while (left > 0 && !ended) {
    const int64_t n = std::min(left, kChunk);
    chunk.assign(carried.begin(), carried.end());
    const size_t held = chunk.size();
    chunk.resize(held + size_t(n * width));
    const int r = qe_read(id, chunk.data() + held, int(n * width));
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    chunk.resize(held + size_t(r));
    left -= r / width;
    const int64_t base = at - int64_t(held);
    carried.clear();
    if (enc == Encoding::utf16 || enc == Encoding::utf16_swapped) {
      const bool swap = enc == Encoding::utf16_swapped;
      for (size_t i = 0; i + 1 < chunk.size() && !ended; i += 2) {
        const char16_t c = swap ? char16_t(chunk[i] << 8 | chunk[i + 1]) : char16_t(chunk[i] | chunk[i + 1] << 8);
        ended = !lines.put(c, base + int64_t(i / 2));
      }
    } else if (enc == Encoding::utf8) {
      // A sequence cut by the chunk's end waits for the rest.
      const size_t cut = left > 0 ? cut_sequence(chunk) : 0;
      carried.assign(chunk.end() - long(cut), chunk.end());
      chunk.resize(chunk.size() - cut);
      put_utf8(chunk, base, lines, &ended);
    } else {
      put_eight_bit(chunk, base, lines, &ended);
    }
    at += r / width;
  }
  if (!ended) lines.finish();
  qe_close(id);
  return ok;
}

}  // namespace qe::manual
