/* The API command set: command numbers, their printed names and argument letters. */
#ifndef QE_COMMANDS_H
#define QE_COMMANDS_H

#include "qe_export.h"
#include "qe_types.h"

/* Numbers 0..255 name commands; 256 + n holds the text of error number n. */
#define QE_COMMAND_COUNT 256
#define QE_ERROR_TEXT_BASE 256
#define QE_COMMAND_NAME_COUNT 292
/* Room that every printed name fits in, terminator included. */
#define QE_FUNCTION_NAME_SIZE 64

/* Command numbers: QE_CMD_ followed by the command's name (QE_CMD_set_text = 52). */
enum qe_command {
#define QE_COMMAND(number, name, entry, batching) QE_CMD_##name = number,
#include "library/transport/command_list.h"
  QE_CMD_none = -1
};

QE_BEGIN_DECLS

/* Writes the printed name of entry number (0..291) into buffer, which must hold
   QE_FUNCTION_NAME_SIZE bytes, and returns 1; above 291 (taken unsigned) the
   buffer gets an empty string and the result is -1. */
QE_API int qe_get_function_name(int number, char* buffer);

/* How argument slot `position` of command `number` is shown: 'd' or 'i'
   decimal, 'h' hexadecimal by size, 's' a text. 'd' for every command and
   position that carries no letter. */
QE_API char qe_get_parameter_interpretation(unsigned number, int position);

QE_END_DECLS

#endif
