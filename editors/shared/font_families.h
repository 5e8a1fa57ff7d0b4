// Font families for the editors' font blocks: the families installed on the
// system (shared between the designer and its editor tasks as the module
// "QeFontFamilies") and the family table of a resource's font blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe::editors {

// One installed family, the same in process memory and in "QeFontFamilies".
#pragma pack(push, 1)
struct installed_family {
  char reserved_text[64];
  char name[64];  // 8-bit, zero-terminated
  int32_t reserved_value;
  int32_t reserved;
  uint8_t reserved_bits[32];
};
#pragma pack(pop)
static_assert(sizeof(installed_family) == 168);
static_assert(offsetof(installed_family, name) == 64);
static_assert(offsetof(installed_family, reserved_value) == 128);
static_assert(offsetof(installed_family, reserved_bits) == 136);

inline constexpr const char* kFontFamiliesModule = "QeFontFamilies";

// A list of installed families: in "QeFontFamilies" (shared) or private.
struct font_families_handle {
  bool shared = false;
  int32_t count = 0;
  const installed_family* first = nullptr;
  std::vector<installed_family> own;  // the records of a private list
};

// The installed families with their style words cut off, neighbours that
// became equal merged.
std::vector<installed_family> read_installed_families();
// The same reduction of a sorted list of names.
std::vector<installed_family> families_from_names(const std::vector<std::string>& sorted_names);

// create 0: the shared list when there is a sound one, else a private read;
// create 1: read and publish as "QeFontFamilies" (private when that fails).
// None when the list cannot be had.
font_families_handle* open_font_families(int create);
void close_font_families(font_families_handle* handle);

// One entry of a font block's family table.
struct font_family {
  char16_t name[66];
  int32_t id;          // font number; the low three bits of a font word are its style
  uint8_t sizes[32];   // bit n: size n is offered
};

inline constexpr int32_t kDefaultFamily = 248;

// Copies name and id and adds the sizes the flags name (bit 0 size 8, ...,
// bit 7 size 24, bit 8 the larger and odd sizes).
void set_family_entry(font_family& entry, const char16_t* name, int32_t id, uint32_t size_flags);

// The standard families, then the font pool of `resource` (sorted by name
// when it has any). `default_word` names the default family.
std::vector<font_family> build_family_table(int resource, const char16_t* default_word);

bool has_size(const font_family& f, int size);

}  // namespace qe::editors
