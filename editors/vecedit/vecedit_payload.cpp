#include "editors/vecedit/vecedit_payload.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "editors/vecedit/vecedit_model.h"
#include "library/core/heap.h"

namespace qe::vecedit {
namespace {

struct Block {
  void* data;
  size_t size;
  int refs;
};

std::unordered_map<int32_t, Block>& blocks() {
  static std::unordered_map<int32_t, Block> table;
  return table;
}

std::vector<ImageEntry>& images() {
  static std::vector<ImageEntry> table;
  return table;
}

// Blocks get a zero behind their bytes, so a text block always ends.
int32_t adopt_copy(const void* data, size_t size, size_t terminator) {
  void* block = qe_alloc(static_cast<long>(size + terminator));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  const int32_t handle = qe_vector_handle_add(block);
  if (handle == 0) {
    qe_free(block);
    return 0;
  }
  blocks()[handle] = {block, size, 1};
  return handle;
}

}  // namespace

int32_t payload_new(const void* data, size_t size) {
  if (!data && size) return 0;
  return adopt_copy(data, size, 2);
}

int32_t payload_text(const char* text) { return text ? adopt_copy(text, std::strlen(text) + 1, 1) : 0; }

int32_t payload_textw(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return adopt_copy(text, (n + 1) * sizeof(char16_t), 2);
}

bool payload_owned(int32_t handle) { return handle != 0 && blocks().count(handle) != 0; }

size_t payload_size(int32_t handle) {
  auto it = blocks().find(handle);
  return it == blocks().end() ? 0 : it->second.size;
}

int32_t payload_copy_text(int32_t handle, bool wide) {
  auto it = blocks().find(handle);
  if (it != blocks().end()) return adopt_copy(it->second.data, it->second.size, 2);
  if (wide) return payload_textw(payload_text16(handle));
  return payload_text(payload_text8(handle));
}

void payload_retain(int32_t handle) {
  auto it = blocks().find(handle);
  if (it != blocks().end()) ++it->second.refs;
}

void payload_release(int32_t handle) {
  auto it = blocks().find(handle);
  if (it == blocks().end() || --it->second.refs > 0) return;
  qe_vector_handle_remove(handle);
  qe_free(it->second.data);
  blocks().erase(it);
}

const char* payload_text8(int32_t handle) { return static_cast<const char*>(qe_vector_handle_ptr(handle)); }

const char16_t* payload_text16(int32_t handle) {
  return static_cast<const char16_t*>(qe_vector_handle_ptr(handle));
}

int vecedit_image_add(const void* data, int32_t size) {
  if (size < 0) return -1;
  const int32_t handle = payload_new(data, static_cast<size_t>(size));
  if (!handle) return -1;
  auto& table = images();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].handle == 0) {
      table[i] = {handle, size};
      return static_cast<int>(i);
    }
  table.push_back({handle, size});
  return static_cast<int>(table.size() - 1);
}

void vecedit_register_images(vector_element* elements, int n) {
  for (int i = 0; elements && i < n; ++i) {
    vector_element& e = elements[i];
    if (kind_of(e) != kBitmapMem) continue;
    const void* image = qe_vector_handle_ptr(e.value1);
    if (!image || e.value2 < 0) continue;
    // The size word is only a claim: never read past the block.
    const long room = _qe_block_room(image);
    const int32_t size = room < e.value2 ? static_cast<int32_t>(room) : e.value2;
    const int index = vecedit_image_add(image, size);
    if (index >= 0) e.value1 = index;
  }
}

int image_table_length() { return static_cast<int>(images().size()); }

const ImageEntry* image_entry(int index) {
  if (index < 0 || index >= image_table_length()) return nullptr;
  return &images()[static_cast<size_t>(index)];
}

vector_element* vecedit_resolve_images(const vector_element* elements, int n) {
  if (n < 0 || (!elements && n > 0)) return nullptr;
  auto* copy = static_cast<vector_element*>(qe_alloc(static_cast<long>(n > 0 ? n : 1) * sizeof(vector_element)));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, elements, static_cast<size_t>(n) * sizeof(vector_element));
  for (int i = 0; i < n; ++i) {
    if (kind_of(copy[i]) != kBitmapMem) continue;
    if (const ImageEntry* image = image_entry(copy[i].value1)) {
      copy[i].value1 = image->handle;
      copy[i].value2 = image->size;
    }
  }
  return copy;
}

void image_table_release_unused(const std::vector<bool>& used) {
  auto& table = images();
  for (size_t i = 0; i < table.size(); ++i)
    if (i >= used.size() || !used[i]) {
      payload_release(table[i].handle);
      table[i] = {0, 0};
    }
  while (!table.empty() && table.back().handle == 0) table.pop_back();
  if (table.empty()) std::vector<ImageEntry>().swap(table);
}

void image_table_clear() {
  for (ImageEntry& e : images()) payload_release(e.handle);
  images().clear();
}

}  // namespace qe::vecedit
