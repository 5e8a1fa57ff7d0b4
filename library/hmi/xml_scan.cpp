// The project reader's element scanner and attribute lookups. The reader is
// no XML parser: it finds elements by name and attributes by plain substring
// search over NUL-terminated text, and never reads past that NUL.
#include <cstring>
#include <string>

#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

constexpr size_t kMaxElementName = 37;

// The characters between the first double quote at or after p and the next
// one; false when there is no opening or no closing quote.
bool quoted(const char* p, std::string* out) {
  const char* open = std::strchr(p, '"');
  if (!open) return false;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return false;
  out->assign(open + 1, static_cast<size_t>(close - open - 1));
  return true;
}

}  // namespace

const char* find(const char* text, const char* end, const char* needle) {
  if (!text) return nullptr;
  if (!end) return std::strstr(text, needle);
  size_t n = std::strlen(needle);
  for (const char* p = text; p + n <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(end - p)));
    if (!p || p + n > end) return nullptr;
    if (std::memcmp(p, needle, n) == 0) return p;
  }
  return nullptr;
}

bool attribute(const char* text, const char* end, const char* key, std::string* out) {
  const char* p = find(text, end, key);
  if (!p) return false;
  return quoted(p + std::strlen(key), out);
}

bool name_attribute(const char* text, const char* end, std::string* out) {
  for (const char* p = find(text, end, "name="); p; p = find(p + 1, end, "name=")) {
    if (p > text && (p[-1] == ' ' || p[-1] == '\t')) return attribute(p, end, "name=", out);
  }
  return false;
}

int32_t decimal(const std::string& s) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

int xml_element_text(const char* text, std::string* out) {
  out->clear();
  const char* gt = std::strchr(text, '>');
  if (!gt) return 0;
  const char* p = gt + 1;
  if (*p == '<') return 1;
  const char* lt = std::strchr(p, '<');
  const char* e = lt ? lt : p + std::strlen(p);
  while (p < e && *p == '"') ++p;
  if (e > p && e[-1] == '"') --e;
  out->assign(p, static_cast<size_t>(e - p));
  return static_cast<int>(out->size());
}

int xml_next_argument(const char* text, std::string* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  const char* name = p;
  while (*p && *p != '=' && *p != ' ' && *p != '\t' && *p != '>' && *p != '/' && *p != '"' && *p != '<') ++p;
  if (p == name || *p != '=' || p[1] != '"') return 0;
  const char* close = std::strchr(p + 2, '"');
  if (!close) return 0;
  out->assign(name, static_cast<size_t>(p - name));
  out->push_back('=');
  out->append(p + 2, static_cast<size_t>(close - p - 2));
  return static_cast<int>(close + 1 - text);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int XML_FindTag(const char* name, const char* text, const char** start, const char** end) {
  if (!name || !text) return 0;
  size_t n = std::strlen(name);
  if (n == 0 || n > kMaxElementName) return 0;
  char open[kMaxElementName + 3] = "<";
  std::memcpy(open + 1, name, n);
  char closing[kMaxElementName + 4] = "</";
  std::memcpy(closing + 2, name, n);
  closing[n + 2] = '>';
  open[n + 1] = ' ';
  const char* tag = std::strstr(text, open);
  if (!tag) {
    open[n + 1] = '>';
    tag = std::strstr(text, open);
  }
  ErrorContext& ctx = error_context();
  if (!tag) {
    const char* stray = std::strstr(text, closing);
    if (stray) {
      ctx.position = stray;
      open[n + 1] = '>';
      HMI_CheckError(HMI_ERR_TAG_NOT_OPENED, open);
    }
    return 0;
  }
  ctx.position = tag;
  const char* p = tag + 1;
  for (; *p && *p != '<' && *p != '>'; ++p) {
    if (*p == '=' && p[1] == '"') {
      const char* q = std::strchr(p + 2, '"');
      if (!q) {
        p += std::strlen(p);
        break;
      }
      p = q;
    }
  }
  if (*p == '>' && p[-1] == '/') {
    if (start) *start = tag;
    if (end) *end = p + 1;
    return 1;
  }
  const char* close = std::strstr(p, closing);
  if (!close) {
    HMI_CheckError(HMI_ERR_TAG_NOT_CLOSED, closing);
    return 0;
  }
  if (start) *start = tag;
  if (end) *end = close + n + 3;
  return 1;
}

QE_API int XML_ReadTagEntry(const char* text, char* buffer, int size) {
  if (!text || !buffer || size <= 0) return 0;
  buffer[0] = 0;
  std::string v;
  if (!quoted(text, &v)) return 0;
  size_t n = v.size() < static_cast<size_t>(size - 1) ? v.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // extern "C"
