// Running shell objects: the command line (optionally inside the terminal
// program), the object's environment and working directory for the start.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/programs.h"
#include "library/desktop/shell_objects.h"
#include "library/files/files_internal.h"
#include "library/remote/remote.h"
#include "library/objects/dialogs.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"

namespace qe {
namespace {

constexpr int kFailureSymbol = 0x8000;

std::string narrow(const qe_wchar* text) {
  if (!text) return {};
  char* n = alloc_ansi_from_wcs(text);
  std::string s = n ? n : "";
  qe_free(n);
  return s;
}

// The box formats its text only while text formatting is on: the text is
// made here and handed over so that it reads the same either way.
void show_failure(const char* lead, const std::string& what) {
  const std::string text = std::string(lead) + "\"" + what + "\"";
  qe_wchar* wide = alloc_wcs_from_ansi(text.c_str());
  const qe_wchar* shown = wide ? wide : u"";
  if (qe_set_text_formating(-1) & 1)
    qe_dialogboxW(u"%s", kFailureSymbol, QE_BOX_CANCEL, -1, -1, shown);
  else
    qe_dialogboxW(shown, kFailureSymbol, QE_BOX_CANCEL, -1, -1);
  qe_free(wide);
}

std::string command_line(const shell_object& o, const std::string& argument) {
  std::string line;
  const std::string task = narrow(o.task_name);
  if (o.flags & QE_SHELL_TERMINAL_REQUIRED) {
    const char* terminal = std::getenv("DEZUVU");
    line = std::string(terminal ? terminal : "DeZuvu") + " -T \"" + task + "\" ";
    for (int i = 0; o.environ_list && i < o.environ_count; ++i) {
      const std::string entry = narrow(o.environ_list[i]);
      if (entry.starts_with("TERM=")) {
        line += "-tn=" + entry.substr(5) + " ";
        break;
      }
    }
    line += "-e ";
  }
  line += task;
  const std::string options = narrow(o.options);
  size_t at = 0;
  while ((at = options.find_first_not_of(" \r\n", at)) != std::string::npos) {
    const size_t end = std::min(options.find_first_of(" \r\n", at), options.size());
    const std::string word = options.substr(at, end - at);
    // A name on a remote device stays one argument.
    line += word.find(">/") != std::string::npos ? " \"" + word + "\"" : " " + word;
    at = end;
  }
  if (!argument.empty()) line += " " + argument;
  return line;
}

// Every "$(NAME)" replaced by the variable's value; one that cannot be
// replaced stays as written.
std::string expand_variables(const std::string& line) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = line.find("$(", at);
    if (open == std::string::npos) break;
    out += line.substr(at, open - at);
    const size_t close = line.find(')', open + 2);
    const std::string name = close == std::string::npos ? "" : line.substr(open + 2, close - open - 2);
    const char* value = name.empty() || name.find(' ') != std::string::npos ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += value;
      at = close + 1;
    } else {
      out += "$(";
      at = open + 2;
    }
  }
  return out + line.substr(at);
}

// A "PATH=" entry's "$Path", or else a "$PATH" ending the entry or followed by
// a separator, becomes the current search path.
std::string path_entry(const std::string& value) {
  const char* current = std::getenv("PATH");
  const std::string now = current ? current : "";
  size_t at = value.find("$Path");
  if (at != std::string::npos) return value.substr(0, at) + now + value.substr(at + 5);
  for (at = value.find("$PATH"); at != std::string::npos; at = value.find("$PATH", at + 1)) {
    const size_t next = at + 5;
    if (next == value.size() || value[next] == ';' || value[next] == ':')
      return value.substr(0, at) + now + value.substr(next);
  }
  return value;
}

