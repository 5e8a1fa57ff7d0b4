// What the style dialogs edit: window styles, frame styles, control styles,
// the dialogue-box settings and the font choices, as rules over the design
// header (the dialogs only show and read their controls).
#pragma once

#include <cstdint>

#include "library/resources/design_file.h"

namespace qe::qedesign {

// Font lists: family positions and heights, as the main form and the
// dialogue-box dialog offer them.
inline constexpr int kFontFamilies[] = {32, 0, 16, 56, 48, 40, 8};
inline constexpr int kFontHeights[] = {8, 10, 12, 14, 16, 18, 20, 24, 32};
inline constexpr int kFontBold = 2, kFontItalic = 4;
int family_position(int32_t font_type);     // position 2 for a code not listed
int height_position(int32_t font_height);   // position 2 for a height not listed
int32_t font_type_at(int family, bool bold, bool italic);
int32_t font_height_at(int position);

// Window styles: the four the dialog edits, by caption.
struct WindowStyleChoice {
  const char* caption;
  int style;
};
inline constexpr WindowStyleChoice kWindowStyles[] = {
    {"FORMULAR", 0}, {"LISTE", 1}, {"PARAMETERLISTE", 5}, {"TERMINAL", 6}};
inline constexpr int kWindowPairs = 6;
inline constexpr int kControlPairs = 4;
inline constexpr int kStyleBackup = 9;  // the last entry keeps the style while it is edited

// A (frame kind, width) pair of a style: kinds 0..13, widths 0..15; the width
// word's high half (a second width) stays as it is.
struct FramePair {
  int kind = 0;
  int width = 0;
};
FramePair window_pair(const design_style& s, int pair);
void set_window_pair(design_style& s, int pair, FramePair p);
FramePair control_pair(const control_style& s, int pair);
void set_control_pair(control_style& s, int pair, FramePair p);

// The window style's size (byte 0 of word 27, kept plus 10) and caption height
// (the low half of word 32, kept plus 15, and the design's menu height).
int window_size(const design_style& s);
void set_window_size(design_style& s, int size);
int caption_height(const design_header& h);
void set_caption_height(design_header& h, design_style& s, int height);
// The mode list: none, or one of the flags_b bits 0x4, 0x8, 0x10.
int window_mode(const design_header& h);
void set_window_mode(design_header& h, int position);

// Opening keeps the style in the last entry; OK copies "LISTE" to styles 3 and
// 8; Cancel takes the kept copy back.
void begin_window_style(design_header& h, int style);
void accept_window_style(design_header& h, int style);
void cancel_window_style(design_header& h, int style);

// Frame styles the dialog opens for, and what OK adds: entry 0 also sets
// entries 5 and 9 to its kind and width, and entry 16 to kind 10, width 2,
// first colour 0.
inline constexpr int kEditedFrames[] = {0, 3, 4, 11, 12};
void set_frame(frame_style& f, FramePair p);
void accept_frame(design_header& h, int entry);
// Entry 3's size (the dialogue-box byte 309, 24..74) and the switches of
// entries 3 and 11 (flags_b 0x1 and 0x2); -1 / none for other entries.
inline constexpr int kFrameSizeMin = 24, kFrameSizeMax = 74;
int frame_switch_bit(int entry);

// Control styles: colours 7 and 8 in words 8 and 9 of styles 0..5 when the
// dialog opens; OK copies the edited pairs into styles 0, 1 and 2.
void begin_control_styles(design_header& h);
void accept_control_styles(design_header& h, const control_style& edited);

// The dialogue-box settings: three lists and four switches over byte_settings.
struct DialogueBoxPage {
  int percent = 2;  // 80..150 in steps of 10
  int size = 4;     // 16..44 in steps of 4
  int spacing = 0;  // 4..24 in steps of 4
  bool switches[4] = {};
};
inline constexpr int kPercentEntries = 8, kSizeEntries = 8, kSpacingEntries = 6;
DialogueBoxPage dialogue_box_page(const design_header& h);
void store_dialogue_box_page(design_header& h, const DialogueBoxPage& p);

}  // namespace qe::qedesign
