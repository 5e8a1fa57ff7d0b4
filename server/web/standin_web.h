// Stand-ins for what the web display uses of parts that come later.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/objects/language_tables.h"


namespace qe {

// Display events reported to browsers; the stand-in sends the commands of
// PING (41), EXIT 0 to 2 (42 to 44) and the greeting (47) only.
int httpd_msg(intptr_t window_or_object, int32_t code, intptr_t argument);
// Throttling by unacknowledged commands: nothing yet.
void httpd_throttle(int flag);
// A browser's command text: nothing is done with it yet.
void httpd_command(const char* text);
// Forgets the commands that wait for acknowledgements.
void discard_pending_commands();

}  // namespace qe