// The variables an object sets, with their earlier values to put back.
class EnvironmentChange {
 public:
  void apply(const shell_object& o) {
    for (int i = 0; o.environ_list && i < o.environ_count; ++i) {
      std::string entry = narrow(o.environ_list[i]);
      const size_t eq = entry.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
      if (name == "PATH" || name == "Path") {
        name = "PATH";
        value = path_entry(value);
      }
      remember(name);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~EnvironmentChange() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  void remember(const std::string& name) {
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class DirectoryChange {
 public:
  bool enter(const std::string& dir) {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return false;
    if (chdir(dir.c_str()) != 0) return false;
    previous_ = buf;
    return true;
  }
  ~DirectoryChange() {
    if (previous_.empty()) return;
    [[maybe_unused]] const int rc = chdir(previous_.c_str());
  }

 private:
  std::string previous_;
};

// "host>path": the command (behind "-e " when the terminal runs it, without
// its first "host>") is started on that station in path.
int start_remote(const std::string& directory, std::string command, int mode) {
  qe_wchar* wide = alloc_wcs_from_ansi(directory.c_str());
  const int connection = qe_open_connectionW(wide);
  qe_free(wide);
  if (connection < 0) return -1;
  const size_t e = command.find("-e ");
  if (e != std::string::npos) command = command.substr(e + 3);
  const size_t gt = directory.find('>');
  const std::string host = directory.substr(0, gt + 1);
  const size_t at = command.find(host);
  if (at != std::string::npos) command.erase(at, host.size());
  const int r = qe_remote_execA(command.c_str(), directory.c_str() + gt + 1, mode, connection);
  if (r == -1) show_failure("Can't execute ", command);
  return r;
}

int run(const shell_object& o, const std::string& argument, int mode) {
  const std::string line = command_line(o, argument);
  EnvironmentChange environment;
  if (o.environ_count > 0) environment.apply(o);
  DirectoryChange directory;
  const std::string dir = narrow(o.working_dir);
  const bool remote = dir.find('>') != std::string::npos;
  if (!dir.empty() && !remote && !directory.enter(dir)) {
    show_failure("Can't change directory ", dir);
    return -1;
  }
  if (line.empty()) return 0;
  const std::string command = expand_variables(line);
  if (remote) return start_remote(dir, command, mode);
  const int r = qe_systemA(command.c_str(), mode);
  if (r == -1) show_failure("Can't execute ", command);
  return r;
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_shell_execW(const shell_object* object, const qe_wchar* argument, int mode) {
  qe_write_protoA("\fqe_shell_exec(0x%x,0x%x,%d)", unsigned(uintptr_t(object)), unsigned(uintptr_t(argument)), mode);
  const int r = object ? run(*object, narrow(argument), mode) : -1;
  qe_write_protoA("\x9dreturn = %d", r);
  return r;
}

QE_API int qe_shell_execA(const shell_object_desc* record, const char* argument, int mode) {
  shell_object* o = shell_obj_from_desc(record);
  if (!o) return -1;
  qe_wchar* wide = argument ? alloc_wcs_from_ansi(argument) : nullptr;
  const int r = qe_shell_execW(o, wide, mode);
  qe_free(wide);
  qe_shell_obj_free(o);
  return r;
}

QE_API int qe_shell_obj_execA(const char* command, int mode) {
  if (!command) return -1;
  const std::string line = command;
  const size_t blank = line.find(' ');
  const std::string file = line.substr(0, blank);
  if (file.find(".qelnk") == std::string::npos) return -1;
  qe_wchar* path = alloc_wcs_from_ansi(file.c_str());
  shell_object* o = qe_shell_obj_getW(path);
  qe_free(path);
  if (!o) return -1;
  const size_t rest = blank == std::string::npos ? std::string::npos : line.find_first_not_of(' ', blank);
  qe_wchar* argument = alloc_wcs_from_ansi(rest == std::string::npos ? "" : line.c_str() + rest);
  const int r = qe_shell_execW(o, argument, mode);
  qe_free(argument);
  qe_shell_obj_free(o);
  return r;
}

QE_API int qe_shell_obj_execW(const qe_wchar* command, int mode) {
  if (!command) return -1;
  return qe_shell_obj_execA(narrow(command).c_str(), mode);
}

}  // extern "C"
