// The server's command line: option lookups, the usage text and what the
// options and the environment decide before the API area exists.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// Index (1 or more) of the first argument before "-e" that is "-name", "/name"
// or either followed by "=..."; 0 when there is none.
int has_option(int argc, char** argv, const char* name);

// Value of the first argument before "-e" that is "-name" or "/name" followed
// by '=' or a blank: a decimal number, "off" (0) or "on" (1). Stored through
// `out` when given. QE_FAILURE when there is no such argument or no such value.
int32_t get_option(int argc, char** argv, const char* name, int32_t* out);

// Every option the server reads, by name without '-' and '=' ("vga"); `usage`
// is its line in the usage text for the options this system adds, null for
// those of the original usage lines.
struct ServerOption {
  const char* name;
  const char* usage;
};
extern const ServerOption kServerOptions[];
extern const int kServerOptionCount;

// The usage text, line by line, exactly as printed.
std::string usage_text();
// Prints the usage text and ends the process with code 1.
[[noreturn]] void print_usage();

// What the command line and the environment decide up front.
struct StartOptions {
  int32_t task_slots = 32;      // a multiple of 4
  int32_t event_entries = 100;  // at least 5
  int32_t scale = 0;            // percent; 0 = none
  bool scale_flag = false;     // "scale" given without a value
  int32_t alloc_seconds = 0;
  bool no_soft_keyboard = false;
};
// tasks_env: the value of TASKS, or null.
StartOptions read_start_options(int argc, char** argv, const char* tasks_env);

// The first program's command line from "-e" and what follows it; empty
// without "-e" or when nothing follows it.
std::string first_program_line(int argc, char** argv);

}  // namespace qe
