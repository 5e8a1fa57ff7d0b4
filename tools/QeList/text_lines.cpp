#include "tools/QeList/text_lines.h"

#include <fstream>
#include <iterator>

#include "library/text/text.h"

namespace qe {
namespace {

constexpr size_t kChunk = 10000;

bool allowed_control(unsigned char c) {
  return c == 9 || c == 10 || c == 12 || c == 13 || c == 26 || c == 4;
}

bool looks_like_text(std::string_view first_chunk) {
  for (unsigned char c : first_chunk)
    if ((c < 0x20 && !allowed_control(c)) || c == 0xff) return false;
  return true;
}

std::u16string widen(const std::string& bytes) {
  std::u16string out(bytes.size() + 1, u'\0');
  const int n = ansi_to_wcs(bytes.c_str(), reinterpret_cast<qe_wchar*>(out.data()));
  out.resize(n < 0 ? 0 : size_t(n));
  return out;
}

// Splits code units into lines; false once a control ends the text.
template <typename Line>
struct Splitter {
  std::vector<Line> lines;
  Line current;
  bool after_cr = false;
  bool ended = false;

  void put(char16_t c) {
    if (ended) return;
    if (c == u'\n' && after_cr) {
      after_cr = false;
      return;
    }
    after_cr = c == u'\r';
    if (c == u'\r' || c == u'\n') {
      lines.push_back(std::move(current));
      current = Line();
    } else if (c < 0x20 && c != 9 && c != 4) {
      ended = true;
    } else {
      current.push_back(typename Line::value_type(c));
    }
  }
  void finish() {
    if (!current.empty()) lines.push_back(std::move(current));
  }
};

}  // namespace

std::optional<std::vector<std::u16string>> read_text_lines(std::string_view bytes) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const bool le = bytes.size() >= 2 && b(0) == 0xff && b(1) == 0xfe;
  const bool be = bytes.size() >= 2 && b(0) == 0xfe && b(1) == 0xff;
  if (le || be) {
    Splitter<std::u16string> s;
    for (size_t i = 2; i + 1 < bytes.size() && !s.ended; i += 2)
      s.put(le ? char16_t(b(i) | b(i + 1) << 8) : char16_t(b(i) << 8 | b(i + 1)));
    s.finish();
    return std::move(s.lines);
  }
  if (!looks_like_text(bytes.substr(0, kChunk))) return std::nullopt;
  Splitter<std::string> s;
  for (unsigned char c : bytes) {
    s.put(char16_t(c));
    if (s.ended) break;
  }
  s.finish();
  std::vector<std::u16string> lines;
  lines.reserve(s.lines.size());
  for (const std::string& l : s.lines) lines.push_back(widen(l));
  return lines;
}

std::optional<std::vector<std::u16string>> read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return read_text_lines(bytes);
}

std::string module_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      out.push_back(bytes[i]);
    } else if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back('\n');
      ++i;
    } else {
      break;
    }
  }
  out.append(bytes.substr(i));
  return out;
}

}  // namespace qe
