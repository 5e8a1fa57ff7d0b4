/* The commands of the tool frames, declared once: number and name (every
 * name has the prefix COMM_CMD_). 220 has two names. Requests carry 0 to
 * 253; 254 and 255 are reply commands only; 252 is reserved. */
#ifndef QE_TOOLLINK_COMM_CMD_H
#define QE_TOOLLINK_COMM_CMD_H

#define OVT_COMM_COMMANDS(X) \
  X(1, INIT_TOOL)                 \
  X(2, LOCK_OVT)                  \
  X(3, UNLOCK_OVT)                \
  X(4, SET_MASTER_ID)             \
  X(5, GET_TOOL_IDENT)            \
  X(6, SET_TOOL_DYN_CAL)          \
  X(7, GET_LOGBOOK)               \
  X(10, SET_SYS_SETTINGS)         \
  X(15, SET_SPINDLE_CONSTS)       \
  X(16, GET_SPINDLE_CONSTS)       \
  X(20, SET_TASK)                 \
  X(21, DISCARD_QUEUE)            \
  X(22, GET_FREE_SLOTS)           \
  X(25, SET_APPLICATION)          \
  X(26, GET_APPLICATION)          \
  X(27, GET_APPLICATIONS_CRCS)    \
  X(30, GET_RESULT)               \
  X(31, RELEASE_RESULT)           \
  X(32, GET_GRAPHIC)              \
  X(33, GET_GRAPHIC_POINTS)       \
  X(34, GET_ENH_GRAPHIC)          \
  X(35, GET_ENH_GRAPHIC_POINTS)   \
  X(40, GET_TIME)                 \
  X(41, SET_TIME)                 \
  X(45, SET_INPUT)                \
  X(50, GET_STATUS)               \
  X(55, GET_LINKING)              \
  X(60, GET_PARTID)               \
  X(61, GET_SCANNED_PARTID)       \
  X(70, GET_RESULT_EX)            \
  X(71, GET_RESULT_EX2)           \
  X(75, SET_APPLICATION_EX)       \
  X(76, GET_APPLICATION_EX)       \
  X(77, SET_APP_SEL_MASK)         \
  X(78, SET_TASK_EX)              \
  X(79, SET_APP_SEL_SET_NAMES)    \
  X(80, GET_LINKING_EX)           \
  X(85, GET_PARTID_EX)            \
  X(90, SET_INFO_SCR)             \
  X(91, SET_INFO_SCR_EX)          \
  X(96, EMERGENCY)                \
  X(101, GET_MAINTENANCE_COUNTERS) \
  X(102, SET_CUSTOM_MENU)         \
  X(103, SET_CUSTOM_MENU_PAGE)    \
  X(106, SET_CLIENT_MENU_TITLE)   \
  X(107, SET_CLIENT_MENU_TEXT)    \
  X(108, LEAVE_CLIENT_MENU)       \
  X(112, SET_INIPOWERSTATE)       \
  X(116, GET_INISTATE)            \
  X(120, SET_LEDS)                \
  X(121, SET_SW_CONFIG)           \
  X(122, SET_HW_CONFIG)           \
  X(123, KEEP_ALIVE)              \
  X(124, GET_SW_CONFIG)           \
  X(125, GET_HW_CONFIG)           \
  X(160, CONNECT)                 \
  X(161, PING)                    \
  X(165, ENABLE_SOFT_UPD)         \
  X(166, TX_SOFT_UPD)             \
  X(167, EXECUTE_SOFT_UPD)        \
  X(170, SET_WLAN)                \
  X(171, SET_WLAN_EX)             \
  X(172, SET_WLAN_EXECUTE)        \
  X(179, WRONG_TOOL_HOLDER)       \
  X(180, GET_TOOL_MEMORY)         \
  X(181, SET_TOOL_MEMORY)         \
  X(184, READ_EEPROM)             \
  X(185, WRITE_EEPROM)            \
  X(188, SVC_GET_TORQUE)          \
  X(189, SVC_SET_PWM)             \
  X(190, SVC_SET_BR)              \
  X(192, CLEAR_XRAM)              \
  X(193, GET_RAM)                 \
  X(195, GET_IBUTTON_RAW)         \
  X(196, SET_IBUTTON_RAW)         \
  X(197, GET_IBUTTON_RO_DATA)     \
  X(198, SET_IBUTTON_RO_DATA)     \
  X(199, SET_MFU_DATA)            \
  X(200, GET_MFU_DATA)            \
  X(201, GET_SYS_INFO)            \
  X(202, GET_CURVES)              \
  X(203, GET_INFO_SCREEN_BUTTONS) \
  X(204, GET_ERRORS)              \
  X(205, ACK_ERROR)               \
  X(218, START_TOOL_DIAGNOSTIC)   \
  X(219, EXTENDED_PACKET)         \
  X(220, NO_REPLY)                \
  X(220, POST_STATUS)             \
  X(221, ACK_GET_STATUS)          \
  X(222, POST_TOOL_DIAGNOSTIC_VAL) \
  X(223, EXTENDED_POST)           \
  X(254, OK)                      \
  X(255, ERROR)

#define OVT_COMM_CMD_ENUM(number, name) COMM_CMD_##name = number,
enum COMM_CMD { OVT_COMM_COMMANDS(OVT_COMM_CMD_ENUM) };
#undef OVT_COMM_CMD_ENUM

#define T_MSG_CMD_UNKNOWN 252
#define T_MSG_CMD_OK 254
#define T_MSG_CMD_ERROR 255

/* Groups of the extended packet (219) and their items. */
#define COMM_CMD_EXT_USER_NOTIFICATION 100
#define COMM_CMD_EXT_APPLICATION_TQFL 101
#define COMM_CMD_EXT_RESULT_TQFL 102
#define COMM_CMD_EXT_SPINDLE_CONST 103
#define COMM_CMD_EXT_TOOL_TYPE 104
#define COMM_CMD_EXT_TORQUE_CONST 105
#define COMM_CMD_EXT_COUNTER 106
#define COMM_CMD_EXT_REMOTE_LED_CONTROL 107

#define TOOL_NOTIFICATION_CONF 1
#define TOOL_NOTIFICATION_REM 2
#define SET_APPLICATION_TQFL 1
#define GET_APPLICATION_TQFL 2
#define GET_RESULT_TQFL 1
#define GET_RESULT_WITH_LINKING_INFO_TQFL 2
#define GET_SPINDLE_CONSTANTS 1
#define SET_SPINDLE_CONSTANTS 2
#define GET_TOOL_SUB_TYPE 1
#define SET_TORQUE_CONST 1
#define GET_EXTENDED_MAINTENANCE_COUNTER 1
#define SET_REMOTE_LED_CONTROL 1

#ifdef __cplusplus
namespace qe::toollink {
/* The name of a command number without its prefix ("CONNECT"), or nullptr. */
const char* comm_cmd_name(int number);
/* How many names the table holds. */
int comm_cmd_count();
}  // namespace qe::toollink
#endif

#endif
