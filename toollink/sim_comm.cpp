// Payload conversion by command: single tables, and record sequences walked
// through a DataPack.
#include "toollink/sim_comm.h"

#include <algorithm>
#include <cstring>

#include "toollink/datapack.h"
#include "toollink/payload_records.h"

namespace qe::toollink {

namespace pt = payload_tables;

void endian_within(const ST_DESC* table, uint8_t* data, size_t size) {
  if (!table || !data) return;
  for (const ST_DESC* e = table; e->ulSize != 0; ++e) {
    if (e->ulOfs > size || e->ulSize > size - e->ulOfs) continue;
    uint8_t* p = data + e->ulOfs;
    if (e->ulSize == 2) std::swap(p[0], p[1]);
    else if (e->ulSize == 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  }
}

namespace {

// Every error reply carries COMM_ERROR_R, whatever the request was.
constexpr ST_DESC kErrorReply[] = {{2, 2}, {4, 4}, {8, 4}, {0, 0}};

void swap_words(uint8_t* p, size_t from, size_t to) {
  for (size_t i = from; i + 2 <= to; i += 2) std::swap(p[i], p[i + 1]);
}

// Applies a table at an offset of the payload.
void at(const ST_DESC* table, uint8_t* p, size_t len, size_t ofs) {
  if (ofs < len) endian_within(table, p + ofs, len - ofs);
}

// Both the parameter sets and the stage results pick a table by sequence.
const ST_DESC* parameter_set_seq(uint8_t seq, bool tqfl) {
  switch (seq) {
    case 10: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ10 : pt::ST_BT_PARAMETERSET_SEQ10;
    case 13: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ13 : pt::ST_BT_PARAMETERSET_SEQ13;
    case 31:
    case 51: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ3151 : pt::ST_BT_PARAMETERSET_SEQ3151;
    case 32: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ32 : pt::ST_BT_PARAMETERSET_SEQ32;
    case 33: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ33 : pt::ST_BT_PARAMETERSET_SEQ33;
    case 43: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ43 : pt::ST_BT_PARAMETERSET_SEQ43;
    case 47: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ47 : pt::ST_BT_PARAMETERSET_SEQ47;
    case 48: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ48 : pt::ST_BT_PARAMETERSET_SEQ48;
    case 56: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ56 : pt::ST_BT_PARAMETERSET_SEQ56;
    case 63: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ63 : pt::ST_BT_PARAMETERSET_SEQ63;
    case 73: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ73 : pt::ST_BT_PARAMETERSET_SEQ73;
    case 75: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ75 : pt::ST_BT_PARAMETERSET_SEQ75;
    case 78: return tqfl ? pt::ST_BT_PARAMETERSET_TQFL_SEQ78 : pt::ST_BT_PARAMETERSET_SEQ78;
    default: return nullptr;
  }
}

const ST_DESC* stage_result_seq(uint8_t seq, bool tqfl) {
  switch (seq) {
    case 32: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ32 : pt::ST_BT_STAGE_RESULT_SEQ32;
    case 47: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ47 : pt::ST_BT_STAGE_RESULT_SEQ47;
    case 48: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ48 : pt::ST_BT_STAGE_RESULT_SEQ48;
    case 56: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ56 : pt::ST_BT_STAGE_RESULT_SEQ56;
    case 63: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ63 : pt::ST_BT_STAGE_RESULT_SEQ63;
    case 73: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ73 : pt::ST_BT_STAGE_RESULT_SEQ73;
    case 75: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ75 : pt::ST_BT_STAGE_RESULT_SEQ75;
    case 78: return tqfl ? pt::ST_BT_STAGE_RESULT_TQFL_SEQ78 : pt::ST_BT_STAGE_RESULT_SEQ78;
    default: return nullptr;
  }
}

// A walk over the size-prefixed records of one payload in a DataPack locked
// for reading and writing; the converted contents go back over the payload.
class RecordWalk {
 public:
  RecordWalk(uint8_t* payload, size_t length) : payload_(payload), length_(length) {
    if (length > DATAPACK_DATA_LENGTH) return;  // stays unconverted
    const DATAPACK dp = DataPackLock(DATAPACK_MODE_GET | DATAPACK_MODE_SET);
    if (dp < 0) return;
    if (DataPackSetData(dp, payload, static_cast<uint32_t>(length)) < 0) {
      DataPackUnlock(dp);
      return;
    }
    dp_ = dp;
  }
  ~RecordWalk() {
    if (dp_ < 0) return;
    DataPackGetData(dp_, payload_, static_cast<uint32_t>(length_));
    DataPackUnlock(dp_);
  }
  RecordWalk(const RecordWalk&) = delete;
  RecordWalk& operator=(const RecordWalk&) = delete;

  bool usable() const { return dp_ >= 0; }

  // Converts the next record of `size` bytes with `base` and, when the byte at
  // `seq_at` names one, the sequence table `seq_of` gives; false when it
  // cannot be read. A short record is converted as far as it reaches.
  bool next(size_t size, const ST_DESC* base, const ST_DESC* (*seq_of)(uint8_t, bool) = nullptr, size_t seq_at = 0,
            bool tqfl = false, uint8_t* copy = nullptr) {
    uint8_t rec[128];
    if (dp_ < 0 || size > sizeof rec) return false;
    const int ofs = DataPackGetOfs(dp_);
    const int n = DataUnpack(dp_, rec, static_cast<uint32_t>(size));
    if (ofs < 0 || n < 0) return false;
    const size_t have = static_cast<size_t>(n);
    if (copy) std::memcpy(copy, rec, size);
    endian_within(base, rec, have);
    if (seq_of && seq_at < have) endian_within(seq_of(rec[seq_at], tqfl), rec, have);
    DataPackReplace(dp_, static_cast<uint32_t>(ofs), rec, static_cast<uint32_t>(size));
    return true;
  }
  // Reads past one record unconverted.
  bool skip(size_t size, uint8_t* copy = nullptr) {
    uint8_t rec[128];
    if (dp_ < 0 || size > sizeof rec) return false;
    if (DataUnpack(dp_, rec, static_cast<uint32_t>(size)) < 0) return false;
    if (copy) std::memcpy(copy, rec, size);
    return true;
  }
  bool at_end() const { return dp_ < 0 || DataPackGetOfs(dp_) >= DataPackGetLen(dp_); }

 private:
  uint8_t* payload_;
  size_t length_;
  DATAPACK dp_ = -1;
};

void application_records(uint8_t* p, size_t len, bool tqfl) {
  RecordWalk walk(p, len);
  uint8_t app[sizeof(BT_APPLICATION)];
  if (!walk.next(sizeof app, tqfl ? pt::ST_BT_APPLICATION_TQFL : pt::ST_BT_APPLICATION, nullptr, 0, false, app))
    return;
  const int sets = app[offsetof(BT_APPLICATION, stages)] + 1;
  for (int i = 0; i < sets; ++i) {
    const bool ok = tqfl ? walk.next(sizeof(BT_PARAMETERSET_TQFL), pt::ST_BT_PARAMETERSET_TQFL, parameter_set_seq,
                                     offsetof(BT_PARAMETERSET_TQFL, FasteningSequence), true)
                         : walk.next(sizeof(BT_PARAMETERSET), pt::ST_BT_PARAMETERSET, parameter_set_seq,
                                     offsetof(BT_PARAMETERSET, FasteningSequence), false);
    if (!ok) return;
  }
}

void result_records(uint8_t* p, size_t len, bool tqfl, bool linked) {
  RecordWalk walk(p, len);
  if (linked && (!walk.skip(sizeof(BT_LINKING_INFO)) || !walk.skip(sizeof(BT_PARTID)))) return;
  if (!walk.next(sizeof(COMM_GET_RESULT_EX_R), pt::ST_COMM_GET_RESULT_EX_R)) return;
  while (!walk.at_end()) {
    uint8_t rundown[sizeof(BT_RUNDOWN)];
    if (!walk.next(sizeof rundown, pt::ST_BT_RUNDOWN, nullptr, 0, false, rundown)) return;
    const int stages = rundown[offsetof(BT_RUNDOWN, lastStage)];
    for (int i = 0; i < stages; ++i) {
      // A stage that cannot be read is skipped.
      if (tqfl)
        (void)walk.next(sizeof(BT_STAGE_RESULT_TQFL), pt::ST_BT_STAGE_RESULT_TQFL, stage_result_seq,
                        offsetof(BT_STAGE_RESULT_TQFL, sequence), true);
      else
        (void)walk.next(sizeof(BT_STAGE_RESULT), pt::ST_BT_STAGE_RESULT, stage_result_seq,
                        offsetof(BT_STAGE_RESULT, sequence), false);
    }
  }
}

// Records of one type until the payload ends.
void records_until_end(uint8_t* p, size_t len, size_t size, const ST_DESC* table) {
  RecordWalk walk(p, len);
  while (walk.usable() && !walk.at_end())
    if (!walk.next(size, table)) return;
}

void task_records(uint8_t* p, size_t len) {
  RecordWalk walk(p, len);
  uint8_t linking[sizeof(BT_LINKING_INFO)];
  if (!walk.skip(sizeof linking, linking)) return;
  const int apps = linking[offsetof(BT_LINKING_INFO, size)];
  for (int i = 0; i < apps; ++i)
    if (!walk.next(sizeof(COMM_SET_TASK_EX_APP), pt::ST_COMM_SET_TASK_EX_APP)) return;
}

void task_reply_records(uint8_t* p, size_t len) {
  RecordWalk walk(p, len);
  if (walk.next(sizeof(COMM_SET_TASK_EX_R), pt::ST_COMM_SET_TASK_EX_APP_R))
    (void)walk.next(sizeof(COMM_SET_TASK_EX_R_STATUS), pt::ST_COMM_SET_TASK_EX_R_STATUS);
}

void sw_config(uint8_t* p, size_t len) {
  at(pt::ST_ST_AREA_HEADER, p, len, 0);
  at(pt::ST_ST_SWCONFIG, p, len, 0);
}

void hw_config(uint8_t* p, size_t len) {
  at(pt::ST_ST_AREA_HEADER, p, len, 0);
  at(pt::ST_ST_HWCONFIG, p, len, 0);
  at(pt::ST_ST_BATTERY_LIMIT, p, len, offsetof(ST_HWCONFIG, batteryLimits));
}

void extended_request(uint8_t* p, size_t len) {
  if (len < T_EXT_HEADER_LENGTH) return;  // no room for its header: left as it is
  const uint8_t group = p[0], item = p[1];
  uint8_t* body = p + T_EXT_HEADER_LENGTH;
  const size_t n = len - T_EXT_HEADER_LENGTH;
  if (group == 100) {
    records_until_end(body, n, sizeof(COMM_TOOL_NOTIFICATION_CONFIGURATION),
                      pt::ST_COMM_TOOL_NOTIFICATION_CONFIGURATION);
  } else if (group == 101 && item == 1) {
    application_records(body, n, true);
  } else if (group == 103 && item == 2) {
    at(pt::ST_BT_SPINDLECONSTANTS_FL, body, n, 0);
  } else if (group == 105 && item == 1) {
    at(pt::ST_COMM_SET_TOOL_TORQUE_CONST, body, n, 0);
  } else if (group == 107 && item == 1) {
    at(pt::ST_COMM_REMOTE_LED_CONTROL, body, n, 0);
    for (size_t ofs : {offsetof(COMM_REMOTE_LED_CONTROL, led), offsetof(COMM_REMOTE_LED_CONTROL, offlineLed),
                       offsetof(COMM_REMOTE_LED_CONTROL, backOnlineLed)})
      at(pt::ST_COMM_REMOTE_LED_CONTROL_SETTINGS, body, n, ofs);
  }
}

void extended_reply(uint8_t group, uint8_t item, uint8_t* p, size_t len) {
  if (group == 101 && item == 2) application_records(p, len, true);
  else if (group == 102 && item == 1) result_records(p, len, true, false);
  else if (group == 102 && item == 2) result_records(p, len, true, true);
  else if (group == 103 && item == 1) at(pt::ST_BT_SPINDLECONSTANTS_FL, p, len, 0);
  else if (group == 104 && item == 1) at(pt::ST_COMM_QUVO_TOOL_TYPE, p, len, 0);
}

// The request commands converted by one table.
const ST_DESC* request_table(uint8_t cmd) {
  switch (cmd) {
    case 6: return pt::ST_COMM_SET_TOOL_DYN_CAL;
    case 7: return pt::ST_COMM_GET_LOGBOOK;
    case 10: return pt::ST_BT_SYSTEM_SETTINGS;
    case 15: return pt::ST_BT_SPINDLECONSTANTS;
    case 31: return pt::ST_COMM_RELEASE_RESULTS;
    case 32: return pt::ST_COMM_GET_GRAPHIC;
    case 33: return pt::ST_GET_GRAPHIC_POINTS;
    case 34: return pt::ST_COMM_GET_ENH_GRAPHIC;
    case 35: return pt::ST_GET_ENH_GRAPHIC_POINTS;
    case 45: return pt::ST_COMM_SET_INPUT;
    case 50: return pt::ST_COMM_GET_STATUS;
    case 77: return pt::ST_COMM_SET_APP_SEL_MASK;
    case 79: return pt::ST_COMM_SET_APP_SEL_SET_NAMES;
    case 90: return pt::ST_INFO_SCREEN;
    case 91: return pt::ST_INFO_SCREEN_EX;
    case 106: return pt::ST_COMM_SET_CLIENT_MENU_TITLE;
    case 107: return pt::ST_COMM_SET_CLIENT_MENU_TEXT;
    case 112: return pt::ST_COM_SET_INIPOWERSTATE;
    case 120: return pt::ST_COM_SET_LEDS;
    case 160: return pt::ST_COMM_CONNECT;
    case 171: return pt::ST_BT_WLAN_SETTINGS;
    case 181: return pt::ST_COMM_SET_TOOL_MEMORY;
    case 197: return pt::ST_COMM_GET_IBUTTON_RO_DATA;
    case 198: return pt::ST_COMM_SET_IBUTTON_RO_DATA;
    case 218: return pt::ST_COMM_TOOL_DIAGNOSTIC;
    case 220:
    case 221: return pt::ST_COMM_GET_STATUS_R;
    case 222: return pt::ST_COMM_TOOL_DIAGNOSTIC_R;
    default: return nullptr;
  }
}

// The replies (command 254) converted by one table, by the request's command.
const ST_DESC* reply_table(uint8_t request_cmd) {
  switch (request_cmd) {
    case 5: return pt::ST_COMM_GET_TOOL_IDENT_R;
    case 16: return pt::ST_BT_SPINDLECONSTANTS;
    case 21: return pt::ST_COMM_DISCARD_QUEUE_R;
    case 22: return pt::ST_COMM_GET_FREE_SLOTS;
    case 50:
    case 96: return pt::ST_COMM_GET_STATUS_R;
    case 101: return pt::ST_COMM_MAINTENANCE_COUNTERS_R;
    case 112: return pt::ST_COM_SET_INIPOWERSTATE_R;
    case 116:
    case 123: return pt::ST_COM_GET_INISTATE_R;
    case 120: return pt::ST_COM_SET_LEDS_R;
    case 160: return pt::ST_COMM_CONNECT_R;
    case 180: return pt::ST_COMM_GET_TOOL_MEMORY_R;
    case 197: return pt::ST_COMM_GET_IBUTTON_RO_DATA_R;
    default: return nullptr;
  }
}

}  // namespace

void convert_request(uint8_t cmd, uint8_t* p, size_t len) {
  if (!p) return;
  switch (cmd) {
    case 75: application_records(p, len, false); return;
    case 78: task_records(p, len); return;
    case 121: sw_config(p, len); return;
    case 122: hw_config(p, len); return;
    case 219: extended_request(p, len); return;
    default: break;
  }
  // SET_INPUT and GET_STATUS carry their record only when not empty; the
  // bounded conversion leaves an empty payload alone for every command.
  at(request_table(cmd), p, len, 0);
}

void convert_reply(uint8_t request_cmd, const uint8_t* request, size_t request_len, uint8_t reply_cmd, uint8_t* p,
                   size_t len) {
  if (!p) return;
  if (reply_cmd == 255) {
    at(kErrorReply, p, len, 0);
    return;
  }
  if (reply_cmd != 254) return;
  switch (request_cmd) {
    case 7: records_until_end(p, len, sizeof(BT_LOGBOOK_ENTRY), pt::ST_BT_LOGBOOK_ENTRY); return;
    case 31: {
      RecordWalk walk(p, len);
      (void)walk.next(sizeof(COMM_RELEASE_RESULTS_R), pt::ST_COMM_RELEASE_RESULTS_R);
      return;
    }
    case 32:
      for (size_t i = 0; i < 6; ++i) at(pt::ST_BT_GRAPHIC_LIST, p, len, i * sizeof(BT_GRAPHIC_LIST));
      at(pt::ST_BT_GRAPHIC_HEADER, p, len, offsetof(COMM_GET_GRAPHIC_HDR_R, GraphicHeader));
      return;
    case 34:
      for (size_t i = 0; i < 6; ++i) at(pt::ST_BT_ENH_GRAPHIC_LIST, p, len, i * sizeof(BT_ENH_GRAPHIC_LIST));
      at(pt::ST_BT_ENH_GRAPHIC_HEADER, p, len, offsetof(COMM_GET_ENH_GRAPHIC_HDR_R, GraphicHeader));
      return;
    case 33:
    case 35:
      at(request_cmd == 33 ? pt::ST_POKE_GRAPHIC_POINTS : pt::ST_POKE_ENH_GRAPHIC_POINTS, p, len, 0);
      swap_words(p, 2, len);
      return;
    case 70: result_records(p, len, false, false); return;
    case 71: result_records(p, len, false, true); return;
    case 76: application_records(p, len, false); return;
    case 78: task_reply_records(p, len); return;
    case 124: sw_config(p, len); return;
    case 125: hw_config(p, len); return;
    case 202: swap_words(p, 0, std::min<size_t>(len, 1024)); return;
    case 219:
      if (request && request_len >= 2) extended_reply(request[0], request[1], p, len);
      return;
    default: at(reply_table(request_cmd), p, len, 0); return;
  }
}

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

void Endian(const ST_DESC* table, void* data) {
  endian_within(table, static_cast<uint8_t*>(data), static_cast<size_t>(-1));
}

void SimOnMsg(T_MSG* frame) {
  if (!frame || frame->length > T_MAX_MSG_LENGTH_EXTENDED) return;
  convert_request(frame->cmd, frame->data, frame->length);
}

void SimOnRpl(const T_MSG* request, T_MSG* reply) {
  if (!request || !reply || reply->length > T_MAX_MSG_LENGTH_EXTENDED) return;
  const size_t request_len = static_cast<size_t>(request->length >> 8 | (request->length & 0xFF) << 8);
  convert_reply(request->cmd, request->data, std::min<size_t>(request_len, T_MAX_MSG_LENGTH_EXTENDED), reply->cmd,
                reply->data, reply->length);
}

}  // extern "C"
