// The server's 250-slot command table and the record of the call being run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qe {

inline constexpr int kCommandSlots = 250;
inline constexpr int kHandlerArgs = 24;

// The request being executed: what a handler sees of it.
struct Call {
  int32_t command = -1;      // -1 while none runs
  int32_t task = -1;
  int32_t resource = -1;
  int32_t count = 0;         // argument count of the request
  int32_t arg[kHandlerArgs] = {};
  char* args = nullptr;      // the request's argument area in this process
  size_t room = 0;           // bytes from `args` to the end of the task's argument area

  // This process's address of [pseudo, pseudo + len) when that lies wholly inside
  // the requesting task's own module; null otherwise. Client words are never
  // taken for server pointers.
  [[nodiscard]] void* resolve(int64_t pseudo, size_t len) const;
  // Writes a reply word through an address argument; false (nothing written)
  // when the address does not resolve.
  [[nodiscard]] bool reply(int64_t pseudo, int32_t value) const;
};

// The current call record (the exception report reads it).
Call& current_call();

using Handler = int32_t (*)(Call& call);

// Slot n's handler, null for an empty slot or n outside 0..249.
Handler command_handler(int32_t command);
// Fills the table; every command whose handler is declared in handlers.h gets it.
void init_api_table();
// Puts `handler` into slot n (0..249) and returns the one it replaces.
Handler set_command_handler(int32_t command, Handler handler);

}  // namespace qe
