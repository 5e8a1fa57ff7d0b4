#include "tools/QeDesign/style_pages.h"

#include <algorithm>
#include <iterator>

namespace qe::qedesign {
namespace {

constexpr int kWindowPairWords[kWindowPairs] = {0, 4, 8, 12, 16, 20};
constexpr int kControlPairWords[kControlPairs] = {0, 4, 10, 14};
constexpr int kKinds = 14, kWidths = 16;
constexpr int kSizeWord = 27, kCaptionWord = 32;
constexpr int kSizeOffset = 10, kCaptionOffset = 15;
constexpr int32_t kModeBits[] = {0, 0x4, 0x8, 0x10};
constexpr int32_t kAllModeBits = 0x4 | 0x8 | 0x10;
constexpr int kListCopies[] = {3, 8};
constexpr int kControlColourWords[] = {8, 9};
constexpr int32_t kControlColours[] = {7, 8};
constexpr int kControlColourStyles = 6, kControlCopies = 3;
// byte_settings: 308 percent, 309 size, 310 spacing, the switches at 311,
// 313, 314 and 315 with their values for on and off.
struct SwitchByte {
  int index;
  uint8_t on, off;
};
constexpr SwitchByte kSwitchBytes[4] = {{3, 2, 1}, {5, 1, 0}, {6, 1, 0}, {7, 2, 0}};

template <size_t N>
int position_in(const int (&values)[N], int value, int fallback) {
  const auto* at = std::find(std::begin(values), std::end(values), value);
  return at == std::end(values) ? fallback : int(at - std::begin(values));
}

FramePair pair_at(const int32_t* words, int word) {
  return {words[word], words[word + 1] & 0xFFFF};
}
void set_pair_at(int32_t* words, int word, FramePair p) {
  words[word] = std::clamp(p.kind, 0, kKinds - 1);
  words[word + 1] = int32_t((uint32_t(words[word + 1]) & 0xFFFF0000u) | uint32_t(std::clamp(p.width, 0, kWidths - 1)));
}

int step_position(int value, int first, int step, int count) {
  return std::clamp((value - first) / step, 0, count - 1);
}

}  // namespace

int family_position(int32_t font_type) {
  return position_in(kFontFamilies, font_type & ~(kFontBold | kFontItalic), 2);
}
int height_position(int32_t font_height) { return position_in(kFontHeights, font_height, 2); }
int32_t font_type_at(int family, bool bold, bool italic) {
  const int f = family >= 0 && family < int(std::size(kFontFamilies)) ? family : 2;
  return kFontFamilies[f] + (bold ? kFontBold : 0) + (italic ? kFontItalic : 0);
}
int32_t font_height_at(int position) {
  return kFontHeights[position >= 0 && position < int(std::size(kFontHeights)) ? position : 2];
}

FramePair window_pair(const design_style& s, int pair) { return pair_at(s.word, kWindowPairWords[pair]); }
void set_window_pair(design_style& s, int pair, FramePair p) { set_pair_at(s.word, kWindowPairWords[pair], p); }
FramePair control_pair(const control_style& s, int pair) { return pair_at(s.word, kControlPairWords[pair]); }
void set_control_pair(control_style& s, int pair, FramePair p) { set_pair_at(s.word, kControlPairWords[pair], p); }

int window_size(const design_style& s) { return std::max(int(s.word[kSizeWord] & 0xFF) - kSizeOffset, 0); }
void set_window_size(design_style& s, int size) {
  const uint32_t byte = uint32_t(std::clamp(size, 0, 255 - kSizeOffset) + kSizeOffset);
  s.word[kSizeWord] = int32_t((uint32_t(s.word[kSizeWord]) & ~0xFFu) | byte);
}
int caption_height(const design_header& h) { return h.menu_height; }
void set_caption_height(design_header& h, design_style& s, int height) {
  height = std::clamp(height, 0, 0xFFFF - kCaptionOffset);
  h.menu_height = height;
  s.word[kCaptionWord] = int32_t((uint32_t(s.word[kCaptionWord]) & 0xFFFF0000u) | uint32_t(height + kCaptionOffset));
}
int window_mode(const design_header& h) {
  for (int i = 1; i < int(std::size(kModeBits)); ++i)
    if (h.flags_b & kModeBits[i]) return i;
  return 0;
}
void set_window_mode(design_header& h, int position) {
  const int p = std::clamp(position, 0, int(std::size(kModeBits)) - 1);
  h.flags_b = (h.flags_b & ~kAllModeBits) | kModeBits[p];
}

void begin_window_style(design_header& h, int style) { h.design_styles[kStyleBackup] = h.design_styles[style]; }
void accept_window_style(design_header& h, int style) {
  if (style != 1) return;
  for (int copy : kListCopies) h.design_styles[copy] = h.design_styles[1];
}
void cancel_window_style(design_header& h, int style) { h.design_styles[style] = h.design_styles[kStyleBackup]; }

void set_frame(frame_style& f, FramePair p) {
  f.kind = p.kind;
  f.width = std::clamp(p.width, 0, kWidths - 1);
}
void accept_frame(design_header& h, int entry) {
  if (entry != 0) return;
  const frame_style& f = h.frame_styles[0];
  for (int same : {5, 9}) h.frame_styles[same].kind = f.kind, h.frame_styles[same].width = f.width;
  h.frame_styles[16].kind = 10, h.frame_styles[16].width = 2, h.frame_styles[16].color_1 = 0;
}
int frame_switch_bit(int entry) { return entry == 3 ? 0x1 : entry == 11 ? 0x2 : 0; }

void begin_control_styles(design_header& h) {
  for (int s = 0; s < kControlColourStyles; ++s)
    for (int i = 0; i < 2; ++i) h.control_styles[s].word[kControlColourWords[i]] = kControlColours[i];
}
void accept_control_styles(design_header& h, const control_style& edited) {
  for (int s = 0; s < kControlCopies; ++s)
    for (int p = 0; p < kControlPairs; ++p) set_control_pair(h.control_styles[s], p, control_pair(edited, p));
}

DialogueBoxPage dialogue_box_page(const design_header& h) {
  DialogueBoxPage p;
  p.percent = step_position(h.byte_settings[0], 80, 10, kPercentEntries);
  p.size = step_position(h.byte_settings[1], 16, 4, kSizeEntries);
  p.spacing = step_position(h.byte_settings[2], 4, 4, kSpacingEntries);
  for (int i = 0; i < 4; ++i) p.switches[i] = h.byte_settings[kSwitchBytes[i].index] == kSwitchBytes[i].on;
  return p;
}
void store_dialogue_box_page(design_header& h, const DialogueBoxPage& p) {
  h.byte_settings[0] = uint8_t(80 + 10 * std::clamp(p.percent, 0, kPercentEntries - 1));
  h.byte_settings[1] = uint8_t(16 + 4 * std::clamp(p.size, 0, kSizeEntries - 1));
  h.byte_settings[2] = uint8_t(4 + 4 * std::clamp(p.spacing, 0, kSpacingEntries - 1));
  for (int i = 0; i < 4; ++i)
    h.byte_settings[kSwitchBytes[i].index] = p.switches[i] ? kSwitchBytes[i].on : kSwitchBytes[i].off;
}

}  // namespace qe::qedesign
