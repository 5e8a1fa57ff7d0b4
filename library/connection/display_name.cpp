#include "library/connection/display_name.h"

namespace qe {
namespace {

std::string& current() {
  static std::string name = "home";
  return name;
}

}  // namespace

const std::string& display_name() { return current(); }

void set_display_name(const char* name) {
  std::string& n = current();
  n = name ? std::string(name).substr(0, kDisplayNameMax) : std::string();
}

}  // namespace qe
