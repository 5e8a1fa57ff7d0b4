// Events from the station to QeLinkC's local clients: the event list of a
// frame, and the writer that queues one event as the server would have.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qe::link {

// One event of the list, in the order the station writes its fields;
// resource numbers are local ones once read.
struct StationEvent {
  int32_t code = -1, rsc = -1, tree = -1;
  int32_t cursor_x1 = -1, cursor_y1 = -1, cursor_x2 = -1, cursor_y2 = -1;
  int32_t button = -1, dest_id = -1, dest_rsc = -1, dest_tree = -1, dest_name = -1;
  int32_t dest_pos = -1, source_pos = -1, doubleclick = 0, window_id = -1;
  int32_t mouse_x = 0, mouse_y = 0;
};
inline constexpr long kStationEventBytes = 48;

struct LinkcEventState {
  std::u16string key_text;  // of the last -26 with button 0x8000FF, for the request executor
  // Runs the language change of event -79 (the server's set_language with
  // -1, the language and mode 2); tests put their own here.
  std::function<void(int32_t language)> change_language;
};
LinkcEventState& linkc_event_state();

// Reads the event list of the current frame for the client of process `pid`
// and queues (or applies) its events; 1.
int linkc_receive_events(int32_t pid);
// Queues one event for the current task: the entry's index, -1 without a
// current task or with a full queue, 0 when dropped.
int32_t linkc_send_event(const StationEvent& ev);

}  // namespace qe::link
