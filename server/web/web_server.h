// The web server inside the server: the listener, browser connections before
// and after their handshake, the poll pass between API commands, mirror
// browsers and session instances.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// Kinds of httpd_add_client.
enum WebClientKind : int { kWebMirror = 1, kWebProgramRefused = 2 };

// Time limits of the pass.
inline constexpr uint32_t kDeferredMs = 4000;
inline constexpr uint32_t kPingMs = 10000;
inline constexpr uint32_t kRequestMs = 5000;
inline constexpr int kFramesPerPass = 64;
inline constexpr int kPassesPerCommand = 8;
// Browser frames taken before one API command or in one main loop pass, at most.
inline constexpr int kFramesPerService = 128;

// Starts the web display as the command line asks: "-httpd=<port>" or
// "-httpd=<address>:<port>" opens a listener; "-httpdcmd" makes this instance
// the session of the browser on descriptor 0.
void start_web_display(int argc, char** argv);
// Opens the listener for "<port>" or "<address>:<port>"; false when it fails.
bool httpd_listen(const std::string& where);
// Closes the listener with the connections not yet handshaken.
void httpd_close_listener();
// The listener's port (0 when there is none).
int httpd_port();

// One pass of the web server; 1 when something was serviced.
int httpd_poll();
// Adds a handshaken connection and sends it the greeting or the refusal.
void httpd_add_client(int fd, int kind);
// 1 when the current connection has data now, else -1.
int httpd_socket_readable();

// Between API commands: passes while they find work, at most a few; then the
// throttle. From the main loop: one pass.
void httpd_serve_between_commands();
void httpd_main_loop_pass();
// Browsers greeted and not yet sent the whole display.
std::vector<int>& browsers_to_welcome();
// Reloads the design for each greeted browser alone; then it is ready.
void welcome_new_browsers();


}  // namespace qe
