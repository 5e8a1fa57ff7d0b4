// Names of this user's shared objects and sockets.
#pragma once
#include <string>

namespace qe::platform::linux_impl {

// "qe.<uid>." or "qe.<uid>.<QE_NAMESPACE>." (QE_NAMESPACE keeps test runs apart).
const std::string& object_prefix();

}  // namespace qe::platform::linux_impl
