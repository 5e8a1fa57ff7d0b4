// Station accounts: QeLinkC accepts a station only for a user and password of
// its account file, and runs the login line exchange when the request's
// credentials did not match.
#pragma once

#include <string>

namespace qe::link {

// "<user directory>/QeLinkC.access": lines "account:<user>:<crypt hash>"
// (and "remote:<address>" for the remote start).
std::string linkc_access_file();

// Whether the user and password match an account; false without a usable
// file (missing, or readable by others), which is logged with its name.
bool linkc_account_ok(const std::string& user, const std::string& password);

// Reads login lines until one matches an account: true then; false after a
// third refusal, "KILL", an over-long line or a closed link.
bool linkc_login(int socket);

}  // namespace qe::link
