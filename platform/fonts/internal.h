// Shared inside the font layer: the one FreeType library and fontconfig
// configuration of the process, opened faces, process-private font files and
// the matching of requests to faces. Everything here runs with lock() held.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/font.h"

namespace qe::platform::fonts {

// Guards FreeType, fontconfig and the tables below.
std::mutex& lock();
FT_Library library();
// The configuration in use; the installation's (or, failing that, the
// system's) on first use. Null only when fontconfig cannot start at all.
FcConfig* config();
// Bumped whenever the set of faces changes (configuration, private files).
uint64_t generation();

// One opened face, shared by the Fonts that use it. Its charmap is chosen once
// at opening: Unicode, else the Windows symbol map, else the first.
struct Face {
  FT_Face ft = nullptr;
  std::string path;
  int index = 0;
  bool symbol = false;  // the symbol map is in use
  bool winfnt = false;  // a Windows FNT bitmap face
  ~Face();
};
// Null when FreeType cannot open it.
std::shared_ptr<Face> open_face(const std::string& path, int index);

// A face of a file added with font_add_file.
struct PrivateFace {
  std::string path;
  int index = 0;
  std::string family;
  std::string style;
  int32_t weight = 400;
  bool italic = false;
  bool scalable = true;
  bool symbol = false;
  int32_t pixel_height = 0;      // bitmap faces: cell height
  int32_t internal_leading = 0;  // bitmap faces
  uint8_t charset = 0;           // Windows FNT faces
};
std::vector<PrivateFace> private_faces();
bool is_private_file(const std::string& path);

// What a request resolved to.
struct Match {
  std::string path;
  int index = 0;
  std::string family;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};
[[nodiscard]] bool resolve(const FontRequest& request, Match* out);

// A face set to the size a request asks for, with its Windows metrics and
// where underline and strike-out go.
struct Sizing {
  TextMetrics tm;
  int32_t ppem = 0;
  int32_t bold_extra = 0;      // pixels each advance grows by synthetic bold
  FT_Pos bold_strength = 0;    // outline emboldening, 26.6
  int32_t underline_top = 0;   // rows below the baseline
  int32_t underline_size = 1;
  int32_t strike_top = 0;      // rows above the baseline
  int32_t strike_size = 1;
};
// Sets the face's active size for the request; false for a height or width
// out of range.
[[nodiscard]] bool size_face(const Face& face, const FontRequest& r, const Match& m, Sizing* out);

// The family bits of pitch and family (kFamilyRoman...) from OS/2's PANOSE and
// family class; fixed-pitch faces are kFamilyModern.
uint8_t family_bits(FT_Face f, bool fixed);

// Case-insensitive ASCII comparison, as Windows compares face names.
bool same_name(std::string_view a, std::string_view b);

// Windows code-page bits (FONTSIGNATURE fsCsb[0]) and the character set of
// each, in Windows' order of preference.
uint8_t charset_of_code_pages(uint32_t code_pages);
uint32_t code_page_bit_of_charset(uint8_t charset);

}  // namespace qe::platform::fonts
