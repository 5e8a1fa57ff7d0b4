// The web display's process-wide state as the first request of a browser
// reads and writes it. The connection tables join it with the web server loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qe {

struct WebState {
  // The program a request named, and the peer (IPv4, first octet lowest) of the
  // request that named it: a WebSocket request of another peer does not take it.
  std::optional<std::string> requested_program;
  uint32_t requested_by = 0;
  int32_t start_page_entries = 0;  // entries the last start page offered
  int32_t display_slots = -1;      // mirror browsers allowed; -1 and 0 admit none
  uint32_t peer_address = 0;       // of the connection being handshaken
  bool session_instance = false;   // this instance serves one browser session
  bool mirror_off = false;         // the mirror display is switched off
  bool display_on = false;         // the web display is active
  bool clients_present = false;    // the client table is not empty
  bool client_init = false;        // display commands go to the current connection only
  bool adding_client = false;      // a browser's greeting is being sent
  bool list_to_current = false;    // a list is being scrolled to its current entry
  std::string white_list_file;     // "-httpd_whitelist=", empty for the default
  // Bounds that keep browsers from locking others out ("-httpd_idle=<s>",
  // "-httpd_per_address=<n>", "-httpd_output=<KiB>").
  uint32_t idle_ms = 30000;          // a WebSocket that sends nothing for this long is dropped
  int32_t unproven_per_address = 4;  // connections of one address not yet proven a browser
  size_t output_bound = 1 << 20;     // bytes queued for a browser that does not read
};

WebState& web_state();

// Milliseconds from `then` to `now` on the 32-bit tick; 0 when `then` was taken
// after `now` (a connection accepted after a pass read its clock), so that it
// never looks 49 days old.
inline uint32_t ticks_since(uint32_t now, uint32_t then) {
  const int32_t d = static_cast<int32_t>(now - then);
  return d < 0 ? 0 : static_cast<uint32_t>(d);
}

// Reads the web display's options ("-httpd_whitelist=", the bounds) from the
// command line.
void read_web_options(int argc, char** argv);

// The white list in force: the named file, else "/WebVisu/WhiteList.txt" under
// the installation directory.
std::string white_list_file_name();
// The web directory "/WebVisu" under the installation directory.
std::string web_directory();

// "%d.%d.%d.%d" of an address held first octet lowest.
std::string peer_text(uint32_t address);

}  // namespace qe
