// The property dialog of bitmap objects (tree 28): the picture from a file or
// the bitmap pool, its scaling and pixel grid, sliders and handling.
#pragma once
#include <cstdint>
#include <string>

namespace qe::treeed {

inline constexpr int kBitmapDialogTree = 28;

// 1 when ended with OK, else 0.
int treeed_bitmap_dialog(int tree, int object);

// Zoom factors: a slider position p is the factor p + 1 (p >= 0) or p - 1.
int zoom_factor(int position);
int zoom_position(int factor);
// "%ld" for 1 or more, "1/%ld" for a reduction.
std::string zoom_label(int factor);
// A stored factor byte as the dialog reads it.
int read_zoom_factor(int8_t stored, uint32_t attr);

// Equal as paths: characters below 256 without case, '\' as '/'; a limit
// compares that many characters only (-1 all).
bool same_path(const std::u16string& a, const std::u16string& b, long limit = -1);
// The part after the last '/' or '\' (found at index 1 or later), else empty.
std::u16string base_name(const std::u16string& path);
// "<stem>_<n><extension>" with the first n for which `taken` says no.
std::u16string free_copy_name(const std::u16string& base, bool (*taken)(const std::u16string& name, void* user),
                              void* user);

// What OK does with a picture outside the installation's bitmaps.
struct CopyResult {
  std::u16string name;    // what the object is given
  std::u16string target;  // where it went (or should have gone)
  std::string error;      // why the copy failed; empty when done or needless
};
// Copies `file` into `bitmaps` (a directory path ending in '/'); `ask`
// decides on a different picture of the same name: true replaces it.
CopyResult copy_into_bitmaps(const std::u16string& file, const std::u16string& bitmaps,
                             bool (*ask)(const std::u16string& name));

}  // namespace qe::treeed
