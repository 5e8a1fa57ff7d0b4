// The icon editor's model: operations on a 32 x 32 icon in memory layout, the
// undo history, the command line and the icon file it writes.
#ifndef QE_TOOLS_ICONED_ICON_EDIT_H
#define QE_TOOLS_ICONED_ICON_EDIT_H

#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

#include "library/images/icon.h"

namespace qe::iconed {

constexpr int kTransparent = 255;
constexpr int kSide = 32;

enum class Shift { Left, Right, Up, Down };
enum class Layout { System, Windows };

// All pixels colour 15 and transparent.
void clear_pixels(icon_image& icon);
// A cleared icon with the header and the 16 colours of the system's icons.
icon_image blank_icon();
void shift(icon_image& icon, Shift direction);
void mirror_left_right(icon_image& icon);
void mirror_top_bottom(icon_image& icon);
// A quarter turn: (x, y) goes to (y, 31 - x).
void rotate(icon_image& icon);
// Fills the 4-connected region of (x, y)'s colour; false when nothing changed.
bool flood_fill(icon_image& icon, int x, int y, int colour);
// Copies the non-transparent pixels of source onto icon.
void insert_opaque(icon_image& icon, const icon_image& source);

// Up to 99 earlier states; pushing empties the redo list.
class History {
 public:
  static constexpr size_t kDepth = 99;
  void push(const icon_image& current);
  bool undo(icon_image& current);
  bool redo(icon_image& current);
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  size_t undo_size() const { return undo_.size(); }

 private:
  std::deque<icon_image> undo_;
  std::vector<icon_image> redo_;
};

// ".ico" appended unless the name already ends in ".ico" or ".ICO" after at least one character.
std::string with_icon_suffix(const std::string& name);

// The 766 bytes of an icon file: header and palette from the standard icon,
// pixels and mask from the edited one, converted when the Windows layout is chosen.
icon_image file_image(const icon_image& standard, const icon_image& edited, Layout layout);
// Writes a new file with mode 0666 (less the umask); false when it cannot be created or written.
[[nodiscard]] bool write_icon_file(const std::string& path, const icon_image& image);
// Saves the edited icon as a file; the modified flag is cleared only when the
// file was written, so that leaving still asks after a failure.
[[nodiscard]] bool save_icon_file(const std::string& path, const icon_image& standard, const icon_image& edited,
                                  Layout layout, bool& modified);

struct Options {
  bool usage = false;
  bool no_system_menu = false;
  std::string module;  // "-dm=": module mode when not empty
  std::string path;
  pid_t notify = 0;  // "-rs="
};
Options parse_options(const std::vector<std::string>& args);
// The usage lines after the banner.
const char* usage_text();

}  // namespace qe::iconed

#endif
