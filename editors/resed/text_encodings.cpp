// Encodings of the companion text files. The server writes them as 8-bit
// text or as UTF-16 LE with a mark; after a save the designer turns the
// UTF-16 ones into the chosen encoding and names it in the header box, so
// that the next save can find it again.
#include "editors/resed/text_encodings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "editors/resed/languages.h"
#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr size_t kProbeBytes = 1999;
constexpr size_t kWordMax = 28;
constexpr size_t kBoxStart = 199;  // the closing box line lies at or after character 200
constexpr size_t kLineWidth = 78;  // before the "*/" of an 80-character box line
constexpr char16_t kEuro = 0x20AC;

encoding_entry g_table[kEncodingCount] = {
    {1, -1, "ascii", u"Off"},
    {57, 0, "unicode", u"Unicode"},
    {65, 0, "utf-8", u"Unicode (UTF-8)"},
    {9, 26, "big5", u"Chinese - Taiwan (Big5)"},
    {2, 25, "euc_cn", u"Chinese - VR (EUC)"},
    {8, 25, "gb2312", u"Chinese -VR (GB2312)"},
    {10, 11, "88597", u"Greek (ISO 8859)"},
    {60, 11, "cp1253", u"Greek (Windows)"},
    {11, 13, "euc_jp", u"Japanese (EUC)"},
    {26, 13, "shiftjis", u"Japanese {Shift-JIS)"},
    {50, 14, "euc_kr", u"Korean (EUC)"},
    {51, 14, "ksc5601", u"Korean (KSC5601)"},
    {52, 14, "ksx1001", u"Korean (KSX1001)"},
    {53, 19, "88595", u"Cyrillic (ISO 8859)"},
    {58, 19, "cp1251", u"Cyrillic (Windows)"},
    {59, 19, "koi8r", u"Cyrillic (KOI8-R)"},
    {55, 22, "88599", u"Turkish (ISO 8859)"},
    {61, 22, "CP1254", u"Turkish (Windows)"},
};

std::string file_name(const std::string& path, const std::string& ending) {
  std::string base = path;
  if (base.size() > 3) {
    const std::string tail = base.substr(base.size() - 4);
    if (tail == ".rsc" || tail == ".RSC") base.resize(base.size() - 4);
  }
  return base + "." + ending;
}

bool read_whole(const std::string& name, std::string* bytes) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(bytes->data(), size);
  bytes->resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

