// QePhoto's command line and the arithmetic of a copy: names, rectangles,
// the mode word and the shift that brings a window onto the screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qe {

struct PhotoOptions {
  bool usage = false;
  int depth = 24;
  std::string file;
  bool all = false;
  bool exit_after_copy = false;
  std::optional<long> window;  // "-w="
  bool window_invalid = false;  // "-w=" without a number
  bool size_given = false;
  int32_t x = -1, y = -1, width = -1, height = -1;

  bool direct() const { return all || window || window_invalid || size_given; }
};

PhotoOptions parse_photo_options(const std::vector<std::string>& args);

// 0 BMP, 10 PNG, 11 JPEG by the name's extension; -1 for any other.
int photo_format_of(const std::string& name);
const char* photo_extension(int format);

// Makes `name` end with `extension` (".bmp", ".jpg" or ".png").
std::string fix_extension(const std::string& name, const std::string& extension);

struct PhotoRect {
  int32_t x, y, width, height;
};

// The "-size=" rectangle when it lies on the screen, else the whole screen.
PhotoRect direct_rectangle(const PhotoOptions& o, int32_t screen_w, int32_t screen_h);
// Clipped to the screen; nothing when empty.
std::optional<PhotoRect> clip_to_screen(PhotoRect r, int32_t screen_w, int32_t screen_h);

// Depth in the low byte, quality (0 counting as 1) in bits 8 to 15.
int32_t photo_mode(int depth, int quality);

// The shift along one axis that brings [pos, pos + size) into [0, limit).
int32_t shift_onto_screen(int32_t pos, int32_t size, int32_t limit);

std::string quality_text(long quality);

// What the format selector's entry stands for: 0 BMP with 8 bits, 1 BMP with
// 24, 2 JPEG, 3 PNG (any other entry counts as 1).
struct SelectedFormat {
  int depth;
  int format;  // as photo_format_of
  const char* extension;
};
SelectedFormat selected_format(int entry);
// A name with a known image format takes `extension` in place of its own;
// any other name stays.
std::string replace_extension(const std::string& name, const std::string& extension);
// A name chosen in the file selector: a short one, or one without a known
// image format, gets the pattern's extension.
std::string chosen_name(const std::string& name, const std::string& extension);
// A name on another station: "host>/dir" or "host>c:/dir", the '>' before
// the first blank.
bool is_station_name(const std::string& name);

// Writes a 32-bit BMP with the 54-byte headers as 24 bits in place; false
// for any other image, which stays as it is.
bool bmp32_to_24(std::vector<uint8_t>& bmp);

}  // namespace qe
