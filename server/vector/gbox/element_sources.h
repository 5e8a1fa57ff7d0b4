// Where a graphic box's elements come from for one drawing call besides its
// own array: a picture of the vector-object pool, or a named shared block.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/object.h"

namespace qe {

// The picture of the vector-object pool a box shows (object attr
// 0x40000000), loaded for one call in place of the box's own; the box gets
// its own back at the end.
class PooledPicture {
 public:
  PooledPicture(obj_rec* object, gbox_rec* box);
  ~PooledPicture();
  PooledPicture(const PooledPicture&) = delete;
  PooledPicture& operator=(const PooledPicture&) = delete;
  // Pooled, but with nothing to draw.
  bool missing() const { return used_ && !swapped_; }

 private:
  gbox_rec* box_;
  bool used_ = false, swapped_ = false;
  vector_object* picture_ = nullptr;
  void* kept_object_ = nullptr;
  void* kept_elements_ = nullptr;
  int32_t kept_count_ = 0;
};

// The elements of a shared block the box names (object attr 0x20): another
// process's data, read only, cut to the block, its payload words ignored.
class SharedElements {
 public:
  SharedElements(const obj_rec* object, const gbox_rec* box);
  ~SharedElements();
  SharedElements(const SharedElements&) = delete;
  SharedElements& operator=(const SharedElements&) = delete;
  bool used() const { return used_; }
  // Named but not to be had.
  bool missing() const { return used_ && !view_; }
  const vector_element* elements() const { return view_; }
  int32_t count() const { return count_; }

 private:
  bool used_ = false;
  const vector_element* view_ = nullptr;
  const char* name_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace qe
