// The editor's command line: its modes, the caller's objects and the usage text.
#ifndef QE_TOOLS_QEWRITE_WRITE_OPTIONS_H
#define QE_TOOLS_QEWRITE_WRITE_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qe::write {

enum class Mode : int { file = 0, module = 1, plain_module = 2 };

// Object numbers the caller names; -1 while not given.
struct CallerObjects {
  int resource = -1;
  int window = 0;
  int text = 0;
  int insert = -1;
  int line = -1;
  int column = -1;
  int encoding = -1;
  int margin = -1;
};

struct WriteOptions {
  bool usage = false;
  Mode mode = Mode::file;
  std::string module;  // the data module's name
  std::string path;    // file mode: the first argument that is no option
  bool have_search = false;
  std::string search;
  int goto_line = 0;    // counted from 1, 0 when not given
  int font_height = 0;  // 0 when not given
  int32_t end_pid = -1;     // "-rs=": told END at the end
  int32_t notify_pid = -1;  // "-pid=": embedded, told the line count and END
  bool embedded_resource = false;
  CallerObjects objects;
  int icon = -1;
  int background = -1;
  int text_colour = -1;
};

[[nodiscard]] WriteOptions parse_write_options(const std::vector<std::string>& args);

// The accepted font heights; any other value gives 12.
[[nodiscard]] int font_height_of(long value);

// A search text from the command line with its shell quotes taken off.
[[nodiscard]] std::string unquote_search(std::string_view text);

// The usage text, one entry per printed line (each begins with its line feed).
[[nodiscard]] std::vector<std::string> usage_lines(std::string_view version, std::string_view date);

}  // namespace qe::write

#endif
