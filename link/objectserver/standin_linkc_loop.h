// Stand-ins for QeLinkC's remote file service: its start and the flush of
// its write caches.
#pragma once

namespace qe::link {

// Logs the start of the remote file service with its number.
void linkc_remote_file_service(int number);

// Writes out what the remote file service still holds of files it writes.
void linkc_flush_write_caches();

}  // namespace qe::link
