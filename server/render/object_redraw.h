// Getting one changed object back on the screen: the draw and refresh
// commands, and the queries they decide with.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kErrDrawNoObject = 0x0d00ca01;
inline constexpr int32_t kErrRefreshNoObject = 0x0d0b0401;

// The stack index of the window that shows the object, -1 when none or when
// that window is hidden or minimised.
int32_t visible_window_index(const obj_rec* obj);

// Draws a found object in its window: 1 drawn or nothing to draw, 0 not drawn
// (drawing suppressed, object or window not visible).
int32_t draw_found_object(obj_rec* obj);
// The same for (tree, object); -1 with kErrDrawNoObject when it is not found.
int32_t _obj_draw(int32_t tree, int32_t number);
// The redraw a change asks for; the result does not matter to the asker.
void _obj_draw(obj_rec* rec);
// Draw requests served since the last reset (the statistics line counts them).
extern int32_t obj_draws_asked;

// Redraws (tree, object): first -1 and count -1 the whole object, first other
// than -1 with count -1 nothing; 0 when suppressed or the window is closed,
// -1 with kErrRefreshNoObject when not found.
int32_t obj_refresh(int32_t tree, int32_t number, int32_t first, int32_t count);

inline constexpr int32_t kErrScrollType = 0x0d18be02;

// Scrolls (tree, object) to new positions (mode 1: relative; otherwise
// absolute with -1 unchanged): edit texts, text lists, icon lists and
// registers; 0, -1 when not found or of another type (kErrScrollType).
int32_t obj_scroll(int32_t tree, int32_t number, int32_t mode, int32_t v_pos, int32_t h_pos);

// Redraws an object in its window, or a range of its elements (-1, -1: the
// whole object); a window record redraws its window by difference drawing.
// 1 drawn, 0 when nothing was drawn.
int32_t redraw_obj(obj_rec* obj, int32_t first = -1, int32_t count = -1);
// redraw_obj unless the object is invisible or kept from automatic redraws.
int32_t redraw_visible_obj(obj_rec* obj);
int32_t redraw_visible_elements(obj_rec* obj, int32_t first, int32_t count);
// The numbers of the objects redraw_obj was asked for since the last clear,
// noted only while a test records (standin_recording).
std::vector<int32_t>& redraw_requests();

// The object that _obj_draw or obj_refresh is redrawing now, null none.
obj_rec*& redrawn_object();
obj_rec*& refreshed_object();

}  // namespace qe
