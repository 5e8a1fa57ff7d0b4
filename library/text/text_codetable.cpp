// Encoding state and code tables (.tbl files).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/core/paths.h"
#include "library/text/text_internal.h"

namespace {

struct LeadRange {
  uint8_t first;
  uint8_t last;
  uint8_t length;  // bytes of a character whose first byte lies in first..last
  uint8_t spare;
};

// Header of a .tbl file, in the byte order of its writer: a format word of
// 256 or more means the other order than ours.
struct CodeTableHeader {
  uint16_t format;
  uint16_t flags;
  uint8_t unused[32];
  uint32_t pair_count;
  uint32_t span;  // power of two above pair_count: start of the table search
  int32_t range_count;
  LeadRange ranges[10];
};
static_assert(sizeof(CodeTableHeader) == 88);
static_assert(offsetof(CodeTableHeader, flags) == 2);
static_assert(offsetof(CodeTableHeader, pair_count) == 36);
static_assert(offsetof(CodeTableHeader, span) == 40);
static_assert(offsetof(CodeTableHeader, range_count) == 44);
static_assert(offsetof(CodeTableHeader, ranges) == 48);

// One mapping: a local code (multibyte characters read big-endian) and its unit.
struct CodePair {
  uint16_t local;
  uint16_t unicode;
};
static_assert(sizeof(CodePair) == 4);

constexpr size_t kHeaderSize = sizeof(CodeTableHeader);
constexpr int kMaxRanges = 10;
// Local codes are 16-bit: a table cannot hold more distinct pairs.
constexpr uint32_t kMaxPairs = 0x10000;

uint16_t read_u16(const unsigned char* p, bool big_endian) {
  return big_endian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t read_u32(const unsigned char* p, bool big_endian) {
  if (big_endian) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Decodes and checks a header; false for one no table can have.
[[nodiscard]] bool read_header(const unsigned char* raw, CodeTableHeader& h, bool& swapped) {
  swapped = read_u16(raw, false) >= 256;
  h.format = read_u16(raw, swapped);
  h.flags = read_u16(raw + 2, swapped);
  std::memcpy(h.unused, raw + 4, sizeof h.unused);
  h.pair_count = read_u32(raw + 36, swapped);
  h.span = read_u32(raw + 40, swapped);
  h.range_count = static_cast<int32_t>(read_u32(raw + 44, swapped));
  std::memcpy(h.ranges, raw + 48, sizeof h.ranges);
  if (h.pair_count > kMaxPairs || h.range_count < 0 || h.range_count > kMaxRanges) return false;
  for (int i = 0; i < h.range_count; ++i)
    if (h.ranges[i].length < 1 || h.ranges[i].length > 4) return false;
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The in-memory table: the header as read, the pairs by local code, and a
// copy by Unicode value made at the first reverse lookup.
struct code_table {
  CodeTableHeader header;
  std::vector<CodePair> pairs;
  std::vector<CodePair> by_unicode;
};

namespace {

struct EncodingState {
  int utf8 = 0;
  code_table* table = nullptr;
};

EncodingState& state() {
  static EncodingState s;
  return s;
}

// The power-of-two search the table files are laid out for: start in the
// middle of the span, halve the step each round. The index is checked
// against the pairs, so a header with a wrong span only misses codes.
int search(const std::vector<CodePair>& pairs, uint32_t span, bool by_unicode, int key) {
  auto key_at = [&](int64_t i) { return by_unicode ? int{pairs[i].unicode} : int{pairs[i].local}; };
  const auto n = static_cast<int64_t>(pairs.size());
  int64_t b = span / 2;
  int64_t i = b - 1;
  for (;;) {
    const int64_t step = b / 2;
    if (i >= n || (i >= 0 && key < key_at(i))) {
      i -= step;
    } else if (i >= 0 && key == key_at(i)) {
      return by_unicode ? pairs[i].local : pairs[i].unicode;
    } else {
      i += step;
    }
    if (b < 2) return -1;
    b = step;
  }
}

int lookup(code_table* table, int code, bool to_local) {
  if (!table) table = state().table;
  if (!table) return code;
  if (code < 128 || code == '\\') return code;
  if (to_local && table->by_unicode.empty() && !table->pairs.empty()) {
    table->by_unicode = table->pairs;
    std::stable_sort(table->by_unicode.begin(), table->by_unicode.end(),
                     [](CodePair a, CodePair b) { return a.unicode < b.unicode; });
  }
  const int found = search(to_local ? table->by_unicode : table->pairs, table->header.span, to_local, code);
  if (found >= 0) return found;
  return code < 256 ? code : 0xFFFF;
}

}  // namespace

namespace qe {

bool locale_wants_utf8() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return false;
  const char* dot = std::strchr(value, '.');
  if (!dot) return false;
  std::string codeset;
  for (const char* p = dot + 1; *p && *p != '@'; ++p)
    if (*p != '-' && *p != '_') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return codeset == "utf8";
}

code_table* current_code_table() { return state().table; }

bool multibyte_active() {
  const EncodingState& s = state();
  return s.utf8 || (s.table && (s.table->header.flags & QE_CODETABLE_MULTIBYTE));
}

}  // namespace qe

extern "C" {

QE_API int qe_set_utf8(int mode) {
  const int previous = state().utf8;
  if (mode != -1) state().utf8 = mode ? 1 : 0;
  return previous;
}

QE_API int qe_is_utf8(const char* name) {
  if (!name) return 0;
  for (const char* form : {"utf-8", "UTF-8", "utf_8", "UTF_8"})
    if (std::strstr(name, form)) return 1;
  return 0;
}

QE_API code_table* qe_load_codetable(const char* name) {
  qe_write_protoA("\x0c" "qe_load_codetable(\"%s\")", name ? name : "NULL");
  if (!name || !*name) return nullptr;
  std::string path = name;
  if (!std::strchr(name, '/')) path = qe::install_dir() + "/Codetables/" + path;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tbl") != 0) path += ".tbl";

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;
  unsigned char raw[kHeaderSize];
  auto table = std::make_unique<code_table>();
  bool swapped = false;
  if (std::fread(raw, 1, kHeaderSize, file.get()) != kHeaderSize || !read_header(raw, table->header, swapped))
    return nullptr;
  // The file must hold exactly the pairs its header announces: a short or an
  // overlong file is not a table.
  const uint32_t n = table->header.pair_count;
  std::vector<unsigned char> bytes(size_t{n} * sizeof(CodePair));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fgetc(file.get()) != EOF)
    return nullptr;
  table->pairs.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    table->pairs[i].local = read_u16(&bytes[4 * i], swapped);
    table->pairs[i].unicode = read_u16(&bytes[4 * i + 2], swapped);
  }
  return table.release();
}

QE_API void qe_free_codetable(code_table* table) { delete table; }

QE_API int qe_set_encoding(const char* name, int flags) {
  char shown[30];
  std::snprintf(shown, sizeof shown, "%s", name ? name : "NULL");
  qe_write_protoA("\x0c" "qe_set_encoding(%s,0x%x)", shown, static_cast<unsigned>(flags));

  EncodingState& s = state();
  s.utf8 = qe_is_utf8(name);
  int result = s.utf8;
  if (s.utf8 || !name || !*name) {
    qe_free_codetable(s.table);
    s.table = nullptr;
  } else if (code_table* table = qe_load_codetable(name)) {
    // A name with '/' is a path, as for qe_load_codetable; tables are checked on load.
    qe_free_codetable(s.table);
    s.table = table;
    if (flags & QE_ENABLE_MULTIBYTE) table->header.flags |= QE_CODETABLE_MULTIBYTE;
    result = 1;
  }
  qe_write_protoA("\x9d" "return = %ld", static_cast<long>(result));
  return result;
}

QE_API int qe_local_to_unicode(code_table* table, int code) { return lookup(table, code, false); }

QE_API int qe_unicode_to_local(code_table* table, int code) { return lookup(table, code, true); }

QE_API int qe_multibyte_len(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (!s || !s[0]) return 0;
  const code_table* table = state().table;
  if (!table || table->header.pair_count <= 256 || s[0] < 32) return 1;
  if (s[1] == 5 || s[1] == 4) return 1;  // an inline code follows
  int length = 2;
  if (table->header.range_count > 0) {
    for (int i = 0; i < table->header.range_count; ++i) {
      const LeadRange& r = table->header.ranges[i];
      if (s[0] >= r.first && s[0] <= r.last) length = r.length;
    }
    if (length > 1 && s[1] == 0) return 1;
  } else if (s[1] == 0) {
    return 1;
  }
  if (length >= 3 && s[2] == 0) return 1;
  if (length == 4 && s[3] == 0) return 1;
  return length;
}

}  // extern "C"
