/* API error reporting: what the library does when the server answers a
   request with QE_FAILURE and leaves its error record behind. */
#ifndef QE_ERROR_REPORT_H
#define QE_ERROR_REPORT_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Error actions: bit 0 only notes the error as last error, bit 1 calls the
   error callback; 0 shows the API error dialog. */
#define QE_ERROR_NOTE 1
#define QE_ERROR_CALLBACK 2

/* Most arguments the server saves of a failing request. */
#define QE_ERROR_RECORD_ARGS 20

/* The library's copy of the server's error record. */
typedef struct qe_error_record {
  int32_t command;                    /* command number of the failing request */
  int32_t error;                      /* error word: module << 24 | line << 8 | number */
  int32_t count;                      /* saved arguments, at most 20 */
  int32_t args[QE_ERROR_RECORD_ARGS]; /* as the server received them */
  int32_t os_error;                   /* operating-system error number, 0 when none */
  char os_text[100];                  /* its text */
} qe_error_record;

typedef int (*qe_error_callback)(qe_error_record* record);

/* The word where Cancel in the API error dialog notes the task-table index it
   reached when the task does not end (a display-link task, or one the table
   does not hold); -1 until then. A program may point it elsewhere. */
QE_API extern int32_t* qe_kill_tasK;

/* Returns the previous mode; -1 only reads it. Otherwise sets the mode and,
   when bit 1 is set, the callback. */
QE_API int qe_error_action(int mode, qe_error_callback callback);

/* The API error dialog's text as 16-bit text in a block of the checked heap
   (free with qe_free): `args` are the failing call's arguments (NULL: those of
   the record), `text_index` the argument shown as `quoted` (-1 none),
   `function_text` replaces the call, `error_text` the OS error line. */
QE_API qe_wchar* api_error_text(const qe_error_record* record, const int32_t* args, int text_index,
                                const qe_wchar* quoted, const qe_wchar* function_text,
                                const qe_wchar* error_text);

QE_END_DECLS

#ifdef __cplusplus
#include <string>

#include "library/transport/api_area.h"

namespace qe {

// A failure after the error dialog ("continue"); callers get QE_FAILURE.
inline constexpr int32_t kFailureAfterDialog = static_cast<int32_t>(0xff439eb3);

// Puts back a mode that qe_error_action returned, with the callback in force.
void restore_error_action(int mode);

// Module names of the server's source modules (index 1..44; "" otherwise).
[[nodiscard]] const char* error_module_name(int index);

// Argument of command `command` that carries a text: its index (-1 none) and
// whether it is 8-bit.
struct TextArgument {
  int index = -1;
  bool narrow = false;
};
[[nodiscard]] TextArgument text_argument_of(int32_t command);

// A text argument as the dialog shows it: in double quotes, cut after 49
// characters with ...".
[[nodiscard]] std::u16string quote_text(const std::u16string& text);

// Who the dialog names; read from the connection unless given.
struct ErrorContext {
  int screen_width = 1024;
  std::string display;
  std::string task;
  long pid = 0;
  long resource = -1;
  std::string resource_file;  // empty: "no"
};
[[nodiscard]] ErrorContext current_error_context();
[[nodiscard]] std::u16string error_dialog_text(const ErrorContext& context, const qe_error_record* record,
                                               const int32_t* args, int text_index, const qe_wchar* quoted,
                                               const qe_wchar* function_text, const qe_wchar* error_text);

// The dialog text without its text-control sequences, as 8-bit text.
[[nodiscard]] std::string plain_text(const std::u16string& text);

// Reads the error record that task 0's argument area holds; false when no
// area is attached.
bool read_error_record(qe_error_record* out);

// Handles a failing answer of the request whose header is `reply` (noted,
// callback or dialog) and gives the request's final result.
int32_t api_error_message(request_header* reply);

// The API error dialog of a failed file-id check in a connected client task
// (the call as "qe_close(ID=16)" and the reason).
void file_id_error_dialog(const char* function_text, const char* message);

// Depth of the error handling under way (no callback runs for event -79 while
// it is above 0).
[[nodiscard]] int error_dialog_nesting();

}  // namespace qe
#endif

#endif
