// The station's TCP connection to QeLinkC.
#pragma once

#include <string>

namespace qe::link {

enum class TcpResult { kConnected, kEnd };

// Connects to `host` at "-port=", the service "varnok" or the default link
// port; a session port from QeLinkC's answer when `session_port` > 0. On
// success the socket is the link's, blocking. kEnd leaves the status text
// and whether the attempt ended quietly in links_station().
TcpResult links_connect_tcp(const std::string& host, long session_port);

// The state of a connecting socket: -2 connected, 0 still pending, -5 when
// it cannot be asked, else the socket's error number.
int GetSocketState(int s);

}  // namespace qe::link
