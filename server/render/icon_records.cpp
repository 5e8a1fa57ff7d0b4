#include "server/render/icon_records.h"

#include <cstring>

#include "library/files/files.h"
#include "library/images/icon.h"
#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"

namespace qe {
namespace {

// Red, green, blue of the 16 colours an empty icon carries.
constexpr uint8_t kIconColours[16][3] = {
    {0, 0, 0},     {191, 0, 0},   {0, 191, 0},   {178, 178, 0},   {0, 0, 191},   {191, 0, 191},
    {0, 191, 191}, {128, 128, 128}, {191, 191, 191}, {255, 0, 0}, {0, 255, 0},   {248, 248, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

constexpr size_t kIconDirectory = 6;
constexpr size_t kIconEntry = 16;
constexpr int kReadOnly = 0x400;

}  // namespace

void init_empty_icon(uint8_t* image) {
  std::memset(image, 0, kIconImageBytes);
  put16(image + 2, 1);  // an icon
  put16(image + 4, 1);  // one image
  image[6] = 32;
  image[7] = 32;
  image[8] = 16;
  put16(image + 10, 1);
  put16(image + 12, 4);
  put32(image + 14, 744);
  put32(image + 18, 22);
  put32(image + 22, 40);
  put32(image + 26, 32);
  put32(image + 30, 32);  // not doubled
  put16(image + 34, 1);
  put16(image + 36, 4);
  put32(image + 42, 704);
  for (int i = 0; i < 16; ++i) {
    uint8_t* q = image + 62 + 4 * i;
    q[0] = kIconColours[i][2];
    q[1] = kIconColours[i][1];
    q[2] = kIconColours[i][0];
  }
}

uint8_t* create_empty_icon() {
  auto* image = static_cast<uint8_t*>(mem_alloc(kIconBufferBytes));
  if (image) init_empty_icon(image);
  return image;
}

bool icon_pixel_masked(const uint8_t* image, int32_t i) {
  return (image[kIconMaskAt + i / 8] >> (i % 8)) & 1;
}

void load_tree_list_icons(const std::string& directory, uint8_t* const slots[3]) {
  static const char* const kNames[3] = {"Normal.ico", "Closed.ico", "Opened.ico"};
  for (int i = 0; i < 3; ++i) {
    uint8_t* buffer = slots[i];
    if (!buffer) continue;
    const int id = qe_openA((directory + "/" + kNames[i]).c_str(), kReadOnly);
    if (id < 0) continue;
    uint8_t file[kIconImageBytes];
    if (qe_get_size(id) == long(kIconImageBytes) && qe_read(id, file, int(kIconImageBytes)) == int(kIconImageBytes) &&
        checked_icon_size(file, sizeof file) == long(kIconImageBytes)) {
      std::memcpy(buffer, file, sizeof file);
      qe_swap_icon_format(reinterpret_cast<icon_image*>(buffer), 0);
    }
    qe_close(id);
  }
}

IconName* icon_name_table() {
  static IconName table[kIconNames];
  return table;
}

int32_t find_shared_icon(const std::u16string& key) {
  IconName* t = icon_name_table();
  for (int32_t i = 1; i < kIconNames; ++i)
    if (t[i].name && t[i].use_count > 0 && key == t[i].name) return i;
  return 0;
}

int32_t free_icon_name() {
  IconName* t = icon_name_table();
  for (int32_t i = 1; i < kIconNames; ++i)
    if (!t[i].name) return i;
  return 0;
}

void clear_icon_name(int32_t entry) {
  if (entry < 1 || entry >= kIconNames) return;
  IconName& e = icon_name_table()[entry];
  mem_free(e.name);
  e = {};
}

std::vector<intptr_t>& tray_icon_slots() {
  static std::vector<intptr_t> slots;
  return slots;
}

long checked_icon_size(const uint8_t* data, size_t size) {
  if (!data || size < 19) return 0;
  const bool icon_file = data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 && data[4] != 0 &&
                         data[5] == 0 && data[18] >= 22;
  if (icon_file) {
    const size_t count = data[4];
    if (kIconDirectory + count * kIconEntry > size) return 0;
    size_t end = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = data + kIconDirectory + i * kIconEntry;
      const uint64_t bytes = get32(e + 8), offset = get32(e + 12);
      if (offset < kIconDirectory + count * kIconEntry || offset + bytes > size) return 0;
      end = std::max<size_t>(end, size_t(offset + bytes));
    }
    return long(end);
  }
  uint32_t second = get32(data + 4);
  if (get32(data) > 0xFFFF) second = __builtin_bswap32(second);
  if (second != 52) return 0;
  const long n = vector_object_size(const_cast<uint8_t*>(data), long(std::min<size_t>(size, 0x7FFFFFFF)));
  return n > 0 && size_t(n) <= size ? n : 0;
}

}  // namespace qe
