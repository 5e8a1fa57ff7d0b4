// The tables of the resource pool editor: one per pool of the edited resource,
// their sorting, loading, free numbers and deleting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::pools {

constexpr int kTextPool = -2, kIconPool = -3, kBitmapPool = -4, kFontPool = -6, kVectorPool = -7;

struct PoolEntry {
  int32_t number = 0;
  char name[64] = {};
  std::u16string text;        // text and font pools
  std::vector<uint8_t> data;  // icon picture or vector image
  int32_t picture_button = -1, frame = -1;  // made by the placement palette
};

// The names of the built-in symbols, by index (number 0x8000 + index).
extern const char* const kSymbolNames[37];

// The table of a pool (one of the five pool ids); empty until loaded.
std::vector<PoolEntry>& pool_table(int pool);

// Texts and fonts: 1 by text, 2 by name, 3 by number; negative sorts descending.
int& pool_sort_mode();
// Orders a table as its pool is shown: texts and fonts by the sort mode, the others by name.
void sort_pool(int pool, std::vector<PoolEntry>& table);
// The texts' order: the first 99 characters, ASCII letters without case.
int compare_pool_texts(const std::u16string& a, const std::u16string& b);

// Reads a pool of the edited resource into its table; the entry count.
int load_pool(int pool, bool sorted);
int load_text_pool(bool sorted);
int load_icon_pool(bool sorted);
int load_bitmap_pool(bool sorted);
int load_font_pool(bool sorted);
int load_vector_pool(bool sorted);

// The position of `number` in a table, or -1.
int find_pool_number(const std::vector<PoolEntry>& table, int32_t number);
// The smallest number the table does not use: fonts 256, 512, ..., the others 0, 1, ...
int32_t next_free_pool_number(const std::vector<PoolEntry>& table, int pool);
// 1 with the name of bitmap-pool entry `number` (the table is loaded when empty).
int bitmap_pool_name(int32_t number, char* name, int size);

// Removes the entry at `position` from the pool and the table: the new count,
// or -1 (with the usage shown) while an object uses it.
int delete_pool_entry(int pool, int position);
// The lines "window\tobject\tnumber" of the objects using an entry, at most 2,500.
std::vector<std::string> pool_usage_lines(int pool, int32_t number);

}  // namespace qe::pools
