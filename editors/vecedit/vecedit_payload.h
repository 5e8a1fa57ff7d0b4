// The payloads of the editor's elements: texts and images live in blocks the
// editor owns, named in the elements by the library's payload handles. Each
// owned block carries a count of the lists (the edited one, undo and redo
// entries) that refer to it, so a shared image is freed once, by the last.
// The image table gives BITMAP_MEM elements a stable index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"

namespace qe::vecedit {

// A new owned block holding a copy of the bytes (count 1); 0 for none.
int32_t payload_new(const void* data, size_t size);
int32_t payload_text(const char* text);
int32_t payload_textw(const char16_t* text);
// Whether the handle names a block the editor made and still owns.
bool payload_owned(int32_t handle);
size_t payload_size(int32_t handle);
// A new owned copy: of an owned block whole, else of the 8-bit or 16-bit
// text the handle names (the library's texts end with a zero); 0 for none.
int32_t payload_copy_text(int32_t handle, bool wide);
void payload_retain(int32_t handle);
// One referrer less; the block is freed with the last. Handles the editor
// does not own are left alone.
void payload_release(int32_t handle);
// The 8-bit text of a handle (owned or the library's), null for none.
const char* payload_text8(int32_t handle);
const char16_t* payload_text16(int32_t handle);

// ---- The image table ----
struct ImageEntry {
  int32_t handle;  // an owned payload, 0: free
  int32_t size;
};
// The first free entry, else one more, takes a copy of the image; its index,
// -1 on failure.
int vecedit_image_add(const void* data, int32_t size);
// Enters the image of every BITMAP_MEM that names one and puts its index in
// value 1.
void vecedit_register_images(vector_element* elements, int n);
int image_table_length();
const ImageEntry* image_entry(int index);
// A copy for the server or a file: valid indexes become the image's handle
// and size, every other value stays. The copy is the library's heap block.
vector_element* vecedit_resolve_images(const vector_element* elements, int n);
// Frees the images of the entries not marked used and shortens the table to
// the highest used index + 1.
void image_table_release_unused(const std::vector<bool>& used);
// Empties the table (its images freed).
void image_table_clear();

}  // namespace qe::vecedit
