// A display of the program's own for a demonstration or a measurement: the
// session starts its server, and ends that server and removes every shared
// object of the run afterwards, on Ctrl-C too. With QEDISPLAY set the program
// joins that display instead and leaves it as it found it.
#pragma once
#include <sys/types.h>

#include <atomic>

#include <string>
#include <vector>

namespace qe::demo {

class PrivateSession {
 public:
  // Call first in main, before InitAppl: the display and the namespace of the
  // shared objects are chosen from the environment the process starts with.
  // `tag` and the pid name a private display ("demo1234").
  static PrivateSession& begin(const char* tag);

  [[nodiscard]] bool is_private() const { return private_; }
  [[nodiscard]] const std::string& display() const { return display_; }

  // Starts "Sarvint9" from the program's own directory for the private
  // display and waits until its area is there, so that qe_init_appl finds it
  // (a client that finds none starts a server of its own and takes the
  // display's name for a host first). True at once when joining a display.
  // `options` follow the program name on the server's command line.
  [[nodiscard]] bool start_server(const std::vector<std::string>& options = {});

  // Another child process of the run (a private display needs nothing else,
  // but a measurement may): ended together with the server.
  void adopt(pid_t child);

  // Stops the server this run started and removes the run's shared objects;
  // later calls do nothing. Returns how many objects were removed. The pid
  // of the stopped server goes to *server (0 when there was none).
  int end(pid_t* server = nullptr);

  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

 private:
  PrivateSession() = default;
  void catch_interrupts();

  bool private_ = false;
  std::atomic<pid_t> server_{0};
  std::vector<pid_t> adopted_;
  std::string display_;
  std::string namespace_;  // this run's objects and ports are named with it
};

}  // namespace qe::demo
