#include "server/vector/gbox/element_sources.h"

#include <algorithm>
#include <cstdlib>

#include "library/core/modules.h"
#include "server/objects/lookup.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/vector_objects.h"

namespace qe {
namespace {

inline constexpr int32_t kGboxReindex = 0x8;
inline constexpr uint32_t kAttrSharedElements = 0x20;

}  // namespace

PooledPicture::PooledPicture(obj_rec* object, gbox_rec* box) : box_(box) {
  if (!(object->attr & kAttrVectorFromPool)) return;
  used_ = true;
  const pool_entry* e = find_pool_item(QE_VECTOR_OBJECT_POOL, object->font_fcolor);
  if (e && e->data) picture_ = get_vector_object(e->data, std::abs(long(e->size)));
  const auto* vo = picture_;
  if (!vo || vo->list_count < 1 || !vo->lists || !vo->lists[0].elements || vo->lists[0].count < 1) return;
  kept_object_ = box->vector_object, kept_elements_ = box->elements, kept_count_ = box->element_count;
  box->vector_object = picture_, box->elements = nullptr, box->element_count = 0;
  swapped_ = true;
  // A fresh copy: the names are indexed again, or their overrides written into it.
  if (box->stored[kGboxFlagsWord] & kGboxReindex) gbox_index_elements(object, box);
  else apply_entry_overrides(box);
  box->stored[kGboxFlagsWord] &= ~kGboxReindex;
}

PooledPicture::~PooledPicture() {
  if (swapped_) box_->vector_object = kept_object_, box_->elements = kept_elements_, box_->element_count = kept_count_;
  if (picture_) free_vector_group(picture_);
}

SharedElements::SharedElements(const obj_rec* object, const gbox_rec* box) {
  if (!(object->attr & kAttrSharedElements)) return;
  used_ = true;
  if (!box->shared_name || !*box->shared_name) return;
  view_ = static_cast<const vector_element*>(qe_shared_memory_open(box->shared_name));
  if (!view_) return;
  name_ = box->shared_name;
  const int64_t room = int64_t(display_module_size(name_)) / int64_t(sizeof(vector_element));
  count_ = int32_t(std::clamp<int64_t>(box->element_count, 0, std::min<int64_t>(room, INT32_MAX)));
}

SharedElements::~SharedElements() {
  if (name_) (void)qe_shared_memory_close(name_);
}

}  // namespace qe
