// The entries of parameter objects: lists, selection and combo boxes and
// registers.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

// Register flags of set_para_obj: which parts the caller gives.
inline constexpr uint32_t kParaKindsGiven = 0x80000000u;
inline constexpr uint32_t kParaValueBitsGiven = 0x40000000u;
inline constexpr uint32_t kParaValuesGiven = 0x20000000u;
inline constexpr uint32_t kParaTextsGiven = 0x10000000u;
// handle of registers: a page carries a value in bits 16..31.
inline constexpr uint32_t kHandleRegisterValues = 0x20000000u;

// Replaces the entries of a parameter object from arrays the server holds
// (null texts or values: not given; `flags` the register bits). count -1
// clears the object's entries, current -1 keeps the current one. 0 or -1.
int32_t set_para_obj(obj_rec* obj, const char16_t* const* texts, const int32_t* values, int32_t count,
                     int32_t current, uint32_t flags);

// The parameter object whose entries are arriving from a client; drawing
// leaves it alone meanwhile. Null when none.
obj_rec* param_edit_object();

}  // namespace qe
