// A menu client for the display tests: items measure what the table says
// (a default for others), and every call is recorded in order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/menu.h"

namespace qe::test {

struct RecordingMenuClient : platform::MenuClient {
  struct Draw {
    platform::MenuId menu;
    uint32_t id;
    platform::Rect rect;
    uint32_t states;
  };
  platform::Size measure_item(platform::WindowId, platform::MenuId, uint32_t id, bool title) override {
    auto it = sizes.find(id);
    return it != sizes.end() ? it->second : (title ? platform::Size{30, 20} : platform::Size{80, 18});
  }
  void draw_item(platform::WindowId, platform::MenuId m, uint32_t id, platform::Canvas& c,
                 const platform::Rect& r, uint32_t states) override {
    c.fill_rect(r, platform::Rgb{uint8_t(id * 16), 0, uint8_t(states & 1 ? 255 : 0), 255});
    draws.push_back({m, id, r, states});
    calls.push_back("draw " + std::to_string(id));
  }
  platform::MenuCharAnswer menu_char(platform::WindowId, platform::MenuId, char16_t c) override {
    calls.push_back(std::string("char ") + char(c));
    auto it = chars.find(c);
    return it != chars.end() ? it->second : platform::MenuCharAnswer{};
  }
  bool menu_loop(platform::WindowId, bool enter, bool) override {
    calls.push_back(enter ? "enter" : "leave");
    return !enter || allow_enter;
  }
  int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }
  std::map<uint32_t, platform::Size> sizes;
  std::map<char16_t, platform::MenuCharAnswer> chars;
  bool allow_enter = true;
  std::vector<Draw> draws;
  std::vector<std::string> calls;
};

}  // namespace qe::test
