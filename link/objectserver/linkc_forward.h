// QeLinkC's forwarder: a client's request as a command record in the send
// buffer, sent and answered when the command needs it, the answer written
// back into the client's request area.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// What the local load of a resource (43) found, for the station: the files
// of its parts as the loader opened them, their sizes and the edition.
struct RsLoadParts {
  std::string rsc, txt, hin, def;  // paths; empty for a part not found
  int32_t rsc_size = 0, txt_size = 0, hin_size = 0, def_size = 0;
  int32_t edition = 0;
};

struct ForwardState {
  int32_t queued = 0;      // records since the last frame sent for an answer
  int32_t task = -1;       // whose request is being forwarded
  const intptr_t* slots = nullptr;  // its argument slots, while forwarded
  int32_t count = 0;
  int error = 0;  // errno when the request came: a reply's error number
  long record_start = 0;  // of the record being written, in the send buffer
  uint32_t station_version = 0;  // from the login
  bool killed = false;     // 217 went out
  bool no_ack = false;     // the station does not acknowledge bitmaps
  bool forward_bitmaps = true;
  bool own_memory = false; // the slots' addresses are QeLinkC's own (replies)
  bool answered = false;   // the last request forwarded waited for its answer
  RsLoadParts rs_parts;    // of the resource being loaded
};

ForwardState& linkc_forward_state();

// One entry of the file lists the reply 212 carries (QeLinkC's own memory):
// two texts and five values.
struct FileListEntry {
  const char16_t* name = nullptr;
  const char16_t* detail = nullptr;  // may be null
  int32_t values[5] = {};
};

// 212's list text: per entry its name, ",", its detail, "," and the five
// values, each line ending in LF.
std::u16string format_file_list(const FileListEntry* first, int32_t n1, const FileListEntry* second, int32_t n2);

// Encodes the request (for the replies to the station's requests, 165 to
// 255, and the announcement 173 the slots hold QeLinkC's own addresses); when it needs an answer sends the frame, waits and
// writes the answer back. The result; 0 when only queued or the session ends;
// -1 for a task already gone.
int32_t linkc_forward_request(int32_t command, int32_t task, int32_t count, const intptr_t* words);

// Writers on the send buffer. A slot that is an address of the current task's
// module goes as its text or bytes; other values go as the int32. False when
// an address does not resolve inside the module.
void link_put_u32(uint32_t v);
void link_put_u16(uint16_t v);
void link_put_u8(uint8_t v);
bool link_put_text8(intptr_t slot);
bool link_put_text16(intptr_t slot);
bool link_put_text16_or_null(intptr_t slot);
// n = -1: a UTF-16 text with its terminator, references translated.
bool link_put_bytes(intptr_t address, long n);

// Resource references (unit 4, then 7 more) in a UTF-16 text get the
// station's resource numbers, and under flag 0x80 its task numbers.
void link_translate_references(char16_t* text, long units, int32_t task);

}  // namespace qe::link