bool has_wide_mark(const std::string& b) {
  return b.size() >= 2 && ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF'));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A line end or zero also ends the word: an 8-bit header line may close right after it.
bool ends_word(char c) { return is_blank(c) || c == '\r' || c == '\n' || c == 0; }

std::string encoding_word(const std::string& probe) {
  size_t p = probe.find("Encoding:");
  if (p == std::string::npos) return "";
  p += std::strlen("Encoding:");
  while (p < probe.size() && !ends_word(probe[p])) ++p;
  while (p < probe.size() && is_blank(probe[p])) ++p;
  std::string word;
  while (p < probe.size() && !ends_word(probe[p]) && word.size() < kWordMax) word += probe[p++];
  return word;
}

// The 16-bit text after the mark, in the mark's byte order.
std::u16string wide_text(const std::string& b) {
  const bool big = b[0] == '\xFE';
  std::u16string text;
  text.reserve(b.size() / 2);
  for (size_t i = 2; i + 1 < b.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(b[big ? i + 1 : i]);
    const auto hi = static_cast<unsigned char>(b[big ? i : i + 1]);
    text += static_cast<char16_t>(lo | hi << 8);
  }
  return text;
}

// Start of the line closing the header box, npos without one.
size_t closing_line(const std::u16string& text) {
  for (size_t i = text.find(u"*****", kBoxStart); i != std::u16string::npos; i = text.find(u"*****", i + 1)) {
    size_t j = i;
    while (j > 0 && text[j - 1] == u'*') --j;
    if (j > 0 && text[j - 1] == u'/') return j - 1;
  }
  return std::u16string::npos;
}

// Converts under the active encoding; zero units pass through as zero bytes.
// The library's conversion writes the euro as the 8-bit byte 0x80 even in
// UTF-8 mode, which a UTF-8 reader drops: in UTF-8 it gets its own sequence.
std::string to_multibyte(const std::u16string& text, bool utf8) {
  std::string out;
  out.reserve(text.size() * 2);
  std::u16string run;
  auto flush = [&] {
    std::vector<char> buffer(run.size() * 3 + 1, 0);
    const int n = wcs_to_mb(run.c_str(), buffer.data());
    out.append(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    run.clear();
  };
  for (char16_t c : text) {
    if (c == 0 || (utf8 && c == kEuro)) {
      flush();
      out += c == 0 ? std::string(1, '\0') : std::string("\xE2\x82\xAC");
    } else {
      run += c;
    }
  }
  flush();
  return out;
}

// The plain 8-bit form, false when a character does not fit. The euro goes
// to 0x80, which the server's text reader takes back as U+20AC.
bool to_eight_bit(const std::u16string& text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (char16_t c : text) {
    if (c <= 0xFF)
      *out += static_cast<char>(c);
    else if (c == kEuro)
      *out += '\x80';
    else
      return false;
  }
  return true;
}

std::string encoding_line(const std::string& name, char16_t line_end) {
  std::string line = "/*    Encoding:    " + name;
  if (line.size() < kLineWidth) line.append(kLineWidth - line.size(), ' ');
  line += "*/";
  // The closing line's own preceding character, as a byte.
  line += static_cast<char>(line_end <= 0xFF ? line_end : '\n');
  return line;
}

// Writes a sibling temporary file and renames it over the old one, so a
// failure leaves the old file whole and a shorter text leaves no old tail.
bool replace_file(const std::string& name, const std::string& bytes) {
  std::string temp = name + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == bytes.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

int reencode(const std::string& name, const std::u16string& text, const std::string& encoding) {
  const bool converts = !encoding.empty() && qe_set_encoding(encoding.c_str(), 0) == 1;
  if (!converts) {
    std::string plain;
    // A text starting with "\xFF\xFE" and the like would read back as marked.
    if (!to_eight_bit(text, &plain) || has_wide_mark(plain) || plain.rfind("\xEF\xBB\xBF", 0) == 0) return 0;
    return replace_file(name, plain) ? 1 : -1;
  }
  const size_t close = closing_line(text);
  if (close == std::u16string::npos) return -1;
  std::string out;
  if (encoding == "utf-8") out = "\xEF\xBB\xBF";
  const bool utf8 = qe_is_utf8(encoding.c_str()) == 1;
  out += to_multibyte(text.substr(0, close), utf8);
  out += encoding_line(encoding, close > 0 ? text[close - 1] : u'\n');
  out += to_multibyte(text.substr(close), utf8);
  return replace_file(name, out) ? 1 : -1;
}

void localise_descriptions(int rsc) {
  CurrentRsc current(rsc);
  for (encoding_entry& e : g_table) {
    std::vector<char16_t> buffer(1 << 16, 0);
    if (qe_get_textW(QE_TEXT_POOL, e.text, reinterpret_cast<qe_wchar*>(buffer.data()), -1) < 0 || !buffer[0]) continue;
    buffer.back() = 0;
    std::u16string text(buffer.data());
    text.resize(std::min<size_t>(text.size(), std::size(e.description) - 1));
    std::copy(text.begin(), text.end(), e.description);
    e.description[text.size()] = 0;
  }
}

}  // namespace

encoding_entry* encoding_table() { return g_table; }

std::string text_file_encoding(const std::string& path, const std::string& ending) {
  std::ifstream in(file_name(path, ending), std::ios::binary);
  if (!in) return "";
  std::string probe(kProbeBytes, '\0');
  in.read(probe.data(), kProbeBytes);
  probe.resize(static_cast<size_t>(in.gcount()));
  if (has_wide_mark(probe)) return "unicode";
  if (probe.rfind("\xEF\xBB\xBF", 0) == 0) return "utf-8";
  const std::string word = encoding_word(probe);
  return word.empty() ? "ascii" : word;
}

int text_file_reencode(const std::string& path, const std::string& ending, const std::string& encoding) {
  const std::string name = file_name(path, ending);
  std::string bytes;
  if (!read_whole(name, &bytes)) return -1;
  if (!has_wide_mark(bytes)) return 0;
  // An odd byte count is not a text the server wrote: leave it as it is.
  if (bytes.size() % 2 != 0) return -1;
  const int result = reencode(name, wide_text(bytes), encoding);
  qe_set_encoding(nullptr, 0);
  return result;
}

encoding_list encoding_list_build(const std::string& name) {
  const int rsc = language_form_load();
  if (rsc >= 0) localise_descriptions(rsc);
  std::stable_sort(g_table + 3, g_table + kEncodingCount, [](const encoding_entry& a, const encoding_entry& b) {
    return std::u16string_view(a.description) < std::u16string_view(b.description);
  });
  encoding_list list;
  for (int i = 0; i < kEncodingCount; ++i) {
    const encoding_entry& e = g_table[i];
    std::u16string line;
    qe_wchar icon[16] = {};
    if (e.icon >= 0 && rsc >= 0 && qe_make_text_iconW(icon, 0, -3, e.icon) > 0)
      line = reinterpret_cast<const char16_t*>(icon);
    else
      line = std::u16string(1, char16_t{16});
    line += u' ';
    line += e.description;
    list.lines.push_back(line);
    if (name == e.name) list.preselect = i;
  }
  return list;
}

void encoding_list_offer(const std::string& name) {
  const encoding_list list = encoding_list_build(name);
  std::vector<const qe_wchar*> entries;
  for (const std::u16string& line : list.lines) entries.push_back(reinterpret_cast<const qe_wchar*>(line.c_str()));
  std::vector<char16_t> caption(1 << 16, 0);
  if (designer().form_rsc >= 0) {
    CurrentRsc form(designer().form_rsc);
    qe_get_textW(QE_TEXT_POOL, 16, reinterpret_cast<qe_wchar*>(caption.data()), -1);
  }
  caption.back() = 0;
  qe_fsel_ext_selectionW(reinterpret_cast<const qe_wchar*>(caption.data()), entries.data(),
                         static_cast<int>(entries.size()), list.preselect);
}

std::string encoding_table_name(int index) {
  return index >= 0 && index < kEncodingCount ? std::string(g_table[index].name) : std::string();
}

}  // namespace qe::resed
