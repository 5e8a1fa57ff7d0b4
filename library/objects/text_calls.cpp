// Text calls: setting and reading object, help and clipboard texts, text
// widths, the lines of objects as text lists, and inline control sequences.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"

namespace qe::objects {
namespace {

constexpr uint32_t kSetTextCount = 0x34000004;
constexpr uint32_t kChangeTextCount = 0x9b000004;
constexpr uint32_t kSetHelpCount = 0x8d000003;
constexpr uint32_t kSetCaptionCount = 0xbf000003;
constexpr size_t kFormatUnits = 20000;

bool is_text_pointer(const void* p) { return p && is_pointer(reinterpret_cast<intptr_t>(p)); }

std::u16string to_wide(const char* text) {
  qe_wchar* w = alloc_wcs_from_ansi(text);
  std::u16string out = w ? w : u"";
  qe_free(w);
  return out;
}

// What an 8-bit form sends: its text converted, an id unchanged.
const qe_wchar* sent_form(const char* format, const std::u16string& text) {
  return is_text_pointer(format) ? text.c_str() : reinterpret_cast<const qe_wchar*>(format);
}

// A format expanded with the call's arguments when formatting applies to it.
std::u16string expand(const qe_wchar* format, va_list ap) {
  std::vector<qe_wchar> out(kFormatUnits + 1);
  if (format_units(out.data(), kFormatUnits, 0, format, ap) < 0) return format;
  return out.data();
}

std::u16string expand(const char* format, va_list ap) {
  std::string out(4000, '\0');
  int n = std::vsnprintf(out.data(), out.size(), format, ap);
  if (n < 0) out = format;
  else out.resize(std::min<size_t>(size_t(n), out.size() - 1));
  return to_wide(out.c_str());
}

// The text a call sends: its format expanded with the call's arguments when
// formatting applies; an 8-bit text converted; an id passed on unchanged.
const qe_wchar* sent_text(const qe_wchar* format, va_list ap, std::u16string& text) {
  if (!qe_text_formatingW(format)) return format;
  text = expand(format, ap);
  return text.c_str();
}

const qe_wchar* sent_text(const char* format, va_list ap, std::u16string& text) {
  if (qe_text_formatingA(format)) text = expand(format, ap);
  else if (is_text_pointer(format)) text = to_wide(format);
  return sent_form(format, text);
}

// A null text travels as address 0: the server deletes the text or caption.
int32_t send_text(int command, uint32_t count, int tree, int object, uint32_t text_slot, const qe_wchar* text,
                  intptr_t last) {
  const intptr_t address = text_to_slot(text_slot, text);
  if (count_word_slots(count) == 3) return _qe_set_fkt(command, count, intptr_t(tree), intptr_t(object), address);
  return _qe_set_fkt(command, count, intptr_t(tree), intptr_t(object), address, last);
}

// The 16-bit text of reply slot `slot`, no further than the area reaches.
std::u16string reply_wide(const ArgumentArea& area, uint32_t slot) {
  std::u16string out;
  for (size_t at = size_t{4} * slot; at + 1 < area.bytes.size(); at += 2) {
    qe_wchar c;
    std::memcpy(&c, area.bytes.data() + at, 2);
    if (!c) break;
    out += c;
  }
  return out;
}

void put_wide(qe_wchar* buffer, const std::u16string& text) {
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(qe_wchar));
}

void put_ansi(char* buffer, const std::u16string& text) {
  char* a = alloc_ansi_from_unicode(text.c_str());
  std::strcpy(buffer, a ? a : "");
  qe_free(a);
}

// Reads a text through a request; the answer, with the text in `text`.
int32_t read_text(int command, uint32_t slots, int tree, int object, int extra, size_t reserve, std::u16string* text) {
  qe_queue_alloc(int32_t(reserve));
  auto area = current_area();
  if (!area) return -1;
  const uint32_t reply = slots == 4 ? 2 + 2 : 3;
  const int32_t answer = slots == 4 ? send(command, 4, tree, object, slot_address(*area, reply), extra)
                                    : send(command, 3, tree, object, slot_address(*area, reply));
  if (!failed(answer)) *text = reply_wide(*area, reply);
  return failed(answer) ? -1 : answer;
}

void put_text(qe_wchar* buffer, const std::u16string& text) { put_wide(buffer, text); }
void put_text(char* buffer, const std::u16string& text) { put_ansi(buffer, text); }

// Reads a text into the caller's buffer, which is emptied first; with
// `only_whole` the text is copied only on the answer 1, else on any but -1.
template <class Unit>
int32_t text_into(Unit* buffer, int command, uint32_t slots, int tree, int object, int extra, size_t reserve,
                  bool only_whole) {
  if (buffer) buffer[0] = 0;
  std::u16string text;
  const int32_t r = read_text(command, slots, tree, object, extra, reserve, &text);
  if ((only_whole ? r == 1 : r != -1) && buffer) put_text(buffer, text);
  return r;
}

std::vector<qe_wchar> digits(long value) {
  char b[16];
  std::snprintf(b, sizeof b, "%5ld", value);
  std::vector<qe_wchar> out;
  for (const char* p = b; *p; ++p) out.push_back(qe_wchar(*p));
  return out;
}

// The icon sequence's eight codes; empty when refused.
std::vector<qe_wchar> icon_codes(int size, int color, int icon, int size_limit, int icon_limit) {
  const int mapped = color == 253 ? -3 : color == 255 ? -1 : color;
  const bool symbol = (icon & 0xFF00) == 0x8000;
  const int number = symbol ? icon & 0xFF : icon;
  if (size >= size_limit || mapped >= 128 || number > icon_limit) return {};
  std::vector<qe_wchar> out{qe_wchar(4), qe_wchar(symbol ? '/' : size + '0'), qe_wchar(symbol ? '/' : mapped + '0')};
  for (qe_wchar c : digits(number)) out.push_back(c);
  while (out.size() < 8) out.push_back(u' ');
  out.resize(8);
  return out;
}

}  // namespace

