#include "server/render/pictures/standin_image_cache.h"

namespace qe {

// Weak, so that the cache's own definition takes its place.
__attribute__((weak)) void drop_image_cache_entry(const void*) {}

}  // namespace qe
