// Stand-ins for the station's event pump and its chunk reader.
#pragma once

namespace qe::link {

// Sends what the station's proxy tasks collected; 1 when it sent something.
int links_event_pump(int mode);
// Stores the data of the chunk frames that follow into `address`, at most
// `capacity` bytes; the rest of a longer transfer is read and dropped. The
// bytes transferred, or -1 when the link failed.
long links_receive_chunks(void* address, long capacity);

}  // namespace qe::link
