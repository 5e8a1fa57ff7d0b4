/* The debug channel: every program's diagnostics, line by line, to the debug
   output of the server's process through the shared module "QePrintf". */
#ifndef QE_DEBUG_CHANNEL_H
#define QE_DEBUG_CHANNEL_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Message that announces new lines to the reader. */
#define QE_MSG_DEBUG_LINE 1101

/* printf-style text; each finished line goes to the channel, the rest waits
   for the next call. Returns 0 and never changes errno. NULL makes the
   process attach the module afresh at the next call. */
QE_API int qe_dll_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

QE_END_DECLS

#ifdef __cplusplus
#include <cstdio>
#include <string>
#include <string_view>

namespace qe {

/* The last 256 lines the debug output shows: line i (0 = oldest) is ring
   entry (oldest + i) mod 256. */
class DebugLineRing {
 public:
  static constexpr int kLines = 256;
  void push(std::string_view line);
  int count() const { return count_; }
  const std::string& line(int i) const { return lines_[(oldest_ + i) % kLines]; }

 private:
  std::string lines_[kLines];
  int oldest_ = 0;
  int count_ = 0;
};

/* Makes this process the channel's reader (creating "QePrintf" when needed);
   lines are kept in its ring, empty at first, and, with `echo`, also written
   there (the server started with "-debug" passes stderr). False when the
   module cannot be made. */
QE_API bool debug_channel_open_reader(std::FILE* echo);
QE_API void debug_channel_close_reader();
/* Takes every waiting line into the reader's ring (and echo); the number of
   lines taken. Call it on message QE_MSG_DEBUG_LINE and now and then from the
   main loop. */
QE_API int debug_channel_drain();
/* The reader's ring (empty when this process is no reader). */
QE_API const DebugLineRing& debug_channel_lines();
/* Called after each line the reader takes into its ring, so a window can
   follow the ring; null removes it. */
QE_API void set_debug_line_listener(void (*listener)());

/* Whether a process without a reader on the machine writes its lines to its
   own stderr (on by default); off, they are dropped. */
QE_API void set_debug_channel_fallback(bool on);

/* Protocol output (counted objects, traces) as qe_dll_printf writes it, but
   without a reader it reaches stderr only while the echo is on (off by
   default; the server's debug options turn it on), so a start stays quiet. */
QE_API int debug_protocol_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
QE_API void set_debug_protocol_echo(bool on);

/* Placement of the debug output: left, top, right, bottom in screen pixels,
   kept as four little-endian int32 in "debug.cfg" of the user directory. */
struct DebugPlacement {
  int32_t left = 0, top = 0, right = 300, bottom = 300;
};
/* A user directory ending in "/USER" (no display name yet) is read with
   "/home" appended; a missing or short file gives the default. */
QE_API DebugPlacement read_debug_placement(const std::string& user_dir);
/* Written to the user directory as it is; false when it cannot be written. */
QE_API bool write_debug_placement(const std::string& user_dir, const DebugPlacement& placement);

}  // namespace qe
#endif

#endif
