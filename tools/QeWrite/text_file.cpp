// Bytes of a text file to lines and back.
#include "tools/QeWrite/text_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe::write {
namespace {

constexpr size_t kEncodingSniff = 998;
constexpr int kHexBytesPerLine = 16;
constexpr int kHexFirstByteColumn = 10;
constexpr int kHexCharsColumn = 60;

bool is_xml_path(std::string_view path) { return path.find(".xml") != std::string_view::npos; }

// The first chunk of a file without a mark: binary or not, its line end, and
// whether it declares UTF-8.
bool scan_is_binary(std::string_view chunk, TextFormat& format) {
  bool binary = false;
  for (unsigned char c : chunk) {
    if (c >= 0x20 || c == 0x09 || c == 0x0C || c == 0x1A || c == 0x0D || c == 0x0A) continue;
    binary = true;
    break;
  }
  const size_t at = chunk.substr(0, kEncodingSniff).find("encoding=");
  if (at != std::string_view::npos) {
    const std::string_view after = chunk.substr(at);
    if (after.find("UTF-8") != std::string_view::npos || after.find("utf-8") != std::string_view::npos)
      format.encoding = "utf-8";
  }
  return binary;
}

struct LineSplitter {
  TextFormat& format;
  const Asker& ask;
  std::vector<Text>& lines;
  std::string bytes;  // the pending line of an 8-bit text
  Text units;         // the pending line of a 16-bit text
  bool after_cr = false;
  bool cr_was_first = false;  // the file's first line end was a "\r", maybe of "\r\n"
  bool asked_control = false;
  bool stopped = false;

  size_t pending() const { return format.kind == kKind16Bit ? units.size() : bytes.size(); }

  void end_line(const Text& end) {
    cr_was_first = format.line_end.empty() && end == u"\r";
    if (format.line_end.empty()) format.line_end = end;
    lines.push_back(format.kind == kKind16Bit ? units : decode_8bit(bytes, format));
    units.clear();
    bytes.clear();
  }

  void stop() {
    stopped = true;
    format.incomplete = true;
  }

