/* Splitting a command line into arguments, as every program's entry does. */
#ifndef QE_CMDLINE_H
#define QE_CMDLINE_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Most arguments a command line gives, argv[0] included. */
#define QE_MAX_ARGS 64

/* Fills argv (QE_MAX_ARGS pointers) from the arguments of `command_line`;
   argv[0] becomes the running program's base name in lower case, the task
   name. The texts live in one library buffer until the next call. Returns argc. */
QE_API int cmdToArgv(const char* command_line, char** argv);

/* 1 when the program was started with a command line that begins with
   "QeLinkC" (set by the entry stub), else 0. */
QE_API extern int is_QeLinkC;

QE_END_DECLS

#ifdef __cplusplus
#include <string>
#include <string_view>
#include <vector>

namespace qe {

// The arguments of a command line: blanks, tabs, CR and LF separate them; a
// double quote that opens an argument starts a quoted part whose quotes are
// dropped, one inside an argument a quoted part whose quotes are kept. At most
// `max` arguments are taken.
[[nodiscard]] std::vector<std::string> split_arguments(std::string_view line, size_t max = QE_MAX_ARGS - 1);

// A program file's task name: the part behind the last '/' or '\', cut at its
// first dot, lower-cased ("/opt/x/Tool.Test" -> "tool").
[[nodiscard]] std::string task_name_of(std::string_view program_file);

// Arguments as one command line that split_arguments gives back: an argument
// with a blank or tab and no double quote, and an empty one, in double quotes.
[[nodiscard]] QE_API std::string join_arguments(int argc, char* const* argv);

// cmdToArgv with the program file given instead of read from the process.
int command_line_to_argv(const char* command_line, std::string_view program_file, char** argv);

}  // namespace qe
#endif

#endif
