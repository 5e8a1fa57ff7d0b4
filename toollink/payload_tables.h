/* Conversion tables of the tool payloads: {offset, width} of every multi-byte
 * field, ended by width 0. Width 2 swaps two bytes, width 4 reverses four,
 * any other width changes nothing. Entries keep their documented order, out
 * of order where the record's table is so. */
#ifndef QE_TOOLLINK_PAYLOAD_TABLES_H
#define QE_TOOLLINK_PAYLOAD_TABLES_H

#include <stdint.h>

typedef struct ST_DESC {
  uint32_t ulOfs;
  uint32_t ulSize;
} ST_DESC;

#ifdef __cplusplus
#include <span>

/* The tables are known as "__ST_" + the record name. C++ reserves names with
 * a double underscore, and the name without them would be the record's own
 * (ST_BT_LOGBOOK_ENTRY), so they live in a namespace of their own under the
 * name less the leading underscores. */
namespace payload_tables {

extern const ST_DESC ST_COMM_CONNECT[];
extern const ST_DESC ST_COMM_CONNECT_R[];
extern const ST_DESC ST_COMM_GET_STATUS_R[];
extern const ST_DESC ST_COMM_GET_GRAPHIC[];
extern const ST_DESC ST_BT_GRAPHIC_LIST[];
extern const ST_DESC ST_BT_GRAPHIC_HEADER[];
extern const ST_DESC ST_COMM_GET_ENH_GRAPHIC[];
extern const ST_DESC ST_BT_ENH_GRAPHIC_LIST[];
extern const ST_DESC ST_BT_ENH_GRAPHIC_HEADER[];
extern const ST_DESC ST_COMM_GET_RESULT_EX_R[];
extern const ST_DESC ST_BT_RUNDOWN[];
extern const ST_DESC ST_BT_STAGE_RESULT[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ47[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ48[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ32[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ56[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ63[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ73[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ75[];
extern const ST_DESC ST_BT_STAGE_RESULT_SEQ78[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ47[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ48[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ32[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ56[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ63[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ73[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ75[];
extern const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ78[];
extern const ST_DESC ST_COMM_SET_TASK_EX_APP[];
extern const ST_DESC ST_BT_APPLICATION[];
extern const ST_DESC ST_BT_PARAMETERSET[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ10[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ13[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ3151[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ33[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ32[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ56[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ63[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ73[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ75[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ78[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ47[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ48[];
extern const ST_DESC ST_BT_PARAMETERSET_SEQ43[];
extern const ST_DESC ST_BT_APPLICATION_TQFL[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ10[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ13[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ3151[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ33[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ32[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ56[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ63[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ73[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ75[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ78[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ47[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ48[];
extern const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ43[];
extern const ST_DESC ST_COMM_GET_TOOL_IDENT_R[];
extern const ST_DESC ST_BT_SPINDLECONSTANTS[];
extern const ST_DESC ST_BT_SPINDLECONSTANTS_FL[];
extern const ST_DESC ST_COMM_SET_TOOL_TORQUE_CONST[];
extern const ST_DESC ST_COMM_GET_IBUTTON_RO_DATA[];
extern const ST_DESC ST_COMM_GET_IBUTTON_RO_DATA_R[];
extern const ST_DESC ST_COMM_SET_IBUTTON_RO_DATA[];
extern const ST_DESC ST_COMM_SET_APP_SEL_MASK[];
extern const ST_DESC ST_COMM_SET_APP_SEL_SET_NAMES[];
extern const ST_DESC ST_COMM_GET_LOGBOOK[];
extern const ST_DESC ST_COMM_MAINTENANCE_COUNTERS_R[];
extern const ST_DESC ST_BT_LOGBOOK_ENTRY[];
extern const ST_DESC ST_BT_WLAN_SETTINGS[];
extern const ST_DESC ST_BT_SYSTEM_SETTINGS[];
extern const ST_DESC ST_COMM_RELEASE_RESULTS[];
extern const ST_DESC ST_COMM_RELEASE_RESULTS_R[];
extern const ST_DESC ST_COMM_SET_INPUT[];
extern const ST_DESC ST_COMM_GET_STATUS[];
extern const ST_DESC ST_COMM_SET_TOOL_DYN_CAL[];
extern const ST_DESC ST_GET_GRAPHIC_POINTS[];
extern const ST_DESC ST_POKE_GRAPHIC_POINTS[];
extern const ST_DESC ST_GET_ENH_GRAPHIC_POINTS[];
extern const ST_DESC ST_POKE_ENH_GRAPHIC_POINTS[];
extern const ST_DESC ST_COMM_SET_TOOL_MEMORY[];
extern const ST_DESC ST_COMM_GET_TOOL_MEMORY_R[];
extern const ST_DESC ST_COMM_DISCARD_QUEUE_R[];
extern const ST_DESC ST_COMM_SET_TASK_EX_APP_R[];
extern const ST_DESC ST_COMM_SET_TASK_EX_R_STATUS[];
extern const ST_DESC ST_COMM_GET_FREE_SLOTS[];
extern const ST_DESC ST_INFO_SCREEN[];
extern const ST_DESC ST_INFO_SCREEN_EX[];
extern const ST_DESC ST_COMM_SET_CLIENT_MENU_TITLE[];
extern const ST_DESC ST_COMM_SET_CLIENT_MENU_TEXT[];
extern const ST_DESC ST_COMM_TOOL_DIAGNOSTIC[];
extern const ST_DESC ST_COMM_TOOL_DIAGNOSTIC_R[];
extern const ST_DESC ST_COMM_TOOL_NOTIFICATION_CONFIGURATION[];
extern const ST_DESC ST_COMM_QUVO_TOOL_TYPE[];
extern const ST_DESC ST_COMM_REMOTE_LED_CONTROL[];
extern const ST_DESC ST_COMM_REMOTE_LED_CONTROL_SETTINGS[];
extern const ST_DESC ST_COM_SET_INIPOWERSTATE[];
extern const ST_DESC ST_COM_SET_INIPOWERSTATE_R[];
extern const ST_DESC ST_COM_GET_INISTATE_R[];
extern const ST_DESC ST_COM_SET_LEDS[];
extern const ST_DESC ST_COM_SET_LEDS_R[];
extern const ST_DESC ST_ST_SWCONFIG[];
extern const ST_DESC ST_ST_AREA_HEADER[];
extern const ST_DESC ST_ST_HWCONFIG[];
extern const ST_DESC ST_ST_BATTERY_LIMIT[];

struct NamedTable {
  const char* name;  // "__ST_COMM_CONNECT"
  const ST_DESC* table;
};
/* Every table under its documented name. */
std::span<const NamedTable> all();
/* The table of that name, or nullptr. */
const ST_DESC* find(const char* name);

}  // namespace payload_tables
#endif

#endif