  void take(char16_t c) {
    if (c == u'\n' && after_cr) {
      after_cr = false;
      if (cr_was_first) format.line_end = u"\r\n";
      cr_was_first = false;
      return;
    }
    after_cr = c == u'\r';
    cr_was_first = cr_was_first && after_cr;
    if (c == u'\r' || c == u'\n') {
      end_line(Text(1, c));
      return;
    }
    if (c < 0x20 && c != 0x09 && c != 0x0B && c != 0x0C) {
      if (!asked_control && !format.preview && ask(kDialogControlChars) == kAnswerCancel) return stop();
      asked_control = true;
      format.incomplete = true;
      c = 0x7F;
    }
    if (format.kind == kKind16Bit)
      units.push_back(c);
    else
      bytes.push_back(static_cast<char>(c));
    if (pending() >= kLongestLine) {
      if (!format.preview) ask(kDialogLineTooLong);
      stop();
    }
  }
};

// File bytes are text, never formatting sequences, while the library converts them.
struct RawText {
  RawText() { qe_set_text_formating(3); }
  ~RawText() { qe_set_text_formating(2); }
  RawText(const RawText&) = delete;
  RawText& operator=(const RawText&) = delete;
};

// The library's conversion writes a euro sign as 0x80, which would not load
// back; this one writes every code as UTF-8 proper.
std::string to_utf8(TextView text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

Text decode_8bit(std::string_view bytes, const TextFormat& format) {
  Text out;
  if (format.encoding.empty()) {
    // Plain 8-bit text: each byte is its own code.
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out.push_back(c);
  } else {
    const std::string source(bytes);
    std::vector<qe_wchar> buffer(bytes.size() + 1);
    const RawText raw;
    if (format.encoding == "utf-8")
      utf8_to_wcs(source.c_str(), buffer.data());
    else
      mb_to_wcs(source.c_str(), buffer.data());
    out = Text(buffer.data());
  }
  std::replace(out.begin(), out.end(), char16_t{0x80}, char16_t{0x20AC});
  return out;
}

bool decode_text(std::string_view data, TextFormat& format, const Asker& ask, std::vector<Text>& lines) {
  lines.clear();
  format.hex_view = false;
  format.incomplete = false;
  format.line_end.clear();
  if (data.empty()) return false;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  size_t pos = 0;
  bool swapped = false;
  if (data.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    format.kind = kKind16Bit;
    swapped = true;
    pos = 2;
  } else if (data.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    format.kind = kKind16Bit;
    pos = 2;
  } else if (data.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    format.kind = kKind8Bit;
    format.encoding = "utf-8";
    pos = 3;
  } else {
    format.kind = kKind8Bit;
    if (scan_is_binary(data.substr(0, kFileChunk), format)) {
      if (!format.preview && ask(kDialogControlChars) == kAnswerCancel) return false;
      format.hex_view = true;
      lines = hex_lines(format.preview ? data.substr(0, kFileChunk) : data);
      return true;
    }
  }
  if (format.kind == kKind16Bit) format.encoding.clear();
  LineSplitter split{format, ask, lines};
  if (format.kind == kKind16Bit) {
    for (; pos + 1 < data.size() && !split.stopped; pos += 2) {
      const auto lo = byte(swapped ? pos + 1 : pos), hi = byte(swapped ? pos : pos + 1);
      split.take(static_cast<char16_t>(lo | hi << 8));
    }
    // A stray last byte: kept as a character, and the file is not saved over.
    if (pos < data.size() && !split.stopped) {
      split.units.push_back(byte(pos));
      format.incomplete = true;
    }
  } else {
    size_t end = data.size();
    if (end > pos && byte(end - 1) == 0x1A) --end;
    for (; pos < end && !split.stopped; ++pos) split.take(byte(pos));
  }
  if (split.stopped) return !lines.empty();
  const bool ends_with_break = split.pending() == 0 && !lines.empty() && !data.empty();
  if (split.pending() || ends_with_break || lines.empty()) split.end_line(format.line_end);
  return true;
}

std::vector<Text> hex_lines(std::string_view bytes) {
  std::vector<Text> lines;
  for (size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
    const size_t n = std::min<size_t>(kHexBytesPerLine, bytes.size() - at);
    std::string line(kHexCharsColumn, ' ');
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(at));
    line.replace(0, 8, digits);
    Text out(line.begin(), line.end());
    for (size_t k = 0; k < n; ++k) {
      const auto b = static_cast<unsigned char>(bytes[at + k]);
      std::snprintf(digits, sizeof digits, "%02lx", static_cast<unsigned long>(b));
      out[kHexFirstByteColumn + 3 * k] = static_cast<char16_t>(digits[0]);
      out[kHexFirstByteColumn + 3 * k + 1] = static_cast<char16_t>(digits[1]);
    }
    for (size_t k = 0; k < n; ++k) {
      const auto b = static_cast<unsigned char>(bytes[at + k]);
      out.push_back(b < 0x20 || b == 0xFF ? u'.' : static_cast<char16_t>(b));
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

std::string bytes_of_hex_lines(const std::vector<Text>& lines) {
  const auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  std::string out;
  for (const Text& line : lines) {
    for (int k = 0; k < kHexBytesPerLine; ++k) {
      const size_t col = kHexFirstByteColumn + 3 * k;
      if (col + 1 >= line.size()) break;
      const int hi = digit(line[col]), lo = digit(line[col + 1]);
      if (hi < 0 || lo < 0) break;
      out.push_back(static_cast<char>(hi << 4 | lo));
    }
  }
  return out;
}

std::string encode_line(TextView text, const TextFormat& format) {
  std::string out;
  if (format.kind == kKind16Bit) {
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }
  if (format.encoding.empty()) {
    // The euro sign goes out as 0x80 so that it loads back as itself.
    for (char16_t c : text) out.push_back(c == 0x20AC ? '\x80' : c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
  }
  if (format.encoding == "utf-8") return to_utf8(text);
  const Text source(text);
  std::vector<char> buffer(3 * text.size() + 1);
  const RawText raw;
  wcs_to_mb(source.c_str(), buffer.data());
  return std::string(buffer.data());
}

bool encode_text(std::vector<Text>& lines, TextFormat& format, std::string_view path, const Asker& ask,
                 std::string& out) {
  out.clear();
  if (format.line_end.empty()) format.line_end = u"\r\n";
  if (format.hex_view) {
    out = bytes_of_hex_lines(lines);
    return true;
  }
  if (format.kind == kKind8Bit && format.encoding.empty()) {
    bool wide = false;
    for (Text& line : lines) {
      for (char16_t& c : line) {
        if (c == 0x201E || c == 0x201C) c = u'"';
        else if (c == 0x2018 || c == 0x2019) c = u'\'';
        else if (c > 0xFF && c != 0x20AC) wide = true;
      }
      if (wide) break;
    }
    if (wide && is_xml_path(path)) {
      format.encoding = "utf-8";
    } else if (wide) {
      const int answer = ask(kDialogNeeds16Bit, path);
      if (answer == kAnswerCancel) return false;
      if (answer != kAnswerNo) format.kind = kKind16Bit;
    }
  }
  if (format.kind == kKind16Bit)
    out = "\xFF\xFE";
  else if (format.encoding == "utf-8" && !is_xml_path(path))
    out = "\xEF\xBB\xBF";
  const std::string end = encode_line(format.line_end, format);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += end;
    out += encode_line(lines[i], format);
  }
  return true;
}

std::string backup_name(std::string_view path) {
  // Cut at the file name's first dot, never in a directory name; a leading dot
  // names a hidden file and is kept.
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.find('.', name + 1);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot)) + ".bak";
}

}  // namespace qe::write
