// Fonts: faces found by a Windows-style logical description, their text
// metrics, measuring and drawing of finished code points (no shaping, no bidi:
// callers order and shape text themselves), coverage masks for rotated text,
// the list of font families, process-private font files and raw font tables.
// Works without a display. Face names are UTF-8; text is UTF-16.
//
// A Font may be used by one thread at a time; different Fonts and the free
// functions may be used from several threads.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx.h"

namespace qe::platform {

// Windows character sets as LOGFONT and TEXTMETRIC carry them.
inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kSymbolCharset = 2;
inline constexpr uint8_t kShiftJisCharset = 128;
inline constexpr uint8_t kHangulCharset = 129;
inline constexpr uint8_t kGb2312Charset = 134;
inline constexpr uint8_t kChineseBig5Charset = 136;
inline constexpr uint8_t kOemCharset = 255;

// tmPitchAndFamily bits. Note Windows' naming: kPitchVariable (TMPF_FIXED_PITCH)
// is set for proportional faces.
inline constexpr uint8_t kPitchVariable = 0x01;
inline constexpr uint8_t kPitchVector = 0x02;
inline constexpr uint8_t kPitchTrueType = 0x04;
inline constexpr uint8_t kFamilyRoman = 0x10;
inline constexpr uint8_t kFamilySwiss = 0x20;
inline constexpr uint8_t kFamilyModern = 0x30;
inline constexpr uint8_t kFamilyScript = 0x40;
inline constexpr uint8_t kFamilyDecorative = 0x50;

// Heights beyond this many pixels are refused.
inline constexpr int32_t kMaxFontHeight = 2048;

enum class Pitch : uint8_t { Default, Fixed, Variable };
enum class FontQuality : uint8_t { Antialiased, Mono };

// What LOGFONT asks for.
struct FontRequest {
  std::string face;     // family name; empty: the default face
  int32_t height = 0;   // < 0 character height (em) in pixels, > 0 cell height, 0 default (cell 16)
  int32_t width = 0;    // average character width in pixels; 0 keeps the face's proportions
  int32_t weight = 0;   // 1..1000 as usWeightClass; 0 = 400
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  uint8_t charset = kDefaultCharset;
  Pitch pitch = Pitch::Default;
  FontQuality quality = FontQuality::Antialiased;
};

// TEXTMETRIC as the callers read it. Characters are UTF-16 code units.
struct TextMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internal_leading = 0;
  int32_t external_leading = 0;
  int32_t ave_char_width = 0;
  int32_t max_char_width = 0;
  int32_t weight = 0;
  int32_t overhang = 0;
  char16_t first_char = 0;
  char16_t last_char = 0;
  char16_t default_char = 0;
  char16_t break_char = 0;
  bool italic = false;
  bool underlined = false;
  bool struck_out = false;
  uint8_t pitch_and_family = 0;
  uint8_t charset = 0;
};

// The ink of a string as 8-bit coverage, for callers that transform it.
struct CoverageMask {
  Rect box;                        // where the mask lies, relative to the text's top-left corner
  std::unique_ptr<Surface> alpha;  // A8 of the box's size; null when the text has no ink
  int32_t advance = 0;             // the text's width
};

class Font {
 public:
  // The face that best fits the request (exact family first, then the
  // configured substitutes); null when the request cannot be met (bad height,
  // no face at all).
  [[nodiscard]] static std::unique_ptr<Font> create(const FontRequest& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& face() const;  // the family actually used
  const std::string& file() const;  // its font file
  const TextMetrics& metrics() const;
  bool scalable() const;
  bool symbol_encoded() const;  // characters 0x20..0xFF map into U+F020..U+F0FF

  // Whether the face has its own glyph for the character (no default glyph).
  bool has_glyph(char32_t c) const;
  // Advance in pixels; characters without a glyph advance as the default glyph.
  int32_t advance(char32_t c) const;
  // Width (sum of advances, no kerning, plus the overhang) and height of a text.
  Size text_extent(std::u16string_view text) const;
  // Draws the text with (left, top) of its cell at `pos` (logical), anti-aliased
  // glyphs blended in the canvas's text colour over what is there; underline
  // and strike-out when requested. Returns the width.
  int32_t text_out(Canvas& canvas, Point pos, std::u16string_view text) const;
  // The text's coverage as text_out would draw it.
  [[nodiscard]] CoverageMask coverage_mask(std::u16string_view text) const;
  // A font table ("OS/2" as 'O' << 24 | 'S' << 16 | ...), or the whole file
  // for table 0. False when the face has no such table.
  [[nodiscard]] bool file_data(uint32_t table, std::vector<uint8_t>* out) const;

  // The glyph cache is on by default; off, every glyph is rendered anew (for
  // measurements).
  void set_glyph_cache(bool on);

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One font family as EnumFontFamilies lists it.
struct FontFamily {
  std::string name;
  std::string style;      // of the face describing the family (the regular one when there is one)
  int32_t weight = 400;
  bool italic = false;
  uint8_t charset = 0;    // the family's first character set
  uint8_t pitch_and_family = 0;  // LOGFONT's: 1 fixed, 2 variable pitch, family in bits 4..7
  bool scalable = true;
  bool private_file = false;     // added with font_add_file
  int32_t pixel_height = 0;      // bitmap faces: cell height of the face listed
  std::array<uint32_t, 4> unicode_ranges{};  // FONTSIGNATURE fsUsb
  std::array<uint32_t, 2> code_pages{};      // FONTSIGNATURE fsCsb
};

// Installed and process-private families, sorted by name.
std::vector<FontFamily> font_families();

// Makes the faces of a font file (TrueType, OpenType, Windows .fon/.fnt, ...)
// available to this process only. Returns the number of faces added; 0 when
// the file is missing or is not a usable font. Adding a file again counts up.
int font_add_file(const std::string& path);
// Counts down; the faces go at zero. False when the file was not added.
bool font_remove_file(const std::string& path);

// Uses `config_file` (a fontconfig file with the substitution rules) and
// `font_dirs` (the system's font directories when empty) from now on. Fonts
// already made stay valid. False when the file cannot be loaded. Without a
// call the installation's CONFIG/fonts.conf is used.
bool font_set_config(const std::string& config_file, const std::vector<std::string>& font_dirs = {});

}  // namespace qe::platform
