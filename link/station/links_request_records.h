// The requests of the station's own programs as they travel to QeLinkC: the
// numbers they are sent as, how each is handled, and the record built from
// the caller's argument area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qe::link {

enum class RequestClass {
  kReply,             // sent, the reply awaited and stored, the caller released
  kReplyIfSupported,  // as kReply when the object server supports it
  kConnect,           // sent, then the caller becomes a link client
  kSendOnly,          // sent, nothing awaited
};

inline constexpr int32_t kRshutdown = 228;
inline constexpr int32_t kRconnect = 227;
inline constexpr int32_t kNoSend = 222;  // a result of -1 carries no error number

// The number a library request is sent as; `current` is the object server's
// current numbering.
int32_t links_request_number(int32_t command, bool current);
RequestClass links_request_class(int32_t sent);
// Whether the object server announced support for `sent`.
bool links_request_supported(int32_t sent, uint32_t reply_flags);

// What a record is built from. Texts stop at the end of the argument area
// and bulk data at the module's capacity, so a faulty program harms only
// its own request.
struct RequestSource {
  const uint8_t* args = nullptr;
  size_t args_size = 0;
  const uint8_t* bulk = nullptr;  // the caller's bulk module's data (from byte 8)
  size_t bulk_size = 0;
  int32_t pid = 0;  // the caller, for 227
};

// The record's fields after the number sent.
std::vector<uint8_t> links_request_fields(int32_t sent, const RequestSource& s);

}  // namespace qe::link
