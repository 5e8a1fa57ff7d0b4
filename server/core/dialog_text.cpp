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

}  // namespace qe

namespace qe {
namespace {

struct DialogSizes {
  bool compact;
  int32_t reserve, usable, text_width, lines, line_height, excess, gap;
};

// Button size, box width and the lines that fit.
DialogSizes dialog_sizes(const DialogMetrics& d, int32_t* w) {
  DialogSizes s{};
  s.compact = d.sw < 600;
  s.reserve = s.compact ? 88 : 150;
  s.usable = d.sw > 2 * d.sh ? d.sw / 2 : d.sw;
  w[17] = d.button_width, w[18] = d.button_height;
  if (s.compact) {
    w[18] = 20;
    w[17] = std::min(w[17], (d.sw - 28) / 3);
  }
  s.text_width = std::min(d.widest, s.usable - s.reserve);
  s.lines = std::clamp(d.lines, 0, 20);
  s.line_height = std::max(d.line_height + (s.compact ? 0 : 1), 1);
  w[6] = w[7] = d.icon ? 48 : -1;
  const int32_t m = d.margin, n = std::clamp(d.buttons, 0, 3);
  w[2] = m + 60 + s.text_width + (d.icon ? 2 * m + 48 : m);
  const int32_t row = (n + 1) * m + n * w[17];
  if (w[2] < row) s.excess = row - w[2], w[2] = row;
  w[2] = std::min(w[2], s.usable - 16);
  s.gap = (w[2] - n * w[17]) / (n + 1);
  if (s.lines * s.line_height > d.sh - s.reserve) s.lines = std::max((d.sh - s.reserve) / s.line_height, 0);
  return s;
}

// Icon, text frame and the first text line.
void dialog_text_area(const DialogMetrics& d, const DialogSizes& s, int32_t* w) {
  const int32_t m = d.margin, cw = d.char_width, lh = s.line_height, l = s.lines;
  w[19] = s.excess / 2 + m + (s.compact ? 0 : 3 * cw) + (d.icon ? 48 + m : 0);
  w[21] = l;
  w[4] = s.compact ? m : m + 8;
  w[5] = std::min(s.compact ? -48 - m : -56 - m, -56);
  w[9] = -(l * lh + 2 * m);
  w[8] = w[19] - 3 * cw;
  w[10] = w[2] - w[8] - m;
  w[12] = d.frame_color;
  if (w[5] - m < w[9]) w[9] = w[5] - m;
  w[9] = std::min(w[9], -56);
  w[11] = -w[9] - m;
  w[20] = (l * lh) / 2 + w[11] / 2 - lh + w[9];
  if (w[5] < w[9] / 2 - 24) w[5] = w[9] / 2 - 24;
}

void dialog_buttons(const DialogMetrics& d, const DialogSizes& s, int32_t* w) {
  const int32_t m = d.margin, n = std::clamp(d.buttons, 0, 3), lh = s.line_height, l = s.lines;
  if (d.caption_mode == 0) {
    w[16] = w[9] - d.button_height - m / 2 - (l == 20 ? m : 0);
    if (l < 20) {
      if (w[5] < w[20] - (l - 1) * lh) w[20] = w[5] + (w[7] / 2 - (l * lh) / 2) + (l - 1) * lh;
      w[11] = 0;
    }
  } else {
    w[16] = w[9] - d.button_height - 2 - m;
  }
  w[1] = w[16] - m;
  w[3] = std::abs(w[1]);
  const bool spread = (d.placement & 0x2) || n == 1;
  const int32_t step = spread ? w[17] + s.gap : w[17] + m;
  const int32_t first = spread ? s.gap : w[2] - n * (w[17] + m);
  for (int32_t i = 0; i < n; ++i) w[13 + i] = first + i * step;
}

}  // namespace

void layout_dialog(const DialogMetrics& d, int32_t* w) {
  std::fill_n(w, kDialogLayoutWords, 0);
  const DialogSizes s = dialog_sizes(d, w);
  dialog_text_area(d, s, w);
  dialog_buttons(d, s, w);
  const int32_t m = d.margin;
  w[22] = d.font_height_value, w[23] = d.font_type_value;
  w[24] = d.window_color, w[25] = -1, w[26] = 0;
  if (d.caption_mode != 0) {
    w[8] = -4, w[10] = w[2] + 8, w[11] = std::abs(w[9]) + 16, w[20] += m / 2;
  }
  if (s.lines == 20) w[8] = m, w[10] = w[2] - 2 * m, w[11] = -(w[9] + m);
  // Round corners of the box need room below the buttons.
  const int32_t r = (w[18] / 2 - m) / 4 * 4;
  w[3] = std::abs(w[1]) + r, w[1] -= r;
  if (w[13] < r && d.buttons == 3) {
    w[0] = -r, w[4] += r, w[2] += 2 * r;
    for (int i : {13, 14, 15, 19}) w[i] += r;
  }
}

}  // namespace qe
