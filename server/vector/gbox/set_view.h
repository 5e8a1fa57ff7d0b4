// The view of a graphic box: which part of its picture it shows, at what
// scale, with which scroll bars, and the redraw a new view needs.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct gbox_rec;

// View kinds and type bits beyond those of view_geometry.h.
inline constexpr int32_t kViewKeepType = 255;
inline constexpr int32_t kViewExtentX = 0x800, kViewExtentY = 0x8000;
inline constexpr uint32_t kViewKeepZoom = 0x80000000u;
inline constexpr int32_t kViewFlagBits = 0x73e00000;
// The object's scroll-bar word (its `elements` parts): vertical, horizontal bar.
inline constexpr int16_t kBarVertical = 0x1c0, kBarHorizontal = 0xe00;

// Sets the view of a box given by pointer (id -1) or by (tree, id) through
// set_g_view_of: type, whole picture, view (four -1 keep the stored ones).
// 0, or -1: no box, an empty picture or an empty work area.
int32_t set_g_view(obj_rec* object, int32_t id, int32_t type, int32_t whole_x, int32_t whole_y, int32_t whole_w,
                   int32_t whole_h, int32_t view_x, int32_t view_y, int32_t view_w, int32_t view_h);
// The same for a client's request: a repeat of the stored view changes nothing.
int32_t set_g_view_of(int32_t tree, int32_t id, int32_t type, const int32_t whole[4], const int32_t view[4]);
// Draws the box as it stands: views asked for while it draws keep the one it has.
void gbox_show(obj_rec* object);
// Applies the box's stored view without drawing (a box whose zoom was never computed).
void gbox_apply_stored_view(obj_rec* object);
// Lets the drawing of `object` set its own view: releases the guard that
// refuses views while the box draws, for the lifetime of this.
class ViewGuardRelease {
 public:
  explicit ViewGuardRelease(const obj_rec* object);
  ~ViewGuardRelease();
  ViewGuardRelease(const ViewGuardRelease&) = delete;
  ViewGuardRelease& operator=(const ViewGuardRelease&) = delete;

 private:
  obj_rec* held_;
};
// While one lives, set_g_view computes views but draws nothing (the drawing
// call that sets them draws the box itself).
class ViewWithoutRedraw {
 public:
  ViewWithoutRedraw() { ++depth(); }
  ~ViewWithoutRedraw() { --depth(); }
  ViewWithoutRedraw(const ViewWithoutRedraw&) = delete;
  ViewWithoutRedraw& operator=(const ViewWithoutRedraw&) = delete;
  static int& depth() {
    static int d = 0;
    return d;
  }
};

}  // namespace qe