// Pages of a memory list as lines: every CR or LF ends one; a last line
// without an end is dropped. Lines of any length are kept whole.
std::vector<std::string> page_lines(int kind, int tree, int object, int width) {
  std::vector<std::string> lines;
  std::string line;
  int32_t start = 0;
  for (;;) {
    void* data = nullptr;
    const int32_t answer = qe_get_memlist(kind, tree, object, start, &data);
    auto area = current_area();
    if (answer < 1 || failed(answer) || !data || !area) break;
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t room = size_t(area->bytes.data() + area->bytes.size() - p);
    const size_t unit = width == 2 ? 2 : 1;
    for (size_t at = 0; at + unit <= room; at += unit) {
      uint16_t c = p[at];
      if (unit == 2) std::memcpy(&c, p + at, 2);
      if (c == 0) break;
      if (c == '\r' || c == '\n') {
        lines.push_back(std::move(line));
        line.clear();
        continue;
      }
      line.append(reinterpret_cast<const char*>(p + at), unit);
    }
    start += answer;
  }
  return lines;
}

}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_text_formatingA(const char* text) {
  if (!(qe_set_text_formating(-1) & 1) || !is_text_pointer(text)) return 0;
  return std::strchr(text, 4) || std::strchr(text, 5) ? 0 : 1;
}

QE_API int qe_text_formatingW(const qe_wchar* text) {
  if (!(qe_set_text_formating(-1) & 1) || !is_text_pointer(text)) return 0;
  for (const qe_wchar* p = text; *p; ++p)
    if (*p == 4 || *p == 0xFFFF) return 0;
  return 1;
}

QE_API int qe_set_textW(int tree, int object, const qe_wchar* format, int line, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, line);
  format = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_text, kSetTextCount, tree, object, 4, format, line);
}

QE_API int qe_set_textA(int tree, int object, const char* format, int line, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, line);
  const qe_wchar* sent = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_text, kSetTextCount, tree, object, 4, sent, line);
}

QE_API int qe_change_textW(int tree, int object, const qe_wchar* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  format = sent_text(format, ap, text);
  va_end(ap);
  const int32_t r = send_text(QE_CMD_set_text, kChangeTextCount, tree, object, 4, format, -1);
  qe_flush();
  return r;
}

QE_API int qe_change_textA(int tree, int object, const char* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  const qe_wchar* sent = sent_text(format, ap, text);
  va_end(ap);
  const int32_t r = send_text(QE_CMD_set_text, kChangeTextCount, tree, object, 4, sent, -1);
  qe_flush();
  return r;
}

QE_API int qe_set_text_from(int tree, int object, int a, int b, int c) {
  return send(QE_CMD_set_text_from, 5, tree, object, a, b, c);
}

QE_API int qe_set_data_reference(int tree, int object, int a, int b, int c) {
  return qe_set_text_from(tree, object, a, b, c);
}

QE_API int qe_set_obj_helpW(int tree, int object, const qe_wchar* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  format = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_obj_help, kSetHelpCount, tree, object, 3, format ? format : u"", 0);
}

