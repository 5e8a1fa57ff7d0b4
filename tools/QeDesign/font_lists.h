// The choices of the font dialog: bitmap families and the system's faces per
// script group and font kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"

namespace qe::qedesign {

// The built-in family names and those of the "*.qef" files in fonts_dir (without
// the extension and one or two trailing digits), once each, sorted by byte value.
std::vector<std::string> bitmap_families(const std::string& fonts_dir);

struct Face {
  std::string name;
  uint32_t code_pages = 0;  // code-page bits of the face's font signature
  bool fixed_pitch = false;
};

// The system's faces as the dialog lists them: vertical faces and "DeReded" faces
// other than "DeReded12" (listed as "DeReded") left out, one entry per name with
// the code pages merged, sorted by name.
std::vector<Face> system_faces(const std::vector<qe::platform::FontFamily>& families);
// Names offered for a group (0..9) and a font kind (0..4).
std::vector<std::string> faces_for(const std::vector<Face>& faces, int group, int kind);

// Writes a name into the table (at most 39 bytes).
void set_face_name(char (&slot)[40], const std::string& name);

}  // namespace qe::qedesign
