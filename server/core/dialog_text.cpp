#include "server/core/dialog_text.h"

#include <algorithm>
#include <array>
#include <string>

namespace qe {
namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

std::u16string marker_of(int32_t number) {
  const std::string digits = std::to_string(number);
  std::u16string m = u"#";
  for (char c : digits) m += char16_t(c);
  return m + u"#";
}

}  // namespace

bool find_dialog_section(std::u16string_view text, int32_t number, DialogSection* out) {
  const std::u16string marker = marker_of(number);
  const size_t at = text.find(marker);
  if (at == std::u16string_view::npos) return false;
  size_t body = at + marker.size();
  // The marker stands on its own line: its line end is not the section's.
  if (body < text.size() && text[body] == u'\r') ++body;
  if (body < text.size() && text[body] == u'\n') ++body;
  size_t end = body;
  while (end < text.size() && !(text[end] == u'#' && end + 1 < text.size() && is_digit(text[end + 1]))) ++end;
  if (out) *out = {at, body, end};
  return true;
}

std::u16string_view dialog_section_text(std::u16string_view text, const DialogSection& s) {
  size_t end = s.end;
  while (end > s.body && is_line_end(text[end - 1])) --end;
  return text.substr(s.body, end - s.body);
}

int32_t copy_dialog_section(std::u16string_view text, int32_t number, char16_t* buffer, int32_t size, int32_t start) {
  DialogSection s;
  if (!find_dialog_section(text, number, &s)) return -1;
  const std::u16string_view body = dialog_section_text(text, s);
  const auto length = int32_t(body.size());
  if (!buffer) return length;
  if (size <= 0) return 0;
  const int32_t from = std::clamp(start, 0, length);
  // The terminator always lies inside the buffer.
  const int32_t n = std::min(length - from, size - 1);
  std::copy_n(body.data() + from, n, buffer);
  buffer[n] = 0;
  return start > 0 ? n : length;
}

std::u16string with_dialog_section(std::u16string_view text, int32_t number, std::u16string_view body) {
  DialogSection s;
  if (!find_dialog_section(text, number, &s)) {
    std::u16string out(text);
    out += u"\n" + marker_of(number) + u"\n";
    out += body;
    return out;
  }
  std::u16string out(text.substr(0, s.marker));
  out += marker_of(number) + u"\n";
  out += body;
  if (s.end < text.size()) {
    out += u"\n";
    out += text.substr(s.end);
  }
  return out;
}

int32_t normalize_dialog_buttons(int32_t* b1, int32_t* b2, int32_t* b3) {
  std::array<int32_t, 3> b{*b1, *b2, *b3};
  // Every missing button moves behind the given ones, also two in a row.
  std::stable_partition(b.begin(), b.end(), [](int32_t t) { return t != -1; });
  const auto has = [&](int32_t t) { return std::find(b.begin(), b.end(), t) != b.end(); };
  const bool cancel = has(kButtonCancel), ok = has(kButtonOk), cont = has(kButtonContinue), yes = has(kButtonYes),
             no = has(kButtonNo);
  if (cancel && cont && !ok && !yes && !no) b = {kButtonCancel, kButtonContinue, -1};
  else if (cancel && ok && !yes && !cont && !no) b = {kButtonCancel, kButtonOk, -1};
  else if (no && cont && yes && !cancel && !ok) b = {kButtonNo, kButtonContinue, kButtonYes};
  else if (no && cancel && yes && !ok) b = {kButtonNo, kButtonCancel, kButtonYes};
  else if (no && yes && !cancel && !ok && !cont) b = {kButtonNo, kButtonYes, -1};
  *b1 = b[0], *b2 = b[1], *b3 = b[2];
  return int32_t(std::count_if(b.begin(), b.end(), [](int32_t t) { return t != -1; }));
}

}  // namespace qe
