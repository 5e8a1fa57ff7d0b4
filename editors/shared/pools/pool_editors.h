// The small dialogs that create or change one pool entry, and the editor of
// a user character class.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::pools {

// The default name of a new entry of a pool ("FONT_ID_%ld" counts in 256s).
std::string default_entry_name(int pool, int32_t number);

// Position in the pool's table, or -1 for a new entry. Changes go to the
// edited resource when the user confirms.
void edit_text_entry(int position);
void edit_icon_entry(int position);
void edit_bitmap_entry(int position);
void edit_font_entry(int position);
void edit_vector_entry(int position);
// Edits a class table of 256 characters in place; non-zero when confirmed.
int edit_char_class(char16_t* table);

// 1 when the name may be given to the entry now called `current`: its own
// name, or one the edited resource does not use.
int entry_name_free(const char* name, const char* current);
// A BMP the bitmap pool takes: 4, 8, 24 or 32 bits per pixel, no compression.
bool pool_bmp_acceptable(const void* bmp, long size);

// A chosen file as the entry editors take it; false (nothing taken) when it
// cannot be read or is of a kind the pool refuses, which shows dialog 14 for
// pictures and vector objects. Icons: the image or the vector object it carries.
bool take_icon_file(const char16_t* path, std::vector<uint8_t>* contents);
bool take_bitmap_file(const char16_t* path, std::vector<uint8_t>* contents);
bool take_vector_file(const char16_t* path, std::vector<uint8_t>* contents);

// A copy of the vector object an image is or carries (an icon file whose last,
// wider than high, image is one), from qe_malloc; null otherwise.
void* icon_vector_object(const void* image, long* size);

// Gives the edit field a selection list: the optional first and second texts,
// then every family not among the exclusions.
void fill_font_choice(int tree, int object, const std::vector<std::string>& families,
                      const std::vector<std::string>& exclusions, const char16_t* first, const char16_t* second,
                      const char16_t* value);

}  // namespace qe::pools
