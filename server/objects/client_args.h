// Texts and reply room behind the pseudo addresses a client puts into its
// request; resolved only inside the requesting task's own module.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/core/command_table.h"

namespace qe {

// Bytes from `address` to the end of the task's module; 0 when it lies outside.
size_t client_room(const Call& c, int32_t address);
// The zero-terminated 8-bit text at a client address; false when it is no
// address of the task's module or not terminated inside it.
bool client_text(const Call& c, int32_t address, std::string* out);
// The same for a zero-terminated 16-bit text.
bool client_wide(const Call& c, int32_t address, std::u16string* out);

}  // namespace qe
