// Icons, icon files, vector objects, PNG and JPEG images as 32-bit BMP images of a wanted size,
// kept in a small cache per window, with the colour effect the icon drawer
// chose (grey, light, pale, disabled, one colour).
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;

inline constexpr int kFlagNoCacheLookup = 293;
inline constexpr int kFlagCacheHitDrops = 302;
inline constexpr int kFlagNoCacheStore = 235;
inline constexpr int kFlagDisabledByBackground = 287;
inline constexpr int32_t kImageCacheSize = 20;

// One converted image of a window's cache.
struct image_cache_entry {
  const void* source;   // the key; null once the entry's copy failed
  int32_t source_size;  // bytes
  int32_t wanted;       // pixels
  int32_t result_size;  // bytes
  uint8_t* result;      // the converted BMP image, owned by the entry
};

// Effect tables: icon_colors equal to one of them selects its effect.
extern const uint8_t grey_colors[16];
extern const uint8_t light_colors[16];
extern const uint8_t pale_colors[16];
extern const uint8_t disabled_colors[16];
// Palette index of a one-colour icon; -1 none.
extern int32_t icon_mono_color;

// A new 32-bit BMP image of wanted x wanted from an icon file, a 766-byte
// icon image or a vector object of `source_size` bytes, or one that fits into
// wanted x wanted keeping its aspect from a PNG or JPEG image (at most 16
// Mpixel); null when it cannot be converted. *size_out (when given) receives its size.
uint8_t* get_display_bitmap(const uint8_t* image, int32_t source_size, int32_t wanted, long* size_out = nullptr);
// Every window's cache forgets the conversions of `source`.
void drop_image_cache_entry(const void* source);
// Frees a window's cache (the window goes).
void free_image_cache(window_rec* w);
// Changes the colours of a 32-bit BMP image in place: `effect` is one of the
// tables above, anything else means one colour.
void apply_image_effect(uint8_t* bmp, const uint8_t* effect);

}  // namespace qe
