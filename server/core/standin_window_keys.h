// Stand-ins of what raising and restoring windows call until desktop icons
// come: the icon entry of a window record.
#pragma once
#include <cstdint>

namespace qe {

// Frees an installed icon; (window index, 1) frees the icon entry of that
// window record. Nothing is installed yet: 0.
int32_t free_icon(int32_t key, int32_t mode);

}  // namespace qe
