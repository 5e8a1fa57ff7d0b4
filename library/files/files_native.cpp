// The file layer's meeting points with the system: error numbers, the form
// of paths the system calls take, and protocol lines.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "library/files/files_internal.h"
#include "library/trace/trace.h"
#include "library/core/heap.h"
#include "library/connection/last_error.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe {

namespace {

struct ErrnoNumber {
  int errno_value;
  int32_t number;
};

// The Windows-style numbers that callers and the error texts know.
constexpr ErrnoNumber kErrorNumbers[] = {
    {ENOENT, QE_ERR_FILE_NOT_FOUND},
    {ENOTDIR, QE_ERR_PATH_NOT_FOUND},
    {EMFILE, QE_ERR_TOO_MANY_OPEN_FILES},
    {ENFILE, QE_ERR_TOO_MANY_OPEN_FILES},
    {EACCES, QE_ERR_ACCESS_DENIED},
    {EPERM, QE_ERR_ACCESS_DENIED},
    {EISDIR, QE_ERR_ACCESS_DENIED},
    {EBADF, QE_ERR_INVALID_HANDLE},
    {ENOMEM, QE_ERR_NOT_ENOUGH_MEMORY},
    {EXDEV, QE_ERR_NOT_SAME_DEVICE},
    {EROFS, QE_ERR_WRITE_PROTECT},
    {ESPIPE, QE_ERR_SEEK},
    {EIO, QE_ERR_GEN_FAILURE},
    {ETXTBSY, QE_ERR_SHARING_VIOLATION},
    {ENOSYS, QE_ERR_NOT_SUPPORTED},
    {EOPNOTSUPP, QE_ERR_NOT_SUPPORTED},
    {EINVAL, QE_ERR_INVALID_PARAMETER},
    {ENOSPC, QE_ERR_DISK_FULL},
    {EDQUOT, QE_ERR_DISK_FULL},
    {ERANGE, QE_ERR_INSUFFICIENT_BUFFER},
    {EILSEQ, QE_ERR_INVALID_NAME},
    {ENOTEMPTY, QE_ERR_DIR_NOT_EMPTY},
    {EBUSY, QE_ERR_BUSY},
    {EEXIST, QE_ERR_ALREADY_EXISTS},
    {ENAMETOOLONG, QE_ERR_FILENAME_TOO_LONG},
    {EFBIG, QE_ERR_FILE_TOO_LARGE},
    {EFAULT, QE_ERR_INVALID_ADDRESS},
    {ELOOP, QE_ERR_CANT_RESOLVE_FILENAME},
    {ENETUNREACH, 10051},   // WSAENETUNREACH: the remote station cannot be reached
    {ECONNABORTED, 10053},  // WSAECONNABORTED: the link was lost
};

bool is_surrogate_lead(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_surrogate_trail(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::string> utf8_from_utf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (is_surrogate_lead(c) && i + 1 < text.size() && is_surrogate_trail(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_surrogate_lead(c) || is_surrogate_trail(c)) {
      return std::nullopt;
    }
    append_utf8(out, c);
  }
  return out;
}

int32_t error_number(int errno_value) {
  for (const auto& e : kErrorNumbers)
    if (e.errno_value == errno_value) return e.number;
  return QE_ERR_GEN_FAILURE;
}

int fail(int errno_value) {
  errno = errno_value;
  qe_set_last_error(error_number(errno_value));
  return -1;
}

std::optional<std::string> native_path(const qe_wchar* path) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(path))) {
    fail(EFAULT);
    return std::nullopt;
  }
  std::u16string wide(path);
  for (auto& u : wide)
    if (u == u'\\') u = u'/';
  if (qe_is_remote_nameW(wide.data()) > 0) {
    // A station's path never names a local file.
    fail(ENETUNREACH);
    return std::nullopt;
  }
  auto native = utf8_from_utf16(wide);
  if (!native) fail(EILSEQ);
  return native;
}

std::optional<std::u16string> wide_path(const char* path) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(path))) {
    fail(EFAULT);
    return std::nullopt;
  }
  const size_t n = std::strlen(path);
  std::u16string wide(n + 1, u'\0');
  const int units = mb_to_wcs(path, wide.data());
  if (units < 0) {
    fail(EILSEQ);
    return std::nullopt;
  }
  wide.resize(static_cast<size_t>(units));
  // A name the conversion changes (skipped or merged bytes) would name
  // another file than the one asked for.
  std::string back(4 * wide.size() + 1, '\0');
  wcs_to_mb(wide.c_str(), back.data());
  if (std::strcmp(back.c_str(), path) != 0) {
    fail(EILSEQ);
    return std::nullopt;
  }
  return wide;
}

std::optional<std::u16string> wide_from_native(const std::string& name) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    int extra = 0;
    char32_t c = 0, min = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<size_t>(extra) >= n) return std::nullopt;  // cut at the end
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (s[i + k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += 1 + static_cast<size_t>(extra);
  }
  return out;
}

std::string text8(const qe_wchar* text) {
  if (!text) return {};
  std::string out(4 * static_cast<size_t>(unicode_len(text)) + 1, '\0');
  out.resize(static_cast<size_t>(wcs_to_mb(text, out.data())));
  return out;
}

void proto_line(const std::string& line) {
  // The protocol formats its line: every '%' of a name must stay a '%'.
  std::string format;
  format.reserve(line.size() + 8);
  for (char c : line) {
    format += c;
    if (c == '%') format += '%';
  }
  qe_write_protoA(format.c_str());
}

void proto_call(char code, const qe_wchar* first, std::initializer_list<long> numbers) {
  const bool named = first && _qe_addr_check(reinterpret_cast<intptr_t>(first)) && *first;
  const std::string name = named ? text8(first) : std::string();
  trace_os_call(code, named ? name.c_str() : nullptr, reinterpret_cast<intptr_t>(first), numbers);
}

void proto_call(char code, std::initializer_list<long> numbers) { trace_os_call(code, nullptr, 0, numbers); }

long proto_return(char code, long result) {
  const int saved = errno;
  trace_os_result(code, result, saved);
  errno = saved;
  return result;
}

}  // namespace qe
