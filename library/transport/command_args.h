// How the API families fill a request's argument slots. The transport hands these
// functions the current request's argument area; they never send anything, so a
// family function is: reserve room, fill slots with these, send.
#ifndef QE_COMMAND_ARGS_H
#define QE_COMMAND_ARGS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "qe_types.h"

namespace qe {

// Protocol form of a text command, carried in the count word's top byte so the
// trace can print the text inline.
enum class TextForm : uint8_t {
  none = 0,
  set_text = 52,
  set_obj_help = 141,
  change_text = 155,  // sent as command 52
  set_caption = 191,
};

// Count word of a request: low byte the number of slots filled, top byte the text form.
[[nodiscard]] constexpr uint32_t count_word(uint32_t slots, TextForm form = TextForm::none) {
  return (slots & 0xffu) | (static_cast<uint32_t>(form) << 24);
}
[[nodiscard]] constexpr uint32_t count_word_slots(uint32_t word) { return word & 0xffu; }
[[nodiscard]] constexpr uint32_t count_word_form(uint32_t word) { return word >> 24; }

// The current request's argument area: slot k is the 32-bit word at byte 4k. The
// area runs from slot 0 to the end of the data area, behind the `queued` bytes of
// the requests batched before it; the server sees slot 0 at `server_address`.
struct ArgumentArea {
  std::span<uint8_t> bytes;
  uint32_t server_address = 0;
  uint32_t data_size = 0;  // the whole data area (D)
  uint32_t queued = 0;
};

// Bytes asked of the queue before a text of `length` characters goes inline.
[[nodiscard]] constexpr size_t text_reservation(size_t length) { return 2 * length + 100; }

// Whether the batch must be sent before `needed` more bytes are placed.
[[nodiscard]] constexpr bool must_flush(size_t data_size, size_t queued, size_t needed) {
  return queued + needed > data_size;
}

// Characters of inline text that may start at `slot`: the text stops 96 bytes
// before the end of the data area.
[[nodiscard]] constexpr size_t inline_text_limit(size_t data_size, size_t queued, uint32_t slot) {
  const int64_t room = static_cast<int64_t>(data_size) - 4 * static_cast<int64_t>(slot) -
                       static_cast<int64_t>(queued) - 96;
  return room > 0 ? static_cast<size_t>(room / 2) : 0;
}

// Slot access; false or empty when the slot lies outside the area.
[[nodiscard]] bool set_slot(ArgumentArea& area, uint32_t slot, int32_t value);
[[nodiscard]] std::optional<int32_t> get_slot(const ArgumentArea& area, uint32_t slot);

// ->k: the server-side address of slot k, where the server writes a result.
[[nodiscard]] constexpr uint32_t slot_address(const ArgumentArea& area, uint32_t slot) {
  return area.server_address + 4 * slot;
}

// T:k: the slot value for a text argument. An id (0, -1 and every value in
// -2000..2000) passes unchanged; a text is copied inline from slot k as 16-bit
// units, cut at the inline limit and terminated, and its slot's server address
// is returned. Empty when slot k lies outside the area.
[[nodiscard]] std::optional<int32_t> put_text(ArgumentArea& area, uint32_t slot, const qe_wchar* text);

// B:k: a block of bytes copied from slot k on; false, with nothing written, when it
// does not fit into the area.
[[nodiscard]] bool put_block(ArgumentArea& area, uint32_t slot, std::span<const uint8_t> block);

// L: total size in characters of a text list sent in bulk: each line's length plus
// a separator, the last line's separator only when that line is empty. 0 for a null
// list or a count of -1.
[[nodiscard]] size_t text_list_size(const qe_wchar* const* list, int32_t count);

// Reads the text behind a server address found in an argument slot.
using ArgumentTextReader = std::function<std::u16string(int32_t address)>;

// An argument shown by its parameter letter: 'h' in hexadecimal by size, 's' as the
// text behind an address ("NULL" for 0), everything else in decimal.
[[nodiscard]] std::u16string format_argument(char letter, int32_t value,
                                             const ArgumentTextReader& read_text = {});

}  // namespace qe

#endif
