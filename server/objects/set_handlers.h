// The handlers that change objects (set_obj_desc and the one-aspect setters)
// and their typed entry points for callers inside the server. Every refusal
// sets an error word of module set_fkt: 0x10 << 24 | line << 8 | number.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

inline constexpr int32_t kSetModule = 0x10;

// Error words of the set handlers, one per refusal.
inline constexpr int32_t kErrHandlingMode = 0x1007d91a;
inline constexpr int32_t kErrAttrMode = 0x1006171a;
inline constexpr int32_t kErrStateMode = 0x1012c21a;
inline constexpr int32_t kErrElementPos = 0x10080f0b;
inline constexpr int32_t kErrSliderPos = 0x1008b30b;
inline constexpr int32_t kErrIboxPos = 0x10088f0b;
inline constexpr int32_t kErrPosType = 0x1008b902;
inline constexpr int32_t kErrSwitchValue = 0x1012ef1a;
inline constexpr int32_t kErrSwitchType = 0x10131802;
inline constexpr int32_t kErrToolType = 0x10202302;
inline constexpr int32_t kErrStretchType = 0x10204302;
inline constexpr int32_t kErrZoomType = 0x10206602;
inline constexpr int32_t kErrColour = 0x10073b0a;
inline constexpr int32_t kErrSystemColour = 0x10075006;
// A description that does not lie in the requesting task's own area.
inline constexpr int32_t kErrDescAddress = 0x10006701;

// Object bits with a role in changes.
inline constexpr uint32_t kHandleSelectable = 0x1;
inline constexpr uint32_t kHandleDefault = 0x4;
inline constexpr uint32_t kHandleFocus = 0x400;
inline constexpr uint32_t kHandleRadio = 0x800;
inline constexpr uint32_t kHandleDoubleState = 0x1000;
inline constexpr uint32_t kHandleDefault2 = 0x1000000;
inline constexpr uint32_t kAttrInvisible = 0x100;
inline constexpr uint32_t kAttrNoAutoRefresh = 0x2000000;
inline constexpr uint8_t kStatChecked = 0x2;
inline constexpr uint8_t kFlagBChanged = 0x02;  // flag_b: changed at run time

// The version the served client registered with; the server's own calls
// count as the newest.
int32_t client_version();
// Whether either hiding bit is set.
inline bool obj_hidden(const Object* o) { return (o->attr & (kAttrInvisible | kAttrNoAutoRefresh)) != 0; }
// Whether a type takes no input of its own: the button-like types.
bool obj_type_no_input(const Object* o);

// Applies a whole description to an object the server holds (object -1
// form): 0, or -1 with the error word set.
int32_t set_obj_desc(obj_rec* obj, const Object* desc);
// The same for an object named by tree and number.
int32_t set_obj_desc(int32_t tree, int32_t number, const Object* desc);

// The one-aspect changes on a record the server holds; the results of the
// handlers.
int32_t set_pos(obj_rec* obj, int32_t position);
int32_t set_handling(obj_rec* obj, uint32_t bits, int32_t on);
int32_t set_attr(obj_rec* obj, uint32_t bits, int32_t mode, bool by_number = false);
int32_t set_state(obj_rec* obj, uint32_t bits, int32_t on, bool by_number = false);
int32_t set_switch(obj_rec* obj, int32_t on);
// Switches off the other member of the object's radio group that is on.
void select_radio(obj_rec* obj);
int32_t set_obj_font(obj_rec* obj, int32_t height, int32_t style);
int32_t set_color(int32_t tree, int32_t number, int32_t colour);
int32_t change_obj_size(int32_t tree, int32_t number, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags);

}  // namespace qe
