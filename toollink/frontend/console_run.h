/* Running the console program: its output through a pipe, shown live in a
 * list or kept as the error text, and its exit code. */
#ifndef QE_TOOLLINK_FRONTEND_CONSOLE_RUN_H
#define QE_TOOLLINK_FRONTEND_CONSOLE_RUN_H

#include <stdio.h>

#include "toollink/frontend/tool_commands.h"

#define QE_SHOW_STREAM_EMPTY 1
#define QE_SHOW_STREAM_WIDTH_MAX 255

namespace qe::frontend {

/* The program's standard output and error as a stream; none while another
 * stream is open or when it cannot start (then nothing runs). */
FILE* WinPopenRead(const Command& command);
/* Waits for the program of the open stream: its exit code read as a signed
 * byte (251 is -5); -1 for any other stream. */
int WinPclose(FILE* stream);
/* Runs the command: its exit code, its last output line in acErrBuf. */
int ExecuteSystemCommand(const Command& command);
/* Shows the stream in the list line by line while it comes; lines longer
 * than `width` go on in lines beginning with "> ". */
void QeShowStream(int window, int list, FILE* stream, int width, int mode);
/* The exit code of a wait status as the console program meant it. */
int console_exit_code(int wait_status);

}  // namespace qe::frontend

#endif
