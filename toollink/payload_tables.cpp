// The conversion tables and their names.
#include "toollink/payload_tables.h"

#include <cstring>

namespace payload_tables {

const ST_DESC ST_COMM_CONNECT[] = {{4, 4}, {8, 2}, {46, 2}, {48, 2}, {0, 0}};
const ST_DESC ST_COMM_CONNECT_R[] = {{16, 4}, {84, 4}, {92, 4}, {100, 4}, {128, 2}, {130, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_STATUS_R[] = {{0, 4}, {4, 4}, {0, 0}};
const ST_DESC ST_COMM_GET_GRAPHIC[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_BT_GRAPHIC_LIST[] = {{0, 4}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_BT_GRAPHIC_HEADER[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 4}, {0, 0}};
const ST_DESC ST_COMM_GET_ENH_GRAPHIC[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {0, 0}};
const ST_DESC ST_BT_ENH_GRAPHIC_LIST[] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {0, 0}};
const ST_DESC ST_BT_ENH_GRAPHIC_HEADER[] = {{0, 4},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 4}, {16, 4}, {20, 4},
                                            {24, 4}, {28, 4}, {32, 4}, {36, 2}, {38, 2}, {40, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_RESULT_EX_R[] = {{3, 1}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_BT_RUNDOWN[] = {{2, 2}, {4, 2}, {6, 2}, {8, 4}, {20, 4}, {24, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT[] = {{2, 2},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 2}, {18, 2},
                                      {24, 2}, {26, 2}, {28, 4}, {52, 2}, {54, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ47[] = {{32, 2}, {34, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ48[] = {{32, 2}, {34, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ32[] = {{32, 2}, {34, 2}, {36, 2}, {38, 2}, {40, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ56[] = {{32, 2}, {34, 2}, {36, 2}, {38, 2}, {40, 2},
                                            {42, 2}, {44, 2}, {46, 2}, {48, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ63[] = {{32, 2}, {34, 2}, {36, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ73[] = {{32, 2}, {34, 2}, {36, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ75[] = {{32, 2}, {34, 2}, {36, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_SEQ78[] = {{32, 2}, {34, 2}, {36, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL[] = {{2, 2},  {4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 2}, {22, 2},
                                           {28, 4}, {32, 4}, {36, 4}, {40, 4}, {44, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ47[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ48[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ32[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ56[] = {{48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4},
                                                 {68, 4}, {72, 2}, {74, 2}, {76, 2}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ63[] = {{48, 4}, {52, 4}, {56, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ73[] = {{48, 4}, {52, 4}, {56, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ75[] = {{48, 4}, {52, 4}, {56, 4}, {0, 0}};
const ST_DESC ST_BT_STAGE_RESULT_TQFL_SEQ78[] = {{48, 4}, {52, 4}, {56, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_TASK_EX_APP[] = {{20, 2}, {0, 0}};
const ST_DESC ST_BT_APPLICATION[] = {{12, 2}, {6, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET[] = {{2, 2},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2},
                                      {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {32, 2},
                                      {34, 2}, {36, 2}, {38, 2}, {40, 2}, {42, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ10[] = {{48, 2}, {50, 2}, {52, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ13[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ3151[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2},
                                              {62, 2}, {64, 2}, {66, 2}, {68, 2}, {70, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ33[] = {{48, 4}, {52, 4}, {56, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ32[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ56[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2},
                                            {60, 2}, {62, 2}, {64, 2}, {68, 2}, {70, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ63[] = {{48, 2}, {50, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ73[] = {{48, 2}, {50, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ75[] = {{48, 2}, {50, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ78[] = {{48, 2}, {50, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ47[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ48[] = {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_SEQ43[] = {{48, 2}, {0, 0}};
const ST_DESC ST_BT_APPLICATION_TQFL[] = {{12, 4}, {6, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL[] = {{4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 4}, {24, 2}, {26, 2},
                                           {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 2}, {44, 2},
                                           {46, 2}, {48, 2}, {50, 2}, {52, 4}, {56, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ10[] = {{64, 2}, {66, 2}, {68, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ13[] = {{64, 4}, {68, 4}, {72, 4}, {76, 2}, {78, 2}, {80, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ3151[] = {{64, 2}, {66, 2}, {68, 4},  {72, 2}, {74, 2}, {76, 4},
                                                   {80, 2}, {82, 2}, {84, 4},  {88, 2}, {90, 2}, {92, 2},
                                                   {94, 2}, {96, 4}, {100, 1}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ33[] = {{64, 4}, {68, 4}, {72, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ32[] = {{64, 2}, {68, 4}, {72, 4}, {76, 4}, {80, 2}, {82, 2}, {84, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ56[] = {{88, 2}, {64, 4}, {68, 4}, {90, 2}, {72, 4}, {76, 4},
                                                 {92, 2}, {80, 4}, {84, 4}, {96, 2}, {98, 2}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ63[] = {{64, 4}, {68, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ73[] = {{64, 4}, {68, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ75[] = {{64, 4}, {68, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ78[] = {{64, 4}, {68, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ47[] = {{64, 4}, {68, 4}, {72, 4}, {76, 4}, {80, 2}, {82, 2}, {84, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ48[] = {{64, 4}, {68, 4}, {80, 2}, {72, 4}, {76, 4}, {82, 2}, {84, 4}, {0, 0}};
const ST_DESC ST_BT_PARAMETERSET_TQFL_SEQ43[] = {{64, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_TOOL_IDENT_R[] = {
    {0, 4},   {4, 4},   {8, 4},   {12, 4},  {16, 4},  {20, 4},  {24, 4},  {120, 2}, {122, 2}, {136, 2}, {138, 2},
    {140, 2}, {142, 2}, {144, 2}, {146, 2}, {148, 4}, {152, 4}, {156, 4}, {162, 2}, {164, 2}, {168, 4}, {172, 2},
    {174, 2}, {268, 2}, {266, 2}, {364, 4}, {360, 4}, {536, 4}, {540, 4}, {544, 4}, {548, 4}, {552, 2}, {0, 0}};
const ST_DESC ST_BT_SPINDLECONSTANTS[] = {{0, 2}, {2, 2}, {4, 4}, {0, 0}};
const ST_DESC ST_BT_SPINDLECONSTANTS_FL[] = {{0, 2}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_TOOL_TORQUE_CONST[] = {{0, 4}, {0, 0}};
const ST_DESC ST_COMM_GET_IBUTTON_RO_DATA[] = {{0, 2}, {2, 2}, {4, 4}, {0, 0}};
const ST_DESC ST_COMM_GET_IBUTTON_RO_DATA_R[] = {{0, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_IBUTTON_RO_DATA[] = {{0, 2}, {4, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_APP_SEL_MASK[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_APP_SEL_SET_NAMES[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_LOGBOOK[] = {{0, 2}, {2, 2}, {4, 4}, {0, 0}};
const ST_DESC ST_COMM_MAINTENANCE_COUNTERS_R[] = {
    {0, 2},  {2, 2},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 4}, {28, 4},
    {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 4}, {78, 2}, {0, 0}};
const ST_DESC ST_BT_LOGBOOK_ENTRY[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {84, 4}, {104, 4}, {0, 0}};
const ST_DESC ST_BT_WLAN_SETTINGS[] = {{112, 4}, {116, 4}, {120, 4}, {224, 2}, {0, 0}};
const ST_DESC ST_BT_SYSTEM_SETTINGS[] = {{8, 2},  {12, 2}, {14, 2}, {16, 4}, {20, 4}, {30, 2}, {32, 2},
                                         {34, 2}, {36, 2}, {38, 2}, {40, 2}, {44, 4}, {64, 4}, {68, 4},
                                         {72, 4}, {76, 4}, {80, 4}, {84, 4}, {92, 4}, {0, 0}};
const ST_DESC ST_COMM_RELEASE_RESULTS[] = {{0, 4}, {0, 0}};
const ST_DESC ST_COMM_RELEASE_RESULTS_R[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_INPUT[] = {{0, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_STATUS[] = {{2, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_TOOL_DYN_CAL[] = {{0, 4}, {0, 0}};
const ST_DESC ST_GET_GRAPHIC_POINTS[] = {{0, 2}, {2, 2}, {4, 4}, {0, 0}};
const ST_DESC ST_POKE_GRAPHIC_POINTS[] = {{0, 2}, {0, 0}};
const ST_DESC ST_GET_ENH_GRAPHIC_POINTS[] = {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {0, 0}};
const ST_DESC ST_POKE_ENH_GRAPHIC_POINTS[] = {{0, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_TOOL_MEMORY[] = {
    {0, 4},   {4, 4},   {8, 4},   {12, 4},  {16, 4},  {20, 4},  {24, 4},  {120, 2}, {122, 2},
    {136, 2}, {138, 2}, {140, 2}, {142, 2}, {144, 2}, {146, 2}, {148, 4}, {152, 4}, {156, 4},
    {162, 2}, {164, 2}, {168, 4}, {172, 2}, {174, 2}, {266, 2}, {268, 2}, {360, 4}, {364, 4},
    {372, 4}, {376, 2}, {370, 2}, {536, 4}, {540, 4}, {544, 4}, {548, 4}, {552, 2}, {0, 0}};
const ST_DESC ST_COMM_GET_TOOL_MEMORY_R[] = {
    {0, 4},   {4, 4},   {8, 4},   {12, 4},  {16, 4},  {20, 4},  {24, 4},  {120, 2}, {122, 2},
    {136, 2}, {138, 2}, {140, 2}, {142, 2}, {144, 2}, {146, 2}, {148, 4}, {152, 4}, {156, 4},
    {162, 2}, {164, 2}, {168, 4}, {172, 2}, {174, 2}, {266, 2}, {268, 2}, {360, 4}, {364, 4},
    {372, 4}, {376, 2}, {370, 2}, {536, 4}, {540, 4}, {544, 4}, {548, 4}, {552, 2}, {0, 0}};
const ST_DESC ST_COMM_DISCARD_QUEUE_R[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_TASK_EX_APP_R[] = {{2, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_TASK_EX_R_STATUS[] = {{2, 2}, {4, 4}, {8, 4}, {0, 0}};
const ST_DESC ST_COMM_GET_FREE_SLOTS[] = {{0, 2}, {0, 0}};
const ST_DESC ST_INFO_SCREEN[] = {{0, 2}, {2, 2}, {4, 4}, {28, 4}, {32, 4}, {0, 0}};
const ST_DESC ST_INFO_SCREEN_EX[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 4}, {0, 0}};
const ST_DESC ST_COMM_SET_CLIENT_MENU_TITLE[] = {{0, 2}, {0, 0}};
const ST_DESC ST_COMM_SET_CLIENT_MENU_TEXT[] = {{0, 2}, {0, 0}};
const ST_DESC ST_COMM_TOOL_DIAGNOSTIC[] = {{0, 4}, {0, 0}};
const ST_DESC ST_COMM_TOOL_DIAGNOSTIC_R[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {0, 0}};
const ST_DESC ST_COMM_TOOL_NOTIFICATION_CONFIGURATION[] = {{0, 2}, {6, 2}, {0, 0}};
const ST_DESC ST_COMM_QUVO_TOOL_TYPE[] = {{0, 4}, {0, 0}};
const ST_DESC ST_COMM_REMOTE_LED_CONTROL[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_COMM_REMOTE_LED_CONTROL_SETTINGS[] = {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                                                       {6, 1}, {7, 1}, {8, 4}, {0, 0}};
const ST_DESC ST_COM_SET_INIPOWERSTATE[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_COM_SET_INIPOWERSTATE_R[] = {{0, 2}, {2, 2}, {36, 4}, {0, 0}};
const ST_DESC ST_COM_GET_INISTATE_R[] = {{0, 2}, {2, 2}, {36, 4}, {0, 0}};
const ST_DESC ST_COM_SET_LEDS[] = {{0, 2}, {2, 2}, {0, 0}};
const ST_DESC ST_COM_SET_LEDS_R[] = {{0, 2}, {2, 2}, {132, 4}, {0, 0}};
const ST_DESC ST_ST_SWCONFIG[] = {{8, 4}, {12, 4}, {16, 4}, {20, 2}, {22, 2}, {0, 0}};
const ST_DESC ST_ST_AREA_HEADER[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {0, 0}};
const ST_DESC ST_ST_HWCONFIG[] = {{72, 4}, {88, 4}, {92, 4}, {96, 4}, {100, 4}, {104, 4}, {108, 4}, {112, 4}, {0, 0}};
const ST_DESC ST_ST_BATTERY_LIMIT[] = {{0, 2}, {2, 2}, {4, 2}, {0, 0}};

namespace {
const NamedTable kTables[] = {
    {"__ST_COMM_CONNECT", ST_COMM_CONNECT},
    {"__ST_COMM_CONNECT_R", ST_COMM_CONNECT_R},
    {"__ST_COMM_GET_STATUS_R", ST_COMM_GET_STATUS_R},
    {"__ST_COMM_GET_GRAPHIC", ST_COMM_GET_GRAPHIC},
    {"__ST_BT_GRAPHIC_LIST", ST_BT_GRAPHIC_LIST},
    {"__ST_BT_GRAPHIC_HEADER", ST_BT_GRAPHIC_HEADER},
    {"__ST_COMM_GET_ENH_GRAPHIC", ST_COMM_GET_ENH_GRAPHIC},
    {"__ST_BT_ENH_GRAPHIC_LIST", ST_BT_ENH_GRAPHIC_LIST},
    {"__ST_BT_ENH_GRAPHIC_HEADER", ST_BT_ENH_GRAPHIC_HEADER},
    {"__ST_COMM_GET_RESULT_EX_R", ST_COMM_GET_RESULT_EX_R},
    {"__ST_BT_RUNDOWN", ST_BT_RUNDOWN},
    {"__ST_BT_STAGE_RESULT", ST_BT_STAGE_RESULT},
    {"__ST_BT_STAGE_RESULT_SEQ47", ST_BT_STAGE_RESULT_SEQ47},
    {"__ST_BT_STAGE_RESULT_SEQ48", ST_BT_STAGE_RESULT_SEQ48},
    {"__ST_BT_STAGE_RESULT_SEQ32", ST_BT_STAGE_RESULT_SEQ32},
    {"__ST_BT_STAGE_RESULT_SEQ56", ST_BT_STAGE_RESULT_SEQ56},
    {"__ST_BT_STAGE_RESULT_SEQ63", ST_BT_STAGE_RESULT_SEQ63},
    {"__ST_BT_STAGE_RESULT_SEQ73", ST_BT_STAGE_RESULT_SEQ73},
    {"__ST_BT_STAGE_RESULT_SEQ75", ST_BT_STAGE_RESULT_SEQ75},
    {"__ST_BT_STAGE_RESULT_SEQ78", ST_BT_STAGE_RESULT_SEQ78},
    {"__ST_BT_STAGE_RESULT_TQFL", ST_BT_STAGE_RESULT_TQFL},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ47", ST_BT_STAGE_RESULT_TQFL_SEQ47},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ48", ST_BT_STAGE_RESULT_TQFL_SEQ48},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ32", ST_BT_STAGE_RESULT_TQFL_SEQ32},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ56", ST_BT_STAGE_RESULT_TQFL_SEQ56},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ63", ST_BT_STAGE_RESULT_TQFL_SEQ63},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ73", ST_BT_STAGE_RESULT_TQFL_SEQ73},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ75", ST_BT_STAGE_RESULT_TQFL_SEQ75},
    {"__ST_BT_STAGE_RESULT_TQFL_SEQ78", ST_BT_STAGE_RESULT_TQFL_SEQ78},
    {"__ST_COMM_SET_TASK_EX_APP", ST_COMM_SET_TASK_EX_APP},
    {"__ST_BT_APPLICATION", ST_BT_APPLICATION},
    {"__ST_BT_PARAMETERSET", ST_BT_PARAMETERSET},
    {"__ST_BT_PARAMETERSET_SEQ10", ST_BT_PARAMETERSET_SEQ10},
    {"__ST_BT_PARAMETERSET_SEQ13", ST_BT_PARAMETERSET_SEQ13},
    {"__ST_BT_PARAMETERSET_SEQ3151", ST_BT_PARAMETERSET_SEQ3151},
    {"__ST_BT_PARAMETERSET_SEQ33", ST_BT_PARAMETERSET_SEQ33},
    {"__ST_BT_PARAMETERSET_SEQ32", ST_BT_PARAMETERSET_SEQ32},
    {"__ST_BT_PARAMETERSET_SEQ56", ST_BT_PARAMETERSET_SEQ56},
    {"__ST_BT_PARAMETERSET_SEQ63", ST_BT_PARAMETERSET_SEQ63},
    {"__ST_BT_PARAMETERSET_SEQ73", ST_BT_PARAMETERSET_SEQ73},
    {"__ST_BT_PARAMETERSET_SEQ75", ST_BT_PARAMETERSET_SEQ75},
    {"__ST_BT_PARAMETERSET_SEQ78", ST_BT_PARAMETERSET_SEQ78},
    {"__ST_BT_PARAMETERSET_SEQ47", ST_BT_PARAMETERSET_SEQ47},
    {"__ST_BT_PARAMETERSET_SEQ48", ST_BT_PARAMETERSET_SEQ48},
    {"__ST_BT_PARAMETERSET_SEQ43", ST_BT_PARAMETERSET_SEQ43},
    {"__ST_BT_APPLICATION_TQFL", ST_BT_APPLICATION_TQFL},
    {"__ST_BT_PARAMETERSET_TQFL", ST_BT_PARAMETERSET_TQFL},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ10", ST_BT_PARAMETERSET_TQFL_SEQ10},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ13", ST_BT_PARAMETERSET_TQFL_SEQ13},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ3151", ST_BT_PARAMETERSET_TQFL_SEQ3151},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ33", ST_BT_PARAMETERSET_TQFL_SEQ33},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ32", ST_BT_PARAMETERSET_TQFL_SEQ32},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ56", ST_BT_PARAMETERSET_TQFL_SEQ56},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ63", ST_BT_PARAMETERSET_TQFL_SEQ63},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ73", ST_BT_PARAMETERSET_TQFL_SEQ73},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ75", ST_BT_PARAMETERSET_TQFL_SEQ75},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ78", ST_BT_PARAMETERSET_TQFL_SEQ78},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ47", ST_BT_PARAMETERSET_TQFL_SEQ47},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ48", ST_BT_PARAMETERSET_TQFL_SEQ48},
    {"__ST_BT_PARAMETERSET_TQFL_SEQ43", ST_BT_PARAMETERSET_TQFL_SEQ43},
    {"__ST_COMM_GET_TOOL_IDENT_R", ST_COMM_GET_TOOL_IDENT_R},
    {"__ST_BT_SPINDLECONSTANTS", ST_BT_SPINDLECONSTANTS},
    {"__ST_BT_SPINDLECONSTANTS_FL", ST_BT_SPINDLECONSTANTS_FL},
    {"__ST_COMM_SET_TOOL_TORQUE_CONST", ST_COMM_SET_TOOL_TORQUE_CONST},
    {"__ST_COMM_GET_IBUTTON_RO_DATA", ST_COMM_GET_IBUTTON_RO_DATA},
    {"__ST_COMM_GET_IBUTTON_RO_DATA_R", ST_COMM_GET_IBUTTON_RO_DATA_R},
    {"__ST_COMM_SET_IBUTTON_RO_DATA", ST_COMM_SET_IBUTTON_RO_DATA},
    {"__ST_COMM_SET_APP_SEL_MASK", ST_COMM_SET_APP_SEL_MASK},
    {"__ST_COMM_SET_APP_SEL_SET_NAMES", ST_COMM_SET_APP_SEL_SET_NAMES},
    {"__ST_COMM_GET_LOGBOOK", ST_COMM_GET_LOGBOOK},
    {"__ST_COMM_MAINTENANCE_COUNTERS_R", ST_COMM_MAINTENANCE_COUNTERS_R},
    {"__ST_BT_LOGBOOK_ENTRY", ST_BT_LOGBOOK_ENTRY},
    {"__ST_BT_WLAN_SETTINGS", ST_BT_WLAN_SETTINGS},
    {"__ST_BT_SYSTEM_SETTINGS", ST_BT_SYSTEM_SETTINGS},
    {"__ST_COMM_RELEASE_RESULTS", ST_COMM_RELEASE_RESULTS},
    {"__ST_COMM_RELEASE_RESULTS_R", ST_COMM_RELEASE_RESULTS_R},
    {"__ST_COMM_SET_INPUT", ST_COMM_SET_INPUT},
    {"__ST_COMM_GET_STATUS", ST_COMM_GET_STATUS},
    {"__ST_COMM_SET_TOOL_DYN_CAL", ST_COMM_SET_TOOL_DYN_CAL},
    {"__ST_GET_GRAPHIC_POINTS", ST_GET_GRAPHIC_POINTS},
    {"__ST_POKE_GRAPHIC_POINTS", ST_POKE_GRAPHIC_POINTS},
    {"__ST_GET_ENH_GRAPHIC_POINTS", ST_GET_ENH_GRAPHIC_POINTS},
    {"__ST_POKE_ENH_GRAPHIC_POINTS", ST_POKE_ENH_GRAPHIC_POINTS},
    {"__ST_COMM_SET_TOOL_MEMORY", ST_COMM_SET_TOOL_MEMORY},
    {"__ST_COMM_GET_TOOL_MEMORY_R", ST_COMM_GET_TOOL_MEMORY_R},
    {"__ST_COMM_DISCARD_QUEUE_R", ST_COMM_DISCARD_QUEUE_R},
    {"__ST_COMM_SET_TASK_EX_APP_R", ST_COMM_SET_TASK_EX_APP_R},
    {"__ST_COMM_SET_TASK_EX_R_STATUS", ST_COMM_SET_TASK_EX_R_STATUS},
    {"__ST_COMM_GET_FREE_SLOTS", ST_COMM_GET_FREE_SLOTS},
    {"__ST_INFO_SCREEN", ST_INFO_SCREEN},
    {"__ST_INFO_SCREEN_EX", ST_INFO_SCREEN_EX},
    {"__ST_COMM_SET_CLIENT_MENU_TITLE", ST_COMM_SET_CLIENT_MENU_TITLE},
    {"__ST_COMM_SET_CLIENT_MENU_TEXT", ST_COMM_SET_CLIENT_MENU_TEXT},
    {"__ST_COMM_TOOL_DIAGNOSTIC", ST_COMM_TOOL_DIAGNOSTIC},
    {"__ST_COMM_TOOL_DIAGNOSTIC_R", ST_COMM_TOOL_DIAGNOSTIC_R},
    {"__ST_COMM_TOOL_NOTIFICATION_CONFIGURATION", ST_COMM_TOOL_NOTIFICATION_CONFIGURATION},
    {"__ST_COMM_QUVO_TOOL_TYPE", ST_COMM_QUVO_TOOL_TYPE},
    {"__ST_COMM_REMOTE_LED_CONTROL", ST_COMM_REMOTE_LED_CONTROL},
    {"__ST_COMM_REMOTE_LED_CONTROL_SETTINGS", ST_COMM_REMOTE_LED_CONTROL_SETTINGS},
    {"__ST_COM_SET_INIPOWERSTATE", ST_COM_SET_INIPOWERSTATE},
    {"__ST_COM_SET_INIPOWERSTATE_R", ST_COM_SET_INIPOWERSTATE_R},
    {"__ST_COM_GET_INISTATE_R", ST_COM_GET_INISTATE_R},
    {"__ST_COM_SET_LEDS", ST_COM_SET_LEDS},
    {"__ST_COM_SET_LEDS_R", ST_COM_SET_LEDS_R},
    {"__ST_ST_SWCONFIG", ST_ST_SWCONFIG},
    {"__ST_ST_AREA_HEADER", ST_ST_AREA_HEADER},
    {"__ST_ST_HWCONFIG", ST_ST_HWCONFIG},
    {"__ST_ST_BATTERY_LIMIT", ST_ST_BATTERY_LIMIT},
};
}  // namespace

std::span<const NamedTable> all() { return kTables; }

const ST_DESC* find(const char* name) {
  for (const auto& t : kTables)
    if (std::strcmp(t.name, name) == 0) return t.table;
  return nullptr;
}

}  // namespace payload_tables
