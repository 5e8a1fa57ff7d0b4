#include "editors/vecedit/vecedit_scale.h"

#include "library/Sarvint9.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_send.h"

namespace qe::vecedit {

namespace {

uint8_t colour_byte(int32_t colour) { return colour < 0 ? kNoColour : static_cast<uint8_t>(colour); }
int32_t colour_read(uint8_t b) { return b == kNoColour ? -1 : b; }

vector_element make(int kind, int p1 = 0, int p2 = 0, int p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(kind);
  e.p1 = static_cast<uint8_t>(p1);
  e.p2 = static_cast<uint8_t>(p2);
  e.p3 = static_cast<uint8_t>(p3);
  e.value1 = v1;
  e.value2 = v2;
  return e;
}

int32_t pack_bytes(const int32_t v[4]) {
  const uint32_t w = (static_cast<uint32_t>(v[0]) & 0xff) | (static_cast<uint32_t>(v[1]) & 0xff) << 8 |
                     (static_cast<uint32_t>(v[2]) & 0xff) << 16 | (static_cast<uint32_t>(v[3] / 4) & 0xff) << 24;
  return static_cast<int32_t>(w);
}

void unpack_bytes(int32_t word, int32_t v[4]) {
  const uint32_t w = static_cast<uint32_t>(word);
  v[0] = w & 0xff;
  v[1] = (w >> 8) & 0xff;
  v[2] = (w >> 16) & 0xff;
  v[3] = ((w >> 24) & 0xff) * 4;
}

int32_t pack_three(const int32_t c[3]) {
  const uint32_t w = (static_cast<uint32_t>(c[0]) & 0xff) | (static_cast<uint32_t>(c[1]) & 0xff) << 8 |
                     (static_cast<uint32_t>(c[2]) & 0xff) << 16;
  return static_cast<int32_t>(w << 8);
}

void unpack_three(int32_t word, int32_t c[3]) {
  const uint32_t w = static_cast<uint32_t>(word) >> 8;
  c[0] = w & 0xff;
  c[1] = (w >> 8) & 0xff;
  c[2] = (w >> 16) & 0xff;
}

void append_level(std::vector<vector_element>& out, const mark_record& m) {
  out.push_back(make(kScaleMark, colour_byte(m.colour), m.flags, m.kind,
                     (m.width & 0x3ff) | (m.third & 0x3ff) << 10 | (m.length & 0x3ff) << 20,
                     static_cast<int32_t>(static_cast<uint32_t>(m.offset2) << 16 | (m.offset1 & 0xffff))));
  if (m.flags & 0x2)
    out.push_back(make(kFont, colour_byte(m.font_colour), m.font_value3, m.font_value2, m.font_value1, m.font_size));
  if ((m.line_width > 0 && m.line_colour != -2) || m.line_style1 != 0 || m.line_style2 != 0)
    out.push_back(make(kLineAttr, colour_byte(m.line_colour), 0, 0,
                       static_cast<int32_t>(static_cast<uint32_t>(m.line_style1) << 16),
                       static_cast<int32_t>(static_cast<uint32_t>(m.line_style2) << 16 | (m.line_width & 0xffff))));
  out.push_back(make(kFillAttr, colour_byte(m.fill_colour), 0, m.fill_value3, m.fill_value1, m.fill_value2));
  out.push_back(make(kWriteMode, 0, 0, 0, pack_three(m.write1), pack_three(m.write2)));
  if (m.rotation_flag) out.push_back(make(kRotate, 0, 0, m.rotation_flag, m.angle));
  if (m.flags & 0x44)
    out.push_back(make(kShadow, colour_byte(m.shadow_colour), 1, colour_byte(m.shadow_colour2),
                       (m.flags & 0x40) ? pack_bytes(m.shadow) : 0, (m.flags & 0x4) ? pack_bytes(m.shadow2) : 0));
  if (m.flags & 0x88)
    out.push_back(make(kFaceEffect, colour_byte(m.face_colour), 3, colour_byte(m.face_colour2),
                       (m.flags & 0x80) ? pack_bytes(m.face) : 0, (m.flags & 0x8) ? pack_bytes(m.face2) : 0));
}

std::u16string bounded(const char16_t* text) {
  std::u16string s;
  for (int i = 0; i < kLabelChars && text[i]; ++i) s += text[i];
  return s;
}

// The text behind `key` up to the next ';', at most kLabelChars.
void label_after(const std::u16string& text, const std::u16string& key, char16_t* out) {
  out[0] = 0;
  const size_t at = text.find(key);
  if (at == std::u16string::npos) return;
  const size_t from = at + key.size();
  const size_t end = std::min(text.find(u';', from), text.size());
  const size_t n = std::min<size_t>(end - from, kLabelChars);
  std::copy_n(text.data() + from, n, out);
  out[n] = 0;
}

bool is_scale_shape(int kind) {
  switch (kind) {
    case kLine: case kRect: case kFrect: case kEllipse: case kFellipse: case kEllipseArc: case kEllipsePie:
    case kTextBox: case kBitmapBox: case kGroupEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

int scale_base(int kind) {
  switch (kind) {
    case kLine: return 1;
    case kEllipse: case kFellipse: case kEllipseArc: case kEllipsePie: return 14;
    default: return 0;
  }
}

std::vector<vector_element> encode_scale(const vecedit_state& state) {
  const scale_settings& sc = state.scale;
  std::vector<vector_element> out;
  const int32_t low = (sc.label_kind ? sc.label_step : sc.mark_count) & 0xffff;
  const int32_t high = ((sc.sub_count & 0xff) + 256 * sc.sub_sub_count) & 0xffff;
  out.push_back(make(kScale, 0, sc.label_kind, sc.flags, static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low),
                     static_cast<int32_t>(static_cast<uint32_t>(sc.last) << 16 | (sc.first & 0xffff))));
  const std::u16string text = u"FIRST=" + bounded(sc.first_label) + u";LAST=" + bounded(sc.last_label);
  out.push_back(make(kTextW, 0, 0, sc.label_position, payload_textw(text.c_str())));
  append_level(out, sc.marks[0]);
  if (sc.sub_count != 0) {
    append_level(out, sc.marks[1]);
    if (sc.sub_sub_count != 0) append_level(out, sc.marks[2]);
  }
  if (out.size() > static_cast<size_t>(kScaleMaxElements)) out.resize(kScaleMaxElements);
  return out;
}

void default_scale(const vecedit_state& state, scale_settings& out) {
  out = scale_settings{};
  out.mark_count = 1;
  const int32_t width = std::max<int32_t>(1, state.line_thickness & 0x7fffffff);
  static constexpr int kTimes[3] = {8, 4, 2};
  for (int i = 0; i < 3; ++i) {
    out.marks[i].width = width;
    out.marks[i].length = std::min<int32_t>(width * kTimes[i], 0x3ff);
  }
}

void decode_scale_group(const vector_element* elements, int n, scale_settings& out) {
  out = scale_settings{};
  if (!elements || n <= 0 || kind_of(elements[0]) != kScale) return;
  const vector_element& s = elements[0];
  out.label_kind = s.p2;
  out.flags = s.p3;
  const uint32_t p0 = static_cast<uint32_t>(s.value1);
  if (out.label_kind) out.label_step = p0 & 0xffff;
  else out.mark_count = p0 & 0xffff;
  out.sub_count = (p0 >> 16) & 0xff;
  out.sub_sub_count = (p0 >> 24) & 0xff;
  out.first = static_cast<int16_t>(s.value2 & 0xffff);
  out.last = static_cast<int16_t>((static_cast<uint32_t>(s.value2) >> 16) & 0xffff);
  int level = -1;
  for (int i = 1; i < n; ++i) {
    const vector_element& e = elements[i];
    const int kind = kind_of(e);
    if (kind == kTextW && level < 0) {
      out.label_position = e.p3;
      const char16_t* t = payload_text16(e.value1);
      std::u16string text;
      // Labels beyond their limit are cut, a text without end too.
      for (int k = 0; t && t[k] && k < 4096; ++k) text += t[k];
      label_after(text, u"FIRST=", out.first_label);
      label_after(text, u"LAST=", out.last_label);
      continue;
    }
    if (kind == kScaleMark) {
      if (++level >= 3) break;
      mark_record& m = out.marks[level];
      m.colour = colour_read(e.p1);
      m.flags = e.p2;
      m.kind = e.p3;
      const uint32_t w = static_cast<uint32_t>(e.value1);
      m.width = w & 0x3ff;
      m.third = (w >> 10) & 0x3ff;
      m.length = (w >> 20) & 0x3ff;
      m.offset1 = static_cast<int16_t>(e.value2 & 0xffff);
      m.offset2 = static_cast<int16_t>((static_cast<uint32_t>(e.value2) >> 16) & 0xffff);
      continue;
    }
    if (level < 0) continue;
    mark_record& m = out.marks[level];
    switch (kind) {
      case kFont:
        m.font_colour = colour_read(e.p1);
        m.font_value3 = e.p2;
        m.font_value2 = e.p3;
        m.font_value1 = e.value1;
        m.font_size = e.value2;
        break;
      case kLineAttr:
        m.line_colour = colour_read(e.p1);
        m.line_style1 = static_cast<int16_t>((static_cast<uint32_t>(e.value1) >> 16) & 0xffff);
        m.line_style2 = static_cast<int16_t>((static_cast<uint32_t>(e.value2) >> 16) & 0xffff);
        m.line_width = e.value2 & 0xffff;
        break;
      case kFillAttr:
        m.fill_colour = colour_read(e.p1);
        m.fill_value3 = e.p3;
        m.fill_value1 = e.value1;
        m.fill_value2 = e.value2;
        break;
      case kWriteMode:
        unpack_three(e.value1, m.write1);
        unpack_three(e.value2, m.write2);
        break;
      case kRotate:
        m.rotation_flag = e.p3;
        m.angle = e.value1;
        break;
      case kShadow:
        m.shadow_colour = colour_read(e.p1);
        m.shadow_colour2 = colour_read(e.p3);
        unpack_bytes(e.value1, m.shadow);
        unpack_bytes(e.value2, m.shadow2);
        break;
      case kFaceEffect:
        m.face_colour = colour_read(e.p1);
        m.face_colour2 = colour_read(e.p3);
        unpack_bytes(e.value1, m.face);
        unpack_bytes(e.value2, m.face2);
        break;
      default:
        break;
    }
  }
}

int scale_shape_of(const vecedit_state& state, int figure) {
  if (!state.elements || figure < 0 || figure >= state.count) return -1;
  const int start = figure_start(state, figure);
  const int end = std::min(state.count, start + std::max(1, figure_length(state, start)));
  for (int i = start; i < end; ++i)
    if (scale_base(kind_of(state.elements[i]))) return i;
  return -1;
}

int scale_group_length(const vecedit_state& state, int shape, int* first) {
  if (first) *first = -1;
  if (!state.elements || shape < 0 || shape >= state.count) return 0;
  int i = shape + 1;
  // A scale group stands behind the shape, before any other element of it.
  for (; i < state.count; ++i) {
    const int kind = kind_of(state.elements[i]);
    if (kind == kScale) break;
    if (is_figure_starter(kind) || is_scale_shape(kind)) return 0;
  }
  if (i >= state.count) return 0;
  int end = i + 1;
  while (end < state.count) {
    const int kind = kind_of(state.elements[end]);
    if (is_figure_starter(kind) || is_scale_shape(kind) || kind == kScale) break;
    ++end;
  }
  if (first) *first = i;
  return end - i;
}

void decode_scale(vecedit_state& state) {
  const int shape = scale_shape_of(state, state.current);
  int first = -1;
  const int n = scale_group_length(state, shape, &first);
  if (n > 0) decode_scale_group(state.elements + first, n, state.scale);
  else default_scale(state, state.scale);
  set_panel_flags(state.scale.flags);
}

bool write_scale(vecedit_state& state) {
  const int shape = scale_shape_of(state, state.current);
  if (shape < 0) return false;
  int first = -1;
  const int old = scale_group_length(state, shape, &first);
  std::vector<vector_element> fresh = encode_scale(state);
  if (old > 0) {
    free_element_payloads(state.elements + first, old);
    vecedit_remove_elements(state, first, old);
  }
  if (!vecedit_insert_elements(state, shape + 1, fresh.data(), static_cast<int>(fresh.size()))) {
    free_element_payloads(fresh.data(), static_cast<int>(fresh.size()));
    return false;
  }
  return true;
}

void free_element_payloads(vector_element* elements, int count) {
  for (int i = 0; elements && i < count; ++i) {
    const int kind = kind_of(elements[i]);
    if (kind == kText || kind == kTextW || kind == kName || kind == kBitmap) {
      payload_release(elements[i].value1);
      elements[i].value1 = 0;
    }
  }
}

}  // namespace qe::vecedit
