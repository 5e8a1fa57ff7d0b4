// A translucent object is drawn into a copy that is blended onto what lies
// behind it: its own shadow bitmap blended onto the window, or, inside a
// shadow display, a duplicate of that display's buffer blended back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct display_rec;
struct shadow_handle;

// Scales the alpha byte of each 32-bit pixel to alpha * (255 - object
// alpha) / 255 with its lowest bit cleared.
void scale_copy_alpha(uint8_t* pixels, size_t count, int32_t object_alpha);

// Drawing of one translucent object; ends (blends and frees) on destruction.
class TranslucentDrawing {
 public:
  TranslucentDrawing() = default;
  ~TranslucentDrawing();
  TranslucentDrawing(const TranslucentDrawing&) = delete;
  TranslucentDrawing& operator=(const TranslucentDrawing&) = delete;
  // Starts the copy for the object (screen rectangle `r`) with its alpha.
  void begin(obj_rec* obj, QeRect r, int32_t alpha);

 private:
  int32_t alpha_ = 0;
  QeRect rect_{};
  shadow_handle* shadow_ = nullptr;
  display_rec* display_ = nullptr;  // the shadow display whose buffer is duplicated
  uint8_t* own_pixels_ = nullptr;
  uint8_t* copy_ = nullptr;
  int32_t flag_273_ = -1;
};

}  // namespace qe