QE_API int qe_set_obj_helpA(int tree, int object, const char* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  const qe_wchar* sent = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_obj_help, kSetHelpCount, tree, object, 3, sent ? sent : u"", 0);
}

QE_API int qe_set_captionW(int tree, int object, const qe_wchar* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  format = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_caption, kSetCaptionCount, tree, object, 3, format, 0);
}

QE_API int qe_set_captionA(int tree, int object, const char* format, ...) {
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  const qe_wchar* sent = sent_text(format, ap, text);
  va_end(ap);
  return send_text(QE_CMD_set_caption, kSetCaptionCount, tree, object, 3, sent, 0);
}

QE_API int qe_get_captionW(int tree, int object, qe_wchar* buffer) {
  return text_into(buffer, QE_CMD_get_caption, 3, tree, object, 0, 1000, true);
}

QE_API int qe_get_captionA(int tree, int object, char* buffer) {
  return text_into(buffer, QE_CMD_get_caption, 3, tree, object, 0, 1000, true);
}

QE_API int qe_get_textW(int tree, int object, qe_wchar* buffer, int line) {
  return text_into(buffer, QE_CMD_get_text, 4, tree, object, line, 250, false);
}

QE_API int qe_get_textA(int tree, int object, char* buffer, int line) {
  return text_into(buffer, QE_CMD_get_text, 4, tree, object, line, 250, false);
}

QE_API int qe_get_obj_helpW(int tree, int object, qe_wchar* buffer) {
  return text_into(buffer, QE_CMD_get_obj_help, 3, tree, object, 0, 1000, true);
}

QE_API int qe_get_obj_helpA(int tree, int object, char* buffer) {
  return text_into(buffer, QE_CMD_get_obj_help, 3, tree, object, 0, 1000, true);
}

QE_API int qe_get_text_widthW(int size, int font, const qe_wchar* text, int) {
  if (!is_text_pointer(text) || !*text) return 0;
  if (size & 0x80) size |= int(0xffffff00);
  const intptr_t address = text_to_slot(4, text);
  return _qe_set_fkt(QE_CMD_get_text_width, 3, intptr_t(size), intptr_t(font), address);
}

QE_API int qe_get_text_widthA(int size, int font, const char* text, int reserved) {
  if (!is_text_pointer(text) || !*text) return 0;
  const std::u16string wide = to_wide(text);
  return qe_get_text_widthW(size, font, wide.c_str(), reserved);
}

QE_API int _qe_sizeof_text(const qe_wchar* text, int* lines, const qe_wchar** starts) {
  int characters = 0, ends = 0;
  if (starts && text) starts[0] = text;
  const qe_wchar* p = text;
  bool ended = false;
  for (; p && *p; ++p) {
    ++characters;
    ended = false;
    if (*p == u'\r' || *p == u'\n') {
      if (*p == u'\r' && p[1] == u'\n') ++p;
      ++ends;
      ended = true;
      if (starts) starts[ends] = p + 1;
    }
  }
  if (lines) *lines = characters == 0 ? 0 : ends + (ended ? 0 : 1);
  return characters;
}

QE_API int qe_clip_read(int mode, void** text) {
  if (text) *text = nullptr;
  qe_flush();
  qe_write_protoA("\fqe_clip_read(%d,0x%x)", mode, unsigned(reinterpret_cast<uintptr_t>(text)));
  trace_skip_next_request();
  if (mode != QE_CLIP_TEXTA && mode != QE_CLIP_TEXTW) return 0;
  std::u16string all;
  int32_t start = 0;
  for (;;) {
    void* data = nullptr;
    const int32_t answer = qe_get_memlist(11, -1, -1, start, &data);
    auto area = current_area();
    if (answer < 1 || failed(answer) || !data || !area) break;
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t room = size_t(area->bytes.data() + area->bytes.size() - p) / 2;
    const size_t n = std::min(size_t(answer), room);
    for (size_t i = 0; i < n; ++i) {
      qe_wchar c;
      std::memcpy(&c, p + 2 * i, 2);
      all += c;
    }
    start += answer;
  }
  if (all.empty() || !text) return 0;
  if (mode == QE_CLIP_TEXTW) {
    *text = wcs_alloc_string(all.c_str());
    return *text ? int(all.size()) : 0;
  }
  // One unit may need three bytes: the 8-bit text gets a block of its own size.
  char* narrow = alloc_ansi_from_unicode(all.c_str());
  *text = narrow;
  return narrow ? int(std::strlen(narrow)) : 0;
}

