// QeBitmap's command line.
#ifndef QE_TOOLS_QEBITMAP_BITMAP_OPTIONS_H
#define QE_TOOLS_QEBITMAP_BITMAP_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace qe::bitmap {

constexpr const char* kGlyphModeName = "Font Editor";

struct Options {
  bool usage = false;
  std::string file;  // absolute unless remote
  std::optional<int> x, y;
  bool no_frame = false;
  std::string main_name;  // "-m=", at most 99 characters
  std::string title;      // "-T="
  bool create = false;
  std::string module_name;  // "-creat": named after the argument in front of it
  bool glyph_mode() const { return main_name == kGlyphModeName; }
};

Options parse_options(const std::vector<std::string>& args, const std::string& working_directory);
// The module of an image file: its name after the last '/' or '\'.
std::string module_name_of(const std::string& path);
// The usage lines after the first one and the banner.
const char* usage_text();

}  // namespace qe::bitmap

#endif
