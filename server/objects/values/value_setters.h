// Values, edit texts, names and help texts of objects: the typed entries for
// callers inside the server, beside the client handlers.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

inline constexpr int32_t kErrWrongObjectType = 0x0f0ae202;
inline constexpr int32_t kErrPvalueType = 0x1008d302;
inline constexpr int32_t kErrPvalueEntry = 0x1008cf0b;
inline constexpr int32_t kErrParaType = 0x1008fe02;
inline constexpr int32_t kErrParaCurrent = 0x1008f80b;
inline constexpr int32_t kErrParaPartial = 0x10090e01;
inline constexpr int32_t kErrParaPageCount = 0x1009161b;
inline constexpr int32_t kErrParaAddress = 0x10091e01;
inline constexpr int32_t kErrEtextAddress = 0x1020fa01;
inline constexpr int32_t kErrEtextType = 0x10211802;
inline constexpr int32_t kErrEtextClass = 0x10212803;
inline constexpr int32_t kErrNameAddress = 0x1021dc01;
inline constexpr int32_t kErrNameNumber = 0x1021e102;

// Window record, flag_d: the task chose the window's event mode.
inline constexpr uint8_t kFlagDEventModeSet = 0x40;
// handle of edit fields: every key goes to the client.
inline constexpr uint32_t kHandleCatchAllKeys = 0x4000000;
// Server state flags: texts move between objects (no redraws of edit fields),
// and a resource is being re-texted (no change marks, no layout requests).
inline constexpr int kFlagTextTransfer = 112;
inline constexpr int kFlagRetexting = 113;
// flag_b: the help text, or the entries of a parameter object, were set at run
// time; re-texting leaves them alone.
inline constexpr uint8_t kFlagBHelpSet = 0x10;
inline constexpr uint8_t kFlagBEntriesSet = 0x20;

int32_t set_slider(obj_rec* obj, int32_t range, int32_t value);
int32_t set_spin_control(obj_rec* obj, int32_t maximum, int32_t value, const char16_t* text);
int32_t set_pvalue(obj_rec* obj, int32_t entry, int32_t value);
// The event mode of a window record or object; the object's number.
int32_t set_event_mode(obj_rec* obj, int32_t mode);

// Value (tabs become 12, "#n#c" expanded), template and class mask of an
// edit field or combo box; null parts are refused. 0 or -1.
int32_t set_etext(obj_rec* obj, const char16_t* value, const char16_t* templ, const char16_t* classes);
// The character class `cls` ('0'..'8'): 255 valid characters, or null to
// remove it. 0 or -1.
int32_t set_etext_valid(int32_t cls, const char16_t* chars);

// The name of an object or window; grows the name table when the number lies
// beyond it. 0 or -1.
int32_t set_name(obj_rec* obj, const char* name);
// The name of a pool item (at most 23 characters kept). 0 or -1.
int32_t set_pool_name(int32_t pool, int32_t id, const char* name);
// The help text of an object; null or empty removes it. 1 set, 0 removed
// or a window.
int32_t set_obj_help(obj_rec* obj, const char16_t* text);

// Takes the text (or pool reference) of a source object or pool item of
// resource `rsc` (-1 the current) into `dst`. 0 or -1.
int32_t set_text_from(obj_rec* dst, int32_t rsc, int32_t tree, int32_t number);
// The same into a pool item of the current resource (pool -2 or -6).
int32_t set_pool_text_from(int32_t pool, int32_t id, int32_t rsc, int32_t tree, int32_t number);

}  // namespace qe