QE_API void** __qe_get_textlist(int tree, int object, int* count, int width) {
  qe_write_protoA("\fqe_get_textlist(%d,%d,0x%x)", tree, object, unsigned(reinterpret_cast<uintptr_t>(count)));
  qe_flush();
  const std::vector<std::string> lines = page_lines(0, tree, object, width);
  void** list = nullptr;
  if (!lines.empty()) {
    list = static_cast<void**>(qe_calloc(long((lines.size() + 255) / 256 * 256), sizeof(void*)));
    for (size_t i = 0; list && i < lines.size(); ++i) {
      const size_t unit = width == 2 ? 2 : 1;
      auto* copy = static_cast<char*>(qe_alloc(long(lines[i].size() + unit)));
      if (!copy) continue;
      std::memcpy(copy, lines[i].data(), lines[i].size());
      std::memset(copy + lines[i].size(), 0, unit);
      list[i] = copy;
    }
  }
  if (count) *count = list ? int(lines.size()) : 0;
  qe_write_protoA("\x9dqe_get_textlist() = 0x%x", unsigned(reinterpret_cast<uintptr_t>(list)));
  return list;
}

QE_API qe_wchar** qe_get_textlistW(int tree, int object, int* count) {
  return reinterpret_cast<qe_wchar**>(__qe_get_textlist(tree, object, count, 2));
}

QE_API char** qe_get_textlistA(int tree, int object, int* count) {
  int n = 0;
  auto** list = reinterpret_cast<void**>(__qe_get_textlist(tree, object, &n, 2));
  // Each line gets a block of its 8-bit size: one unit may need three bytes.
  for (int i = 0; list && i < n; ++i) {
    if (!list[i]) continue;
    char* narrow = alloc_ansi_from_unicode(static_cast<const qe_wchar*>(list[i]));
    qe_free(list[i]);
    list[i] = narrow;
  }
  if (count) *count = n;
  return reinterpret_cast<char**>(list);
}

QE_API int qe_free_list(void* list, int count) {
  if (!list) return 0;
  auto** texts = static_cast<void**>(list);
  for (int i = 0; i < count; ++i)
    if (texts[i]) qe_free(texts[i]);
  qe_free(list);
  return 0;
}

QE_API void* convert_list_from_ansi(const void* list, int count, qe_wchar** single, qe_wchar*** array) {
  if (count == -1) {
    qe_wchar* text = alloc_wcs_from_ansi(static_cast<const char*>(list));
    if (single) *single = text;
    return text;
  }
  if (!list || count <= 0) return nullptr;
  auto* lines = static_cast<const char* const*>(list);
  auto** out = static_cast<qe_wchar**>(qe_calloc(count, sizeof(qe_wchar*)));
  for (int i = 0; out && i < count; ++i) out[i] = lines[i] ? alloc_wcs_from_ansi(lines[i]) : nullptr;
  if (array) *array = out;
  return out;
}

QE_API int qe_make_text_ctrlW(qe_wchar* buffer, int p1, int p2, int p3, int p4) {
  if (!buffer) return 4;
  buffer[0] = QE_TXT_CTRLW;
  buffer[1] = qe_wchar(p1 + '0');
  buffer[2] = qe_wchar(p3 + '0');
  buffer[3] = qe_wchar(p4 + '0' + (p2 >= 8 ? p2 * 1024 : 0));
  buffer[4] = 0;
  return 4;
}

QE_API int qe_make_text_ctrlA(char* buffer, int p1, int, int p3, int p4) {
  if (!buffer) return 4;
  buffer[0] = QE_TXT_CTRLA;
  buffer[1] = char(p1 + '0');
  buffer[2] = char(p3 + '0');
  buffer[3] = char(p4 + '0');
  buffer[4] = 0;
  return 4;
}

QE_API int qe_make_text_iconW(qe_wchar* buffer, int size, int color, int icon) {
  if (!buffer) return 8;
  const std::vector<qe_wchar> codes = icon_codes(size, color, icon, 128, 0x7fff);
  buffer[0] = 0;
  if (codes.empty()) return 0;
  std::copy(codes.begin(), codes.end(), buffer);
  buffer[8] = 0;
  return 8;
}

QE_API int qe_make_text_iconA(char* buffer, int size, int color, int icon) {
  if (!buffer) return 8;
  const std::vector<qe_wchar> codes = icon_codes(size, color, icon, 64, 32000);
  buffer[0] = 0;
  if (codes.empty()) return 0;
  for (size_t i = 0; i < codes.size(); ++i) buffer[i] = char(codes[i]);
  buffer[8] = 0;
  return 8;
}

}  // extern "C"
