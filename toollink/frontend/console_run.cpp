#include "toollink/frontend/console_run.h"

#include <errno.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Sarvint9.h"
#include "objects/lists.h"
#include "platform/spawn.h"
#include "transport/transport.h"
#include "toollink/frontend/frontend_state.h"

namespace {

constexpr size_t kLineMax = 255;

FILE* g_stream = nullptr;
pid_t g_child = -1;

bool printable(int c) { return c >= 0x20 && c < 0x7F; }

void put_line(int window, int list, int row, const std::string& text, bool append) {
  const char* lines[] = {text.c_str()};
  if (append)
    qe_change_listA(window, list, QE_LIST_APPEND_LINES, lines, 1, -1, 1000000, 1000000);
  else
    qe_change_listA(window, list, QE_LIST_REPLACE_LINES, lines, 1, row, -1, -1);
}

int list_lines(int window, int list) {
  int count = 0;
  char** lines = qe_get_textlistA(window, list, &count);
  if (!lines) return 0;
  qe_free_list(lines, count);
  return count;
}

}  // namespace

namespace qe::frontend {

int console_exit_code(int status) {
  if (WIFEXITED(status)) return static_cast<int8_t>(WEXITSTATUS(status));
  return -1;
}

FILE* WinPopenRead(const Command& command) {
  if (g_stream) return nullptr;
  int fd = -1;
  const pid_t pid = qe::platform::spawn_program_reading(command, &fd);
  if (pid < 0) return nullptr;
  FILE* stream = fdopen(fd, "r");
  if (!stream) {
    const int error = errno;
    close(fd);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    errno = error;
    return nullptr;
  }
  g_stream = stream;
  g_child = pid;
  return stream;
}

int WinPclose(FILE* stream) {
  if (!stream || stream != g_stream) return -1;
  fclose(stream);
  int status = 0;
  pid_t r;
  while ((r = waitpid(g_child, &status, 0)) < 0 && errno == EINTR) {
  }
  g_stream = nullptr;
  g_child = -1;
  // A child already reaped elsewhere counts as ended well.
  if (r < 0) return errno == ECHILD ? 0 : -1;
  return console_exit_code(status);
}

int ExecuteSystemCommand(const Command& command) {
  acErrBuf[0] = 0;
  FILE* stream = WinPopenRead(command);
  if (!stream) {
    OvtSetLastErr("Could not execute external command");
    return -1;
  }
  char line[kLineMax + 2];
  while (fgets(line, sizeof line, stream)) {
    size_t n = strlen(line);
    // The rest of an over-long line is a line of its own.
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
      line[--n] = 0;
    OvtSetLastErr("%s", line);
  }
  const int result = WinPclose(stream);
  if (result != 0 && acErrBuf[0] == 0)
    OvtSetLastErr("External command returned error: slRes = %d, acErrBuf = %s, errno = %d, pcSystem = %s", result,
                  "", errno, command_text(command).c_str());
  return result;
}

void QeShowStream(int window, int list, FILE* stream, int width, int mode) {
  if (!stream) return;
  if (width > QE_SHOW_STREAM_WIDTH_MAX) width = QE_SHOW_STREAM_WIDTH_MAX;
  if (width < 3) width = 3;
  if (mode & QE_SHOW_STREAM_EMPTY) qe_set_listA(window, list, nullptr, 0, 0, nullptr, 1);
  int row = list_lines(window, list);
  std::string line;
  bool started = false;  // the current line has its list line
  const int fd = fileno(stream);
  for (;;) {
    unsigned char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\r' || c == '\n') {
      if (!line.empty()) {
        line.clear();
        started = false;
        ++row;
      }
      continue;
    }
    if (!printable(c)) continue;
    if (line.size() >= size_t(width)) {
      line = "> ";
      started = false;
      ++row;
    }
    line += char(c);
    put_line(window, list, row, line, !started);
    started = true;
    qe_flush();
  }
}

}  // namespace qe::frontend
