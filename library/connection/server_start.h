// Starting a display's server when a client finds none: locally, or on the
// display's host through the display link.
#pragma once
#include <string>

namespace qe {

// A dotted IPv4 address other than 0.0.0.0.
[[nodiscard]] bool is_ipv4_address(const std::string& text);
// The first IPv4 address of a host name, dotted; empty when it has none
// (errno-like code in *error).
[[nodiscard]] std::string resolve_host(const std::string& name, int* error);
// The local host name; empty when unknown.
[[nodiscard]] std::string local_host_name();

// Sends the remote start request to the display link of `address`, trying for
// 5000 ms; a failure ends the program.
void send_remote_start(const char* program, const std::string& address);

// Runs "Sarvint9" (next to the running program, else on PATH) for `display`,
// with the option `l_option` when not empty; a failure ends the program.
void start_server_locally(const std::string& display, const std::string& l_option);

// The directory that holds "Sarvint9" when PATH does not find it: the running
// program's own; empty when PATH finds it or it is not there either.
[[nodiscard]] std::string server_directory_missing_from_path();

}  // namespace qe
