// Icon images as the server holds them: the empty 766-byte icon image in its
// 768-byte buffer, the names of installed desktop icons, the notification
// icons by slot, and the checks an icon file or image block must pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

inline constexpr long kIconBufferBytes = 768;  // two spare bytes behind the image
inline constexpr int32_t kIconPixelsAt = 126;
inline constexpr int32_t kIconMaskAt = 638;
inline constexpr int32_t kMaskedColour = 15;  // what a transparent pixel carries in memory

// Icon slots with a meaning of their own.
inline constexpr int kFallbackIconSlot = 1;
inline constexpr int kLeftArrowSlot = 6;
inline constexpr int kUpArrowSlot = 8;
inline constexpr int kDownArrowSlot = 9;

// Writes the empty icon image (32 x 32, the 16 standard colours, pixels 0,
// no mask bit) into 766 bytes.
void init_empty_icon(uint8_t* image);
// A 768-byte block of the checked heap holding the empty icon; null on failure.
uint8_t* create_empty_icon();
// Whether pixel i (0..1023, bottom row first) is transparent in memory layout.
bool icon_pixel_masked(const uint8_t* image, int32_t i);

// Slots 37 to 39 take "Normal.ico", "Closed.ico" and "Opened.ico" (the
// tree-list symbols) of `directory` in memory layout; a file that is missing
// or no 766-byte icon leaves its slot as it was.
void load_tree_list_icons(const std::string& directory, uint8_t* const slots[3]);

// Names of desktop icons: entry i (1..99) gives the icon id -(100 + i).
inline constexpr int32_t kIconNames = 100;
inline constexpr int32_t kIconIdBase = -100;
struct IconName {
  char16_t* name = nullptr;  // checked heap; null: the entry is free
  int32_t use_count = 0;     // -1 for an icon that is not shared
};
IconName* icon_name_table();
// The first live entry (use count above 0) named `key`; 0 for none.
int32_t find_shared_icon(const std::u16string& key);
// The first free entry; 0 when all are taken.
int32_t free_icon_name();
// Frees the entry's name and clears it.
void clear_icon_name(int32_t entry);

// The notification icons: per slot the task that installed it, 0 when free.
// Slot n answers to the icon id -(950 + n).
inline constexpr int32_t kTrayIdBase = -950;
std::vector<intptr_t>& tray_icon_slots();

// Image kinds an icon can be held in.
inline constexpr int kIconFileType = 12;
inline constexpr int kVectorObjectType = 6;
// The size of the icon file or vector object in `data` when it lies wholly
// within `size` bytes (an icon file's directory entries included); 0 for
// anything else.
long checked_icon_size(const uint8_t* data, size_t size);

}  // namespace qe
