// The layout of each forwarded command's record and of the station's answer:
// one table that QeLinkC's encoder and the station's executors both read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe::link {

// How one argument slot travels.
enum class FieldKind : uint8_t {
  kEnd = 0,
  kI32,
  kI16,
  kI8,
  kText8,       // 8-bit text when the slot is an address, else the int32
  kText16,      // UTF-16 text, references translated; else the int32
  kText16Null,  // as kText16, an empty text goes as the int32 0
  kRsc,         // resource number as the station knows it
  kRscId,       // resource identifier: the number in the top byte mapped
  kZero,        // the int32 0
  kNonZero,     // int32 1 when the slot is not 0, else 0
  kBytes,       // n bytes (n x the count slot's value when it has one) from the address
  kBytesOrI32,  // n bytes from the address, the int32 when the slot is null
};

// Where an answer value lands.
enum class AnswerPlace : uint8_t {
  kEnd = 0,
  kToSlot,      // int32 stored at the address in slot
  kByteToSlot,  // one byte, widened to an int32, at the address in slot
  kText16To,    // UTF-16 text to the address in slot
  kText8To,     // 8-bit text to the address in slot
  kBytesTo,     // n bytes to the address in slot
  kText16Area,  // UTF-16 text into the argument area at byte n
};

// When an answer field is read, from the result.
enum class AnswerWhen : uint8_t { kAlways = 0, kFailed, kNotFailed, kPositive, kZero };

struct LayoutField {
  FieldKind kind = FieldKind::kEnd;
  int8_t slot = 0;
  int16_t n = 0;
  int8_t count_slot = -1;
};

struct AnswerField {
  AnswerPlace kind = AnswerPlace::kEnd;
  int8_t slot = 0;
  AnswerWhen when = AnswerWhen::kAlways;
  uint8_t unit = 0;  // kBytesTo: swap in units of this many bytes (0, 2 or 4)
  int16_t n = 0;     // byte count or area offset
};

// Rows whose fields or answers need code beside the table.
enum class LayoutCodec : uint8_t {
  kNone = 0,
  kFormDraw,      // 13: s2 carries a resource when s3 has bits 0x112
  kEtextValid,    // 17: 512 bytes, zeros for a null s1
  kMarks,         // 18: result bytes into area+20
  kSizeOf,        // 88: int32 or int16 by the station's version
  kRscInfo,       // 90: bytes 94-95 moved to a 32-bit value at 96
  kMemList,       // 105: by kind s0
  kPixels,        // 116: pixel records, waits when s4 = 0
  kWorkArea,      // 125: 0x4000 for the top nibble 0x4
  kAllocColors,   // 136: 4 x s1 bytes, 4 x result back
  kRead,          // 237: result bytes into area+20
  kNoResult,      // 219: no leading result
  kStationTask,   // 173: the station's task number, no result
  kDeinit,        // 174
  kFileList,      // 229 (212 for an older station)
  kReply,         // replies to the station's requests
  kBitmap,        // 128: the bitmap as a bulk block
  kLtext,         // 101: the long text, in the area or as chunk frames
  kTabs,          // 60: a second object number in s1's high half
  kFontSize,      // 68: the short or the long answer by s4
  kMouseInfo,     // 81: a station resource in the value at s4
  kMoveBox,       // 82: corners by s12, element records with their texts
  kDialogText,    // 99: the text as chunk frames
  kObjInsert,     // 166: two more words for kinds 15 and 16
  kAreaPath,      // 170, 205: the path the client left at area+44
  kObjTypes,      // 180: two lists of 16-bit values
  kMessage,       // 224: the sender, then the message
  kPopupMenu,     // 138: 28-byte entries
  kBulk,          // the client's bulk data follows the fields
  kTaskIcon,      // 77: the icon by the kind in s0
  kInstallIcon,   // 20: the icon by kind, an icon file read here
  kGetBitmap,     // 27: the bitmap as chunk frames
  kParaObj,       // 181: parameter words and texts as chunk frames
  kObjCopy,       // 117: name numbers from the local copy
  kRsLoad,        // 43: the local load's names and sizes, then the parts the station wants
};

struct CommandLayout {
  int16_t commands[4] = {};  // 0 ends the list
  LayoutField request[14] = {};
  AnswerField answer[12] = {};
  LayoutCodec codec = LayoutCodec::kNone;
  bool all_slots = false;  // every slot as int32, in order
  bool answered = false;   // waits even outside the answer-set
};

// The row of command n; null for a command sent as all its slots.
const CommandLayout* command_layout(int32_t n);

// The station's answer to these carries no leading result.
bool answer_without_result(int32_t n);

// The error number sent after a result of -1.
int32_t link_error_number(int32_t own);

}  // namespace qe::link
