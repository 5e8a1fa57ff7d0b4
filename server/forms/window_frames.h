// What surrounds the client area of a window: frame, shadow, caption and its
// text, frame-button backgrounds, the menu band and the window background.
#pragma once
#include <cstdint>
#include <string>

#include "library/resources/design_file.h"
#include "server/objects/area_rec.h"

namespace qe {

struct obj_rec;
struct window_rec;

// Bits of draw_buffered_frame's result.
inline constexpr int32_t kFrameCaptionWanted = 0x1;  // caption, text and buttons still to draw
inline constexpr int32_t kFrameMenuBand = 0x2;
inline constexpr int32_t kFramePlainText = 0x4;  // the window has attribute 0x1000

// The window whose frame alone is being redrawn; null none.
extern obj_rec* frame_redraw_window;

// Draws the frame of a window or object and, for windows, its caption,
// frame buttons and background. `outer` and `clip` may be null; colour -1
// takes the window's colour. The result of draw_buffered_frame for windows.
int32_t draw_object_frame(int32_t unused, const QeRect* outer, obj_rec* obj, const QeRect* clip, int32_t colour);
// The whole themed frame of a window drawn through its own surface, into
// that surface (`clip` null: all of it).
void draw_buffered_window_frame(obj_rec* window, const QeRect* clip);
// The whole frame of a window drawn through its own buffer (under state flag
// 172) or of a text list; 0 when it does not apply.
int32_t draw_buffered_frame(obj_rec* obj);
// A caption text in the caption rectangle of the area record.
void draw_caption(obj_rec* obj, const area_rec* areas, int32_t style, int32_t state, uint32_t text_flags,
                  const char16_t* text);
// The menu band under the caption.
void draw_style_frame(int32_t unused, const design_style* record, obj_rec* obj, const area_rec* areas);
// Paints the visible part of the rectangle (null: the client area) in the
// window's colour.
void fill_client_background(window_rec* w, const QeRect* r);

// The caption text of a remote task's first window: the text, " @ " and the
// name of the task that links it, at most 2,000 bytes with the terminator.
std::u16string remote_caption(const char16_t* text, const char16_t* link_name);

}  // namespace qe
