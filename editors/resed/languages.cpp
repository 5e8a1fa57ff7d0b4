// The language list: reading lang_dir.txt and the lookups over its table.
#include "editors/resed/languages.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"
#include "library/resources/languages.h"
#include "library/text/text.h"

namespace qe::resed {
namespace {

constexpr int kLastLanguageId = 65534;

std::vector<LanguageEntry>& table() {
  static std::vector<LanguageEntry> entries;
  return entries;
}

// UTF-16 behind its mark (dropped), swapped when it reads big-endian; an odd
// last byte is no unit and is left out.
std::u16string wide_text(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
    const auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
    text.push_back(static_cast<char16_t>(lo | hi << 8));
  }
  return text;
}

// 8-bit text as the library converts it (single bytes, a code table or
// UTF-8), UTF-8 behind its mark whatever the mode; like a C string it ends
// at a zero byte.
std::u16string eight_bit_text(std::string_view bytes) {
  const bool utf8 = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (utf8) bytes.remove_prefix(3);
  const std::string text(bytes.substr(0, bytes.find('\0')));
  std::vector<char16_t> wide(text.size() + 1, 0);
  if (utf8) utf8_to_wcs(text.c_str(), wide.data());
  else ansi_to_unicode(text.c_str(), wide.data());
  wide.back() = 0;
  return std::u16string(wide.data());
}

std::u16string decode(std::string_view bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') text = wide_text(bytes, false);
  else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') text = wide_text(bytes, true);
  else text = eight_bit_text(bytes);
  // A zero unit ends the text as a zero byte ends an 8-bit one.
  return text.substr(0, text.find(u'\0'));
}

bool is_gap(char16_t c) { return c == u' ' || c == u'\t'; }
bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

// Codes are 8-bit; a unit past Latin-1 can name no language.
char code_char(char16_t c) { return c < 0x100 ? static_cast<char>(c) : '?'; }

void add(std::vector<LanguageEntry>& out, int id, std::string_view code, std::u16string name) {
  LanguageEntry e;
  e.id = id;
  std::memcpy(e.code, code.data(), std::min(code.size(), sizeof e.code - 1));
  e.readable = std::move(name);
  out.push_back(std::move(e));
}

std::string path_of(const std::string& dir) { return dir + "/lang_dir.txt"; }

enum class ReadResult { kMissing, kShort, kRead };

// The whole file; anything but a regular file counts as missing.
ReadResult read_file(const std::string& path, std::string* bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return ReadResult::kMissing;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return ReadResult::kMissing;
  bytes->assign(static_cast<size_t>(size), '\0');
  in.read(bytes->data(), static_cast<std::streamsize>(size));
  return static_cast<uintmax_t>(in.gcount()) == size ? ReadResult::kRead : ReadResult::kShort;
}

void list_directories(std::vector<LanguageEntry>& out) {
  for (int id = 0; id <= kLastLanguageId && out.size() < kLanguageEntriesMax; ++id) {
    const char* dir = qe_get_lang_dir(id);
    if (!dir) continue;
    std::u16string name;
    for (const char* p = dir; *p; ++p) name.push_back(static_cast<unsigned char>(*p));
    add(out, id, dir, std::move(name));
  }
}

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

std::vector<LanguageEntry> language_list_parse(std::string_view bytes) {
  const std::u16string text = decode(bytes);
  std::vector<LanguageEntry> out;
  size_t at = 0;
  const size_t end = text.size();
  while (at < end && out.size() < kLanguageEntriesMax) {
    while (at < end && (is_gap(text[at]) || is_line_end(text[at]))) ++at;
    if (at == end) break;
    // A code ends at a blank or tab, and at the line's end: a line without a
    // name must not take the next line's code into its own.
    std::string code;
    for (; at < end && !is_gap(text[at]) && !is_line_end(text[at]); ++at)
      if (code.size() < kLanguageCodeKept) code.push_back(code_char(text[at]));
    while (at < end && is_gap(text[at])) ++at;
    const size_t from = at;
    while (at < end && !is_line_end(text[at])) ++at;
    std::u16string name = text.substr(from, std::min(at - from, kLanguageNameMax));
    const int id = qe_get_lang_id(code.c_str());
    if (id != -1) add(out, id, code, std::move(name));
  }
  return out;
}

const std::vector<LanguageEntry>& language_table() { return table(); }

int language_list_load() {
  std::vector<LanguageEntry>& entries = table();
  entries.clear();
  const std::string& install = designer().install_dir;
  const char* dir = qe_get_lang_dir(qe_get_language(-1));
  ReadResult result = ReadResult::kMissing;
  std::string bytes;
  if (!install.empty()) {
    const std::string rsc = install + "/RSC";
    result = read_file(path_of(dir ? rsc + "/" + dir : rsc), &bytes);
    if (result == ReadResult::kMissing && dir) result = read_file(path_of(rsc), &bytes);
  }
  if (result == ReadResult::kMissing) list_directories(entries);
  else if (result == ReadResult::kRead) entries = language_list_parse(bytes);
  return static_cast<int>(entries.size());
}

int language_find(const char* code, std::u16string* name_out) {
  if (!code) return -1;
  for (const LanguageEntry& e : table()) {
    if (!same_ignoring_case(e.code, code)) continue;
    if (name_out) *name_out = e.readable;
    return qe_get_lang_id(code);
  }
  return -1;
}

int language_tag(int id, std::u16string* out) {
  out->clear();
  const char* dir = qe_get_lang_dir(id & 0xFF);
  if (!dir) return 0;
  for (const char* p = dir; *p; ++p) out->push_back(static_cast<char16_t>(std::toupper(static_cast<unsigned char>(*p))));
  if (*out == u"CHS" || *out == u"CHT") *out = u"ZH";
  return static_cast<int>(out->size());
}

namespace {

std::u16string text_control(int p1, int p2, int p3, int p4) {
  qe_wchar buffer[8] = {};
  qe_make_text_ctrlW(buffer, p1, p2, p3, p4);
  return buffer;
}

}  // namespace

std::u16string language_line(int id, const std::u16string& name) {
  std::u16string tag;
  language_tag(id, &tag);
  return text_control(2, -1, 15, 71) + tag + text_control(56, -1, -1, -1) + u" " + name;
}

const char* language_label(int id, std::u16string* out) {
  out->clear();
  const char* dir = qe_get_lang_dir(id);
  std::u16string name;
  if (!dir || language_find(dir, &name) == -1) return nullptr;
  *out = language_line(id, name);
  return dir;
}

int language_code_of(std::u16string_view text, std::string* code_out) {
  // Behind the last text control (the tag lies between the two) and blanks.
  size_t at = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == QE_TXT_CTRLW) at = std::min(text.size(), i + 4);
  while (at < text.size() && text[at] == u' ') ++at;
  const std::u16string_view name = text.substr(at);
  for (const LanguageEntry& e : table()) {
    if (e.readable != name) continue;
    *code_out = e.code;
    return 1;
  }
  return 0;
}

}  // namespace qe::resed
