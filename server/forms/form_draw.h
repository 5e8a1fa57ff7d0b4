// Drawing a form: opening a window for a tree (open mode), redrawing the part
// of an open window inside the clip limit (region mode), or redrawing an open
// window whole (in place, while difference drawing or regeneration runs).
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

inline constexpr int32_t kFormDrawModule = 5;
inline constexpr int32_t kFormFlagsKept = 0xa392;
// State flags form drawing reads or sets.
inline constexpr int kFlagModalOpen = 8;
inline constexpr int kFlagInPlaceDraw = 18;
inline constexpr int kFlagFormProtocol = 214;
inline constexpr int kFlagOpeningWindow = 253;
inline constexpr int kFlagTopWindowKept = 172;

struct obj_rec;
struct area_rec;
// The rectangle a window record holds for the tree's areas: the outer one
// (the object's own without a shadow); a window the platform frames, its
// client area.
QeRect window_record_rect(const obj_rec* head, const area_rec& areas);

// The new window's id in open mode; 0 in region and in-place mode and on
// every failure (the error word tells which).
int32_t form_draw(int32_t tree, int32_t task, int32_t position, int32_t flags, int32_t spare);

}  // namespace qe
