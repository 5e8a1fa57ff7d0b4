// A scripted line on a fake clock for the serial engine: what the engine
// writes is kept, what it reads comes from `input`, and a responder can add
// input as the output grows (steps ordered by what was sent, not by time).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "link/serial/comm_engine.h"

namespace qe::link::test {

class ScriptPort : public CommPort {
 public:
  int waiting() override { return int(input.size() - read_at); }
  int read(void* buffer, int n) override {
    n = std::min(n, waiting());
    input.copy(static_cast<char*>(buffer), size_t(n), read_at);
    read_at += size_t(n);
    return n;
  }
  int write(const void* bytes, int n) override {
    if (refuse_writes) {
      errno = EIO;
      return 0;
    }
    output.append(static_cast<const char*>(bytes), size_t(n));
    if (respond) respond(*this);
    return n;
  }
  bool set_handshake(int) override { return true; }
  uint32_t now_ms() override { return clock; }
  void sleep_ms(int ms) override {
    clock += uint32_t(ms);
    if (on_sleep) on_sleep(*this);
  }

  // How often `text` was written.
  int written(const std::string& text) const {
    int n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  }

  std::string input, output;
  size_t read_at = 0;
  bool refuse_writes = false;
  uint32_t clock = 1000000;
  std::function<void(ScriptPort&)> respond, on_sleep;
};

// A link reset in a test: the engine's end hook throws this instead of
// ending the process.
struct Ended {
  int status;
};
[[noreturn]] inline void throw_end(int status) { throw Ended{status}; }

}  // namespace qe::link::test
