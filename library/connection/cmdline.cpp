#include "library/connection/cmdline.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace qe {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The task name is kept to 80 characters. It is cut from the whole path: Linux
// paths often run past 80 characters, which would lose the base name.
constexpr size_t kProgramNameMax = 80;

std::string running_program() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::vector<std::string> split_arguments(std::string_view line, size_t max) {
  std::vector<std::string> args;
  size_t i = 0;
  while (args.size() < max) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i >= line.size() || line[i] == '\0') break;
    std::string arg;
    bool quoted = false, keep_quotes = false;
    if (line[i] == '"') {  // an opening quote: dropped with its partner
      quoted = true;
      ++i;
    }
    for (; i < line.size() && line[i] != '\0'; ++i) {
      char c = line[i];
      if (c == '"') {
        if (quoted) {
          quoted = false;
          if (keep_quotes) arg += c;
        } else {
          quoted = keep_quotes = true;
          arg += c;
        }
        continue;
      }
      if (!quoted && is_separator(c)) break;
      arg += c;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string task_name_of(std::string_view program_file) {
  size_t slash = program_file.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? program_file : program_file.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string name(base);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

QE_API std::string join_arguments(int argc, char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i] ? argv[i] : "";
    if (i) line += ' ';
    // An empty argument is quoted too: left bare it would vanish.
    const bool quote = a.empty() || (a.find_first_of(" \t") != std::string_view::npos && a.find('"') == std::string_view::npos);
    if (quote) line.append("\"").append(a).append("\"");
    else line += a;
  }
  return line;
}

int command_line_to_argv(const char* command_line, std::string_view program_file, char** argv) {
  // All texts one behind the other in one buffer, as callers keep the pointers.
  static std::string buffer;
  for (int k = 0; k < QE_MAX_ARGS; ++k) argv[k] = nullptr;
  std::vector<std::string> words{task_name_of(program_file).substr(0, kProgramNameMax)};
  for (auto& w : split_arguments(command_line ? command_line : "")) words.push_back(std::move(w));
  buffer.clear();
  for (auto& w : words) buffer.append(w).push_back('\0');
  char* p = buffer.data();
  int argc = 0;
  for (auto& w : words) {
    argv[argc++] = p;
    p += w.size() + 1;
  }
  return argc;
}

}  // namespace qe

extern "C" {
QE_API int is_QeLinkC = 0;
}

extern "C" QE_API int cmdToArgv(const char* command_line, char** argv) {
  if (!argv) return 0;
  return qe::command_line_to_argv(command_line, qe::running_program(), argv);
}
