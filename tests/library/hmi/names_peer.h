// A raw-protocol peer that serves the resource names the name update asks
// for: trees "A", "B", "C", objects "x0", "Obj" and an 80-character name, and
// the text-pool entry 3 named "T3". Other requests are recorded and answered
// as RawPeer does.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/raw_peer.h"

namespace qe::test {

class NamesPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int task, int32_t cmd, int32_t* s, request_header*) override {
    if (cmd == QE_CMD_get_memlist && s[0] == 0 && (s[1] == -1000 || s[1] == -1001))
      return names(task, s[1] == -1000 ? trees() : objects(), s[3], s[4]);
    if (cmd == QE_CMD_get_name && s[0] == -2 && s[1] == 3 && in_args(task, s[2], 3)) {
      std::memcpy(at(s[2]), "T3", 3);
      return 0;
    }
    if (cmd == QE_CMD_get_name) return -1;
    return 0;
  }

 private:
  static std::vector<std::string> trees() { return {"A", "B", "C"}; }
  static std::vector<std::string> objects() { return {"x0", "Obj", std::string(80, 'o')}; }

  // The names from `start` as 8-bit lines; their number (0 at the end).
  int32_t names(int task, const std::vector<std::string>& list, int32_t address, int32_t start) {
    std::string text;
    int32_t n = 0;
    for (size_t i = size_t(start); i < list.size(); ++i, ++n) text += list[i] + "\n";
    if (!in_args(task, address, int32_t(text.size()) + 1)) return 0;
    std::memcpy(at(address), text.c_str(), text.size() + 1);
    return n;
  }
};

}  // namespace qe::test
