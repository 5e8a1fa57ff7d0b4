// Four passes over the file as 16-bit units (each byte order, the word and the
// sign), then a bytewise search for what is stored as 8-bit text.
#include "tools/ttf2qef/rights_notice.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace qe::ttf2qef {
namespace {

constexpr size_t kMaxCharacters = 2000;
constexpr size_t kLineLength = 100;
constexpr size_t kSignRun = 20;
constexpr size_t kMaxBytes = 9999;
constexpr char kWord[] = "copyright";
constexpr size_t kWordLength = sizeof kWord - 1;

// Unit i of a pass: the little-endian pair at byte start + 2 i.
struct Units {
  const std::vector<uint8_t>& file;
  size_t start;
  size_t count() const { return file.size() < start ? 0 : (file.size() - start) / 2; }
  unsigned at(size_t i) const { return file[start + 2 * i] | file[start + 2 * i + 1] << 8; }
};

bool word_at(const Units& u, size_t i) {
  if (i + kWordLength > u.count()) return false;
  for (size_t k = 0; k < kWordLength; ++k) {
    const unsigned c = u.at(i + k);
    if (c > 255 || std::tolower(static_cast<int>(c)) != kWord[k]) return false;
  }
  return true;
}

bool sign_run_at(const Units& u, size_t i) {
  if (u.at(i) != 0xA9 || i + kSignRun > u.count()) return false;
  for (size_t k = 0; k < kSignRun; ++k)
    if (u.at(i + k) < 32 || u.at(i + k) > 255) return false;
  return true;
}

std::string copy_units(const Units& u, size_t i) {
  std::string text;
  size_t line = 0;
  for (size_t n = 0; n < kMaxCharacters && i + n < u.count(); ++n) {
    // A zero low byte ends it too: text read one byte off has its terminator split.
    const unsigned c = u.at(i + n);
    if ((c & 0xFF) == 0) break;
    char ch = static_cast<char>(c & 0xFF);
    if ((ch == ' ' || ch == '\t') && line > kLineLength) {
      ch = '\n';
      line = 0;
    } else {
      ++line;
    }
    text += ch;
  }
  return text;
}

std::string bytewise(const std::vector<uint8_t>& file) {
  for (size_t i = 0; i + kWordLength <= file.size(); ++i) {
    size_t k = 0;
    while (k < kWordLength && std::tolower(file[i + k]) == kWord[k]) ++k;
    if (k < kWordLength) continue;
    const size_t n = std::min(kMaxBytes, file.size() - i);
    return std::string(reinterpret_cast<const char*>(file.data() + i), n);
  }
  return {};
}

}  // namespace

std::string find_rights_notice(const std::vector<uint8_t>& file) {
  // Units are little-endian; starting one byte later reads big-endian text
  // (the name records of an SFNT file) as well.
  for (int pass = 0; pass < 4; ++pass) {
    const Units u{file, static_cast<size_t>(pass & 1)};
    for (size_t i = 0; i < u.count(); ++i)
      if (pass < 2 ? word_at(u, i) : sign_run_at(u, i)) return copy_units(u, i);
  }
  return bytewise(file);
}

}  // namespace qe::ttf2qef
