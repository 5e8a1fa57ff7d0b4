// Names of this user's shared objects and sockets, in the runtime directory.
#pragma once
#include <string>
#include <string_view>

namespace qe::platform::linux_impl {

// The runtime directory, created 0700 when missing and checked once per
// process: a directory (not a link) of this user without group or other
// access. Empty, after a message on standard error, when it is refused.
const std::string& runtime_dir();

// "<QE_NAMESPACE>." or "" (QE_NAMESPACE keeps test runs apart).
const std::string& object_prefix();

// Path of object `name` ('/' in the name becomes '_'); empty without a directory.
std::string object_path(std::string_view name);

// True when the open file belongs to this user and nobody else may use it
// (mode 0600); what another user made first under one of our names is refused.
bool private_to_user(int fd);

}  // namespace qe::platform::linux_impl
