// The command table as the library and the server use it internally.
#ifndef QE_COMMAND_TABLE_H
#define QE_COMMAND_TABLE_H

#include <array>
#include <cstdint>
#include <string>

#include "library/transport/commands.h"

namespace qe {

// Whether, and how, the library sends a command.
enum class Batching : uint8_t {
  none,      // no library function sends it
  answered,  // the caller waits for the answer
  queued,    // collected in the batch, sent with the next answered request
  no_wait,   // sent at once, no answer awaited
};

// Stored names: 0..255 commands, 256..291 error texts; "" for a number without a name.
inline constexpr std::array<const char*, QE_COMMAND_NAME_COUNT> command_name_table = [] {
  std::array<const char*, QE_COMMAND_NAME_COUNT> table{};
#define QE_COMMAND(number, name, entry, batching) table[number] = entry;
#define QE_COMMAND_EMPTY(number) table[number] = "";
#define QE_ERROR_TEXT(number, entry) table[QE_ERROR_TEXT_BASE + (number)] = entry;
#include "library/transport/command_list.h"
  return table;
}();

inline constexpr std::array<Batching, QE_COMMAND_COUNT> command_batching = [] {
  std::array<Batching, QE_COMMAND_COUNT> table{};
#define QE_COMMAND(number, name, entry, batching) table[number] = Batching::batching;
#include "library/transport/command_list.h"
  return table;
}();

// The command word's low byte names the command.
[[nodiscard]] constexpr Batching batching_of(uint32_t command) { return command_batching[command & 0xff]; }

// True for the commands that wait in the batch instead of being sent at once.
[[nodiscard]] constexpr bool command_is_batched(uint32_t command) {
  return batching_of(command) == Batching::queued;
}

// The printed name of entry `number`; empty above 291.
[[nodiscard]] std::string function_name(uint32_t number);

// The parameter letter of slot `position` of command `number`; 'd' where none is stored.
[[nodiscard]] char parameter_letter(uint32_t number, int position);

}  // namespace qe

#endif
