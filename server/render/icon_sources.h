// Where an installed icon's image comes from: a file, data, the shared
// module "MEMORY", or an object's (or vector pool entry's) image. Every
// result is a block of the checked heap that the caller owns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qe {

inline constexpr int32_t kErrIconFile = 0x0900d012;    // the file cannot be opened
inline constexpr int32_t kErrIconObject = 0x09010f10;  // can't find icon
// Larger icon files are not read: no icon comes near this.
inline constexpr long kIconFileMax = 16L << 20;

struct IconImage {
  uint8_t* data = nullptr;
  long size = 0;
};

// The whole file; {} with the error word for one that cannot be opened, {}
// without it for one that is neither an icon file nor a vector object or is
// too large.
IconImage icon_from_file(const std::u16string& path, bool* opened);
// A copy of an icon file or vector object that lies within the `size` bytes;
// {} for other data.
IconImage icon_from_data(const uint8_t* data, size_t size);
// The same for the content of the shared module "MEMORY".
IconImage icon_from_memory_module();
// The image of object `object` of tree `tree` of resource `resource` (-1:
// the current one), tree -7 the vector pool's entry; when it cannot be
// found, a copy of the fallback icon with the error word 0x09010f10.
IconImage icon_from_object(int32_t resource, int32_t tree, int32_t object);

}  // namespace qe
