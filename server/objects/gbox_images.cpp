#include "gbox_images.h"

#include <cstring>
#include <unordered_set>

#include "library/vectors/vector.h"
#include "server/core/memory.h"

namespace qe {
namespace {

std::unordered_set<int32_t>& decoded_handles() {
  static std::unordered_set<int32_t> handles;
  return handles;
}

int64_t kept_bytes = 0;

void restore_elements(vector_element* elements, int32_t count) {
  for (int32_t i = 0; elements && i < count; ++i) {
    vector_element& e = elements[i];
    if ((e.code & QE_GKIND_MASK) != QE_GBITMAP_MEM || e.value2 != 0) continue;
    if (!decoded_handles().erase(e.value1)) continue;
    auto* r = static_cast<decoded_element_image*>(qe_vector_handle_ptr(e.value1));
    qe_vector_handle_remove(e.value1);
    if (!r) continue;
    e.value1 = r->stored ? qe_vector_handle_add(r->stored) : 0;
    e.value2 = r->stored ? r->stored_size : 0;
    if (r->bitmap != r->stored) mem_free(r->bitmap);
    kept_bytes -= r->bytes;
    mem_free(r->extra);
    mem_free(r);
  }
}

}  // namespace

int32_t decoded_image_handle(decoded_element_image* record) {
  const int32_t h = qe_vector_handle_add(record);
  if (h) decoded_handles().insert(h);
  if (h) kept_bytes += record->bytes;
  return h;
}

decoded_element_image* decoded_image_of(int32_t handle) {
  if (!decoded_handles().count(handle)) return nullptr;
  return static_cast<decoded_element_image*>(qe_vector_handle_ptr(handle));
}

void restore_element_image(vector_element* e) { restore_elements(e, 1); }

int64_t decoded_image_bytes() { return kept_bytes; }

void restore_gbox_images(gbox_rec* box) {
  if (!box) return;
  restore_elements(static_cast<vector_element*>(box->elements), box->element_count);
  auto* vo = static_cast<vector_object*>(box->vector_object);
  for (int32_t l = 0; vo && vo->lists && l < vo->list_count; ++l)
    if (vo->lists[l].elements != box->elements) restore_elements(vo->lists[l].elements, vo->lists[l].count);
}

uint8_t* gbox_vector_file(gbox_rec* box, long* size) {
  *size = 0;
  if (!box) return nullptr;
  restore_gbox_images(box);
  auto* vo = static_cast<vector_object*>(box->vector_object);
  // A box with elements of its own writes them as a one-list object of its area.
  element_list own{};
  vector_object made{};
  if (!vo || (box->elements && box->element_count > 0)) {
    if (!box->elements || box->element_count <= 0) return nullptr;
    own.count = box->element_count;
    own.elements = static_cast<vector_element*>(box->elements);
    made.version = 2;
    made.header_size = QE_VO_HEADER_SIZE;
    made.box_x = box->stored[1], made.box_y = box->stored[2];
    made.box_width = box->stored[3], made.box_height = box->stored[4];
    made.list_count = 1;
    made.lists = &own;
    vo = &made;
  }
  const long n = qe_vector_object_saveW(nullptr, vo, QE_VO_SAVE_MEMORY);
  if (n <= 0) return nullptr;
  auto* block = static_cast<uint8_t*>(mem_alloc(n));
  if (!block) return nullptr;
  if (qe_vector_object_saveW(block, vo, QE_VO_SAVE_MEMORY) != n) {
    mem_free(block);
    return nullptr;
  }
  *size = n;
  return block;
}

}  // namespace qe
