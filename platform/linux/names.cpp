#include "platform/linux/names.h"

#include <unistd.h>

#include <cstdlib>

namespace qe::platform::linux_impl {

const std::string& object_prefix() {
  static const std::string prefix = [] {
    std::string p = "qe." + std::to_string(getuid()) + ".";
    const char* ns = std::getenv("QE_NAMESPACE");
    if (ns && *ns) p += std::string(ns) + ".";
    return p;
  }();
  return prefix;
}

}  // namespace qe::platform::linux_impl
