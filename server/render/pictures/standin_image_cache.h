// Stand-in of the converted-image cache until display images come: there is
// nothing to drop.
#pragma once

namespace qe {

// Removes the cache entries made from `source`.
void drop_image_cache_entry(const void* source);

}  // namespace qe
