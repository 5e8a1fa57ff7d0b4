/* Request transport: every API call becomes a numbered command in the task's
   block of "qeapi", is queued or sent, and comes back answered. */
#ifndef QE_TRANSPORT_H
#define QE_TRANSPORT_H

#include "qe_export.h"
#include "qe_types.h"
#include "library/transport/api_area.h"

QE_BEGIN_DECLS

/* Sends command `command` with (count & 0xff) arguments, each passed as an
   intptr_t (pointers whole: the bulk commands read their data through them).
   The count word's top byte names a text function for the trace. Returns the
   result, 0 for a queued command, QE_FAILURE on failure. */
QE_API int32_t _qe_set_fkt(int32_t command, uint32_t count, ...);
/* Runs the current request with count word `count`; -1 sends what is queued. */
QE_API int32_t qe_work_modul(int32_t count);
/* Sends the queued requests; 0. */
QE_API int qe_flush(void);
/* Flushes when n more bytes would not fit into the argument area; the queued bytes plus n. */
QE_API int32_t qe_queue_alloc(int32_t n);
QE_API void _qe_set_cmds_mode(int32_t command);

/* Slot i of the current request (0 when not connected or outside the area). */
QE_API int _qe_set_modul_data(int i, int32_t value);
QE_API void* _qe_modul_data_ptr(int i);
/* Server address of slot i; ends the program when not connected. */
QE_API int32_t _qe_server_data(int i);
/* Reply slot i. */
QE_API void* _qe_return_data_ptr(int i);
QE_API int32_t _qe_get_return_data(int i);
QE_API void* _qe_modul_r_data_ptr(int i);

/* Header and argument-area pointers of the transport. */
QE_API void _qe_set_modul_addr(request_header* header);
QE_API request_header* _qe_get_modul_addr(void);
QE_API void _qe_set_o_modul_addr(request_header* header);
QE_API request_header* _qe_get_o_modul_addr(void);
QE_API void _qe_set_r_modul_addr(request_header* header);
QE_API request_header* _qe_get_r_modul_addr(void);
QE_API void _qe_set_m_data(void* area);
QE_API void _qe_set_r_data(void* area);
QE_API event_block* _qe_modul_event(void);
QE_API int32_t _qe_get_queue_cnt(void);

/* Bytes a request takes in the argument area (its header's arguments follow word 7). */
QE_API int32_t qe_sizeof_fkt(const request_header* header);
/* Characters of n texts sent as one list: each text, one separator after every
   text but the last and one for an empty last text; 0 for NULL or n = -1. */
QE_API int32_t qe_sizeof_list(const qe_wchar* const* list, int32_t n);

/* A text argument: -1 gives -1, NULL 0. When `slot` is an address the text is
   copied there (0); else it goes inline from slot `slot` of the current request
   and its server address is returned. printf marks are formatted when text
   formatting is on. */
QE_API intptr_t qe_make_va_textW(intptr_t slot, const qe_wchar* text, ...);
QE_API intptr_t qe_make_va_textA(intptr_t slot, const char* text, ...);

QE_END_DECLS

#ifdef __cplusplus
#include <functional>
#include <span>

namespace qe {

// The one size rule of requests, for both sides. `slots` are the request's
// argument words as far as they lie inside the area; `text_units(k)` gives the
// length in characters of the 16-bit text inline from slot k, and
// `text_at(address)` the length of the text behind a server address, each -1
// when there is none (counted as empty).
struct RequestTexts {
  std::function<int64_t(uint32_t slot)> inline_units;
  std::function<int64_t(int32_t address)> at_address;
};
[[nodiscard]] QE_API int32_t request_size(uint32_t command, uint32_t count, std::span<const int32_t> slots,
                                   int32_t data_size, const RequestTexts& texts);

// A pointer that the next request's bulk transfer takes from a slot beyond
// its counted ones (the slot itself holds only 32 bits).
struct PassedPointer {
  uint32_t slot = UINT32_MAX;
  intptr_t value = 0;
};
PassedPointer& passed_pointer();
void pass_pointer(uint32_t slot, const void* pointer);

// _qe_set_fkt with the arguments as an array.
int32_t set_fkt(int32_t command, uint32_t count, std::span<const intptr_t> args);

// Commands after which no events are pulled into the local queue.
[[nodiscard]] bool command_skips_event_pull(uint32_t command);

// Text-to-slot: a 16-bit text inline from slot i after room for 2 x length +
// 100 bytes was asked of the queue; returns the slot's server address (-1 and
// NULL pass as -1 and 0). The cut form fits the text into what is left.
intptr_t text_to_slot(uint32_t slot, const qe_wchar* text);
intptr_t text_to_slot(uint32_t slot, const char* text);
intptr_t text_to_slot_cut(uint32_t slot, const qe_wchar* text);

// Characters of a text (a CR LF pair counted once) and its line count.
struct TextMeasure {
  int32_t size = 0;
  int32_t lines = 0;
};
[[nodiscard]] TextMeasure measure_text(const qe_wchar* text);

// Resets the transport to the module's first header (after connecting, and
// after every exchange).
void reset_requests();

}  // namespace qe
#endif

#endif
