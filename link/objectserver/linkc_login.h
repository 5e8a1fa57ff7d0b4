// Station accounts: QeLinkC accepts a station only for a user and password of
// its account file, and runs the login line exchange when the request's
// credentials did not match.
#pragma once

#include <cstdint>
#include <string>

#include "link/objectserver/linkc_connect.h"

namespace qe::link {

// "<user directory>/QeLinkC.access": lines "account:<user>:<crypt hash>"
// (and "remote:<address>" for the remote start).
std::string linkc_access_file();

// Whether the user and password match an account; false without a usable
// file (missing, or readable by others), which is logged with its name.
bool linkc_account_ok(const std::string& user, const std::string& password);

// Whether the account file lists the address as "remote:<address>": only
// such a peer may have a station program started here.
bool linkc_remote_peer_ok(const std::string& address);

// Answers an accepted request: "ok" when its user and password match an
// account, else "ol" and the login exchange. The listener's answer only names
// a session port and stays "ok". True when the session may start.
bool linkc_answer_station(int socket, const ConnectRequest& request, uint32_t session_port);

// Reads login lines until one matches an account: true then; false after a
// third refusal, "KILL", an over-long line or a closed link.
bool linkc_login(int socket);

}  // namespace qe::link
