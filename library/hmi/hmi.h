/* HMI projects: the in-memory project model, the XML project reader, project
 * names and ids, and the runtime's error codes.
 *
 * Every record and every text is a block of the checked heap (qe_alloc);
 * arrays grow cleared. Texts are UTF-8. */
#ifndef QE_HMI_H
#define QE_HMI_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* ---- Error codes ---- */
#define HMI_ERR_NO_VARIABLE 65537       /* "Variable doesn't exist" */
#define HMI_ERR_NO_NAME 65538           /* "Name doesn't exist" */
#define HMI_ERR_TAG_NOT_CLOSED 65539    /* "Tag not closed" */
#define HMI_ERR_TAG_NOT_OPENED 65540    /* "Tag closed before opened" */
#define HMI_ERR_LOAD_LIBRARY 65541      /* the system's last error text */
#define HMI_ERR_ENTRY_POINT 65542       /* the system's last error text */
#define HMI_ERR_WINDOW_NOT_SHOWN 65543
#define HMI_ERR_LOAD_XML 65544
#define HMI_ERR_NOT_AVAILABLE 65545     /* "Function not available" */
#define HMI_ERR_RANGE 65546             /* not shown */
#define HMI_ERR_DATA_TYPE 65548         /* not shown */
#define HMI_ERR_CANT_OPEN 65551
#define HMI_ERR_CANT_CLOSE 65552
#define HMI_ERR_CANT_GET_TYPE 65553
#define HMI_ERR_CANT_GET_VALUE 65554
#define HMI_ERR_CANT_PUT_VALUE 65555
#define HMI_ERR_NOT_OPENED 65556

#define HMI_GAMMA_ERROR_BASE 0x10000000
#define HMI_LOGICAD_ERROR_BASE 0x20000000

/* ---- Project flags ---- */
#define HMI_PROJECT_OWN 0x100
#define HMI_PROJECT_GAMMA 0x200
#define HMI_PROJECT_GAMMA_SYSTEM 0x400
#define HMI_PROJECT_LOGICAD 0x800
#define HMI_PROJECT_RADCASE 0x1000
#define HMI_PROJECT_CORBA 0x2000 /* the temporary project of one Corba model */
#define HMI_PROJECT_MODEL 0x8000 /* the temporary project of one model */
#define HMI_PROJECT_DELAY_GIVEN 0x10000

/* ---- Node kinds (type field of a container) ---- */
#define HMI_KIND_SYSTEM 0x10000
#define HMI_KIND_NODE 0x20000
#define HMI_KIND_MEMORY 0x30000
#define HMI_KIND_GROUP 0x40000
#define HMI_KIND_ARRAY 0x50000
#define HMI_KIND_VARIABLE 0x60000  /* while reading only */
#define HMI_KIND_GENERATOR 0x70000 /* while reading only */
#define HMI_KIND_IGNORE 0xA0000

/* ---- Type codes ---- */
enum {
  HMI_SINT8 = 0, HMI_UINT8, HMI_SINT16, HMI_UINT16, HMI_SINT32, HMI_UINT32, HMI_SINT64, HMI_UINT64,
  HMI_FLOAT, HMI_DOUBLE, HMI_STRING, HMI_BLOB, HMI_INVALID_TYPE = 255
};

/* ---- Flags word of a data node: the class byte and the bits above it ---- */
#define HMI_CLASS_LOCAL 0
#define HMI_CLASS_GUI 1
#define HMI_CLASS_GAMMA 2
#define HMI_CLASS_LOGICAD 4
#define HMI_CLASS_RADCASE 8
#define HMI_CLASS_CORBA 16
#define HMI_CLASS_UNIT 0x20
#define HMI_CLASS_SYSTEM 0x40
#define HMI_CLASS_GENERATOR 0x80
#define HMI_CLASS_MASK 0xff
#define HMI_NODE_MEMORY 0x200
#define HMI_NODE_GROUP 0x400
#define HMI_NODE_ARRAY 0x800
#define HMI_NODE_GENERATOR 0x1000
#define HMI_NODE_ENABLED 0x2000
#define HMI_NODE_ELEMENT 0x20000
#define HMI_NODE_CYCLIC 0x80000
#define HMI_NODE_REMEMBER 0x100000

#define HMI_ACCESS_READ 0x10000
#define HMI_ACCESS_WRITE 0x20000

/* Window flags */
#define HMI_WINDOW_MOVABLE 0x100
#define HMI_WINDOW_MOVABLE_IF_SMALLER 0x200
#define HMI_WINDOW_FIXED 0x400
#define HMI_WINDOW_MAXIMIZED 0x800

/* Code word of an indexed command (cmd[n]=): bit 31, n in bits 8 to 30. */
#define HMI_CODE_INDEXED 0x80000000u
#define HMI_CODE_MASK 0xff

/* Value of hmi_action_number for an absent argument. */
#define HMI_NO_NUMBER (-1234567890)

/* Standard pool and button ids */
#define QE_TEXT_POOL_ID (-2)
#define QE_ICON_POOL_ID (-3)
#define QE_BITMAP_POOL_ID (-4)
#define QE_VECTOR_OBJECT_POOL_ID (-7)

/* Action codes: the command words of cmd= and of the runtime's actions. */
typedef enum hmi_action {
  HMI_NO_ACTION = 0,
  HMI_TEXT = 1, HMI_INPUT, HMI_BUTTON, HMI_GAUGE, HMI_SLIDER, HMI_OPEN_WINDOW, HMI_CLOSE_WINDOW,
  HMI_CLOSE_WINDOWS_ABOVE, HMI_COLOR, HMI_FILL_COLOR, HMI_LINE_COLOR, HMI_TEXT_COLOR, HMI_DISABLED,
  HMI_VISIBILITY, HMI_EXIT, HMI_SELECT_LANGUAGE, HMI_SHELL_COMMAND, HMI_SET_VARIABLE,
  HMI_INCREMENT_VARIABLE, HMI_COPY_VARIABLE, HMI_SAVE_VARIABLE, HMI_SHOW_WINDOW, HMI_SHOW_MESSAGE,
  HMI_ACTION_COUNT
} hmi_action;

/* A value as 8 bytes laid out by the variable's type code. */
typedef union hmi_value {
  int8_t s8;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  int64_t s64;
  uint64_t u64;
  float f;
  double d;
  unsigned char bytes[8];
} hmi_value;

typedef struct name_entry {
  char name[64]; /* at most 63 characters */
  int32_t resource_id;
  int32_t window_id; /* window, or pool -2 -3 -4 -7; -1 no window */
  int32_t object_id; /* -1: the window or pool itself */
} name_entry;

typedef struct program_action {
  int32_t code; /* hmi_action in the low byte; HMI_CODE_INDEXED | n << 8 for cmd[n]= */
  int32_t resource_id;
  int32_t window_id;
  int32_t object_id;
  char* command;
  int32_t argument_count;
  char** arguments; /* "name=value" */
  char* password;
} program_action;

typedef struct hmi_task {
  qe_wchar* name;
  char* icon_name;
  int32_t icon_id;
} hmi_task;

/* A variable or container of a model, or an object action. */
typedef struct data_node {
  char* name;
  /* Pointer-sized: holds the address of a local-table entry when opened. */
  intptr_t handle;
  hmi_value min;
  hmi_value max;
  hmi_value value;
  int32_t type; /* type code, or node kind */
  int32_t resource_id;
  int32_t window_id;
  int32_t object_id;
  int32_t object_type;
  char* animate;
  uint32_t display_option;
  int32_t amin;
  int32_t amax;
  int32_t display_state;
  int32_t code;
  uint32_t access;
  char* attributes;
  char* text_value;
  char* previous_text;
  char* password;
  int32_t parameter; /* generator type, or parameter word by code */
  int32_t min_color; /* generator repeat, or minimum colour */
  int32_t max_color;
  uint32_t flags;
  int32_t increment;
  int32_t timing; /* or delay in microseconds; -1 absent */
  int32_t dimension;
  int32_t text_length;
  uint32_t leader;
  char* description;
  char* from;
  uint32_t spare;
} data_node;

typedef struct hmi_object {
  char* name;
  int32_t resource_id;
  int32_t window_id;
  int32_t object_id;
  int32_t reference_count;
  data_node* references;
  int32_t action_count;
  program_action* actions;
} hmi_object;

typedef struct hmi_window {
  char* name;
  int32_t resource_id;
  int32_t window_id;
  uint32_t flags;
  int32_t initial_count;
  int32_t loop_count;
  int32_t final_count;
  int32_t object_count;
  program_action* initial;
  program_action* loop;
  program_action* final;
  hmi_object* objects;
} hmi_window;

typedef struct hmi_model {
  char* class_name;
  char* name;
  char* address;
  int32_t port;
  int32_t node_count;
  data_node* nodes;
} hmi_model;

typedef struct hmi_project {
  char* file_name;
  char* project_name;
  int32_t version_major;
  int32_t version_minor;
  int32_t edition;
  uint32_t flags;
  hmi_task* task;
  int32_t cycle;
  int32_t delay;
  int32_t delay_interval;
  int32_t name_count;
  int32_t initial_count;
  int32_t loop_count;
  int32_t final_count;
  int32_t window_count;
  int32_t model_count;
  int32_t node_count;
  name_entry* names;
  program_action* initial;
  program_action* loop;
  program_action* final;
  hmi_window* windows;
  hmi_model* models;
  data_node* nodes;
  /* Entries the name table has room for (name_count at most). */
  int32_t name_room;
  /* The name lookups' index of the table: the library's own, made by the
     first lookup and freed with the project. It follows entries appended and a
     new table; entries are rewritten in place only by the library. */
  void* name_index;
} hmi_project;

/* ---- The model ---- */

/* The value text of the first "name=" argument; null when none. */
QE_API const char* HMI_GetActionArgument(const program_action* action, const char* name);
/* "#..." read backwards as hex (eight digits at most); else decimal up to '%';
   absent: HMI_NO_NUMBER. */
QE_API int32_t hmi_action_number(const program_action* action, const char* name);
/* The code of a command word (exact compare); 0 when not in the table. */
QE_API int hmi_action_code(const char* word);
/* The command word of a code, or null (also for LINE_COLOR). */
QE_API const char* hmi_action_word(int code);

QE_API hmi_object* XML_FindObject(hmi_project* project, int32_t resource_id, int32_t window_id, int32_t object_id);
QE_API data_node* XML_FindVariable(hmi_project* project, int32_t resource_id, int32_t window_id, int32_t object_id,
                                   const char* animate);
/* One of the five records after a generator whose name ends with suffix. */
QE_API data_node* XML_FindGeneratorVariable(data_node* generator, const char* suffix);

QE_API void XML_FreeStruct(hmi_project* project);
QE_API int XML_FreeWindowObjects(hmi_window* windows, int32_t count);
QE_API int XML_FreeObjects(hmi_object* objects, int32_t count);
QE_API int XML_FreeModelObjects(hmi_model* models, int32_t count);
QE_API int XML_FreeVariables(data_node* nodes, int32_t count);
QE_API int XML_FreeActions(program_action* actions, int32_t count);
/* Frees what one action owns (not the action itself). */
QE_API int XML_FreeAction(program_action* action);

/* ---- The reader ---- */

/* A project file, or with a null path the module "VariableClipboard"; null on failure.
   An array variable is expanded up to 65,536 elements, or up to the count in the
   environment variable QE_HMI_MAX_DIMENSION; a larger dimension, or one that is
   no count of decimal digits, is reported (65544 with its line) and the
   variable left out. */
QE_API hmi_project* XML_ReadFileW(const qe_wchar* path);
QE_API hmi_project* XML_ReadFileA(const char* path);
/* Finds element `name` in text: 1 with [*start, *end), or 0. */
QE_API int XML_FindTag(const char* name, const char* text, const char** start, const char** end);
/* The first double-quoted value at or after text into buffer (cut to size - 1);
   its length, 0 when there is none. */
QE_API int XML_ReadTagEntry(const char* text, char* buffer, int size);

/* ---- The writer ---- */

/* The project as file text in a new heap block (qe_free), its length through
   length; form null or "Gamma". Null when nothing was produced. */
QE_API char* XML_WriteFileToMemory(hmi_project* project, const char* form, int32_t* length);
/* 1, or -1 when nothing was produced or the file was not created. */
QE_API int XML_WriteFileW(hmi_project* project, const qe_wchar* path);
QE_API int XML_WriteFileA(hmi_project* project, const char* path);

/* ---- The middleware configuration file ---- */

/* One line of "/CONFIG/Middleware.cfg". */
typedef struct middleware_entry {
  char filename[1024];
  char address[64];
  char user[64];
  char password[64];
  char port[64];
  char memory[1024];
} middleware_entry;

/* The entries (qe_free the array) and their count; null and 0 without a file. */
QE_API middleware_entry* HMI_GetModelsFromCfg(int32_t* count);
/* Makes `file_name` the first entry and rewrites the file. Null address, user
   or password keep the old values. */
QE_API void HMI_SaveCfg(const hmi_project* project, const char* file_name, const char* address, const char* user,
                        const char* password, long port);
/* Compares without regard to case: the difference of the first unequal characters. */
QE_API int hmi_compare_names(const char* a, const char* b);
/* The value between the double quotes after `key` in `line`, trailing blanks
   removed, into out (size bytes, cut to fit); the 1-based position of the key or 0. */
QE_API int hmi_cfg_value(const char* line, const char* key, char* out, int size);

/* ---- Names and ids ---- */

QE_API int32_t XML_NameToID(hmi_project* project, const char* name);
QE_API int32_t XML_WindowNameToID(hmi_project* project, const char* name);
/* "" when absent (a static empty text). */
QE_API const char* XML_IDToName(hmi_project* project, int32_t window_id, int32_t object_id);
/* null when absent. */
QE_API const char* XML_WindowIDToName(hmi_project* project, int32_t window_id);
QE_API int XML_UpdateNames(hmi_project* project);

/* ---- Errors ---- */

/* 1 when the error was shown or printed, else 0. */
QE_API int HMI_CheckError(int32_t code, const char* name);
QE_API int hmi_error_window_open(void);

/* ---- Shared variable tables ---- */

/* One entry of a shared variable table (264 bytes). The table is an int32
   count, the entries, then the text area; 8-byte fields are not 8-aligned
   there and are copied bytewise. */
typedef struct hmi_table_entry {
  char name[224];
  unsigned char min[8];
  unsigned char max[8];
  unsigned char value[8];
  int32_t type;
  int32_t capacity;    /* text bytes of a string variable, else 0 */
  int32_t text_offset; /* in the text area */
  int32_t reserved;
} hmi_table_entry;

/* One generator of a project's shared generator table (336 bytes). */
typedef struct hmi_generator_record {
  char name[256];
  unsigned char min[8]; /* int32 in the first four bytes */
  unsigned char max[8];
  unsigned char set_value[8];
  int32_t type; /* always 4 */
  unsigned char reserved1[8];
  int32_t output;
  int32_t shape; /* 0 counter, 1 ramp, 2 triangle, 3 sawtooth, 4 sine, 5 square */
  int32_t reserved2;
  uint32_t start; /* microsecond tick */
  uint32_t flags; /* the group's flags; 0x2000 running */
  int32_t increment;
  int32_t timing; /* period in milliseconds */
  int32_t frequency;
  int32_t base;
  uint32_t pause; /* microsecond tick; 0 not paused */
  int32_t reserved3;
} hmi_generator_record;

/* Generator info block and its mask bits. */
typedef struct hmi_generator_info {
  int32_t shape, value, min, max, increment, enable, timing;
} hmi_generator_info;
#define HMI_GEN_VALUE 0x1
#define HMI_GEN_SHAPE 0x2
#define HMI_GEN_MIN 0x4
#define HMI_GEN_MAX 0x8
#define HMI_GEN_INCREMENT 0x10
#define HMI_GEN_ENABLE 0x20
#define HMI_GEN_TIMING 0x40

#define HMI_GUI_VARIABLE_COUNT 111
#define HMI_GUI_RECORD_COUNT 24

/* The project's local table name into buffer (size bytes); its length, or -1. */
QE_API int hmi_local_table_name(const hmi_project* project, char* buffer, int size);
/* Creates or opens the project's local and generator tables and makes them current. */
QE_API void HMI_InitLocalVariables(hmi_project* project, int copy_texts);
/* Creates or opens "GUI_Variables" and builds the GUI variable records; 0, or -1. */
QE_API int hmi_init_gui_variables(void);
QE_API hmi_table_entry* GUI_FindVariableByAddress(const char* name);
/* GUI access by name: 0, or 65537 when the name is not in the table. */
QE_API int hmi_gui_get_value(const char* name, void* value8);
QE_API int hmi_gui_get_text(const char* name, char* buffer, int size);
QE_API int hmi_gui_set_value(const char* name, const void* value8);
QE_API int hmi_gui_set_text(const char* name, const char* text);
/* The runtime's GUI variable records and their count. */
QE_API data_node* hmi_gui_records(int32_t* count);

/* Local table access by name: 0, or 65537. */
QE_API hmi_table_entry* hmi_local_find(const char* name);
QE_API int hmi_local_get_text(const char* name, char* buffer, int size);
QE_API int hmi_local_set_text(const char* name, const char* text);

/* ---- Loaded projects ---- */
/* One project loaded for a resource, with the shared tables it uses. */
typedef struct hmi_resource_entry {
  char* name; /* the name the project was loaded by */
  int32_t resource_id;
  hmi_project* project;
  hmi_generator_record* generators;
  int32_t generator_count;
  hmi_table_entry* locals;
  int32_t local_count;
  char* local_texts;
} hmi_resource_entry;

QE_API void hmi_add_project_resource(const char* name, int32_t resource_id);
QE_API void hmi_store_project_tables(int32_t resource_id);
QE_API int hmi_select_project_resource(int32_t resource_id);
QE_API int32_t hmi_project_resource_by_name(const char* text);
QE_API const char* hmi_project_name(int32_t resource_id);
/* The loaded projects and their count. */
QE_API hmi_resource_entry* hmi_project_resources(int32_t* count);
/* Frees the resource of every loaded project (not the projects) and empties the table. */
QE_API void hmi_free_project_resources(void);

/* ---- Variable records and their sources ---- */
QE_API int HMI_VariableOpen(data_node* record);
QE_API int hmi_variable_get_value(data_node* record, void* value8);
QE_API int HMI_VariableGetBinaryValue(data_node* record, char* buffer, int32_t max, int32_t* length);
QE_API int HMI_VariablePutValue(data_node* record, const void* value8);
QE_API int HMI_VariablePutString(data_node* record, const char* text, int32_t length);
QE_API int hmi_variable_type(hmi_project* project, data_node* record, int32_t* type);
QE_API int HMI_VariableGetMinMax(hmi_project* project, data_node* record, void* min8, void* max8);
QE_API int HMI_VariableClose(void);
QE_API void hmi_copy_variable(data_node* source, data_node* target);
QE_API int HMI_VariableOpenByName(data_node* record, const char* name);
QE_API data_node* HMI_FindVariableInModelDescription(hmi_project* project, const char* name);
QE_API int HMI_RetrieveProperties(hmi_project* project, data_node* record);
QE_API void HMI_FreeVariable(data_node* record);
QE_API void HMI_FreeVariables(data_node** list, int32_t* count);
QE_API void HMI_SetVariableList(const data_node* records, int32_t count);

/* ---- Variable access by name and by record ---- */
QE_API data_node* hmi_lookup_variable(const char* name);
QE_API int HMI_GetLong(const char* name, int32_t* out);
QE_API int HMI_GetLongLong(const char* name, int64_t* out);
QE_API int HMI_GetFloat(const char* name, float* out);
QE_API int HMI_GetDouble(const char* name, double* out);
QE_API int HMI_GetString(const char* name, char* buffer, int32_t size);
QE_API int HMI_GetStringByAddress(const char* name, char* buffer, int32_t size);
QE_API int32_t HMI_GetValueByAddress(const char* name);
QE_API int HMI_SetLong(const char* name, int32_t value);
QE_API int HMI_SetLongByAddress(const char* name, int32_t value);
QE_API int HMI_SetLongLong(const char* name, int64_t value);
QE_API int HMI_SetLongLongByAddress(const char* name, int64_t value);
QE_API int HMI_SetFloat(const char* name, float value);
QE_API int HMI_SetDouble(const char* name, double value);
QE_API int HMI_SetFloatByAddress(const char* name, double value);
QE_API int HMI_SetString(const char* name, const char* text);
QE_API int HMI_SetStringByAddress(const char* name, const char* text);
QE_API int HMI_SetVariableLong(data_node* record, int32_t value);
QE_API int HMI_SetVariableLongLong(data_node* record, int64_t value);
QE_API int HMI_SetVariableFloat(data_node* record, double value);
QE_API int HMI_SetVariableDataValue(data_node* record, const void* value8);
QE_API int HMI_SetVariableString(data_node* record, const char* text);
QE_API int32_t HMI_GetVariableValue(data_node* record);
QE_API int HMI_GetVariableString(data_node* record, char* buffer, int32_t size);
QE_API const char* HMI_GetVariableValueString(const data_node* record);
/* A heap copy of a text (qe_free), or null. */
QE_API char* AllocString(const char* text);

/* A name "System.<group>..." computed now: 1 (text into text1000, a buffer of
   1000 bytes, or the value into value8), or 0 when it is no system value. */
QE_API int hmi_system_value(const data_node* record, char* text1000, void* value8);
/* The runtime's month (12) and weekday (7, Sunday first) names, 32 bytes each. */
QE_API char (*hmi_month_names(void))[32];
QE_API char (*hmi_day_names(void))[32];

/* Generators of the current generator table. */
QE_API hmi_generator_record* hmi_find_generator(const char* name);
QE_API int hmi_generator_value(data_node* record, void* value8);
QE_API void hmi_generator_enable(hmi_generator_record* generator, int on);
QE_API void hmi_generator_set_increment(hmi_generator_record* generator, int32_t increment);
QE_API void hmi_generator_restart(hmi_generator_record* generator);
/* A write to a generator's sub-variable (by the letter after the last '.'); 0, or 65537. */
QE_API int hmi_generator_write(const char* name, int32_t value);
QE_API int HMI_SetGeneratorInfo(const char* name, const hmi_generator_info* info, int32_t mask);
QE_API int HMI_GetGeneratorInfo(const char* name, hmi_generator_info* info, int32_t mask);


/* ---- Value texts, formats and units ---- */

/* A unit conversion named by a format text: shown = (value + offset_before) *
   factor + offset_after. start and end: the unit placeholder's "$(" and the
   character after its ")", as offsets in the format text (-1 without one). */
typedef struct hmi_unit_scale {
  double offset_before;
  double factor;
  double offset_after;
  char unit[256];
  int32_t start;
  int32_t end;
} hmi_unit_scale;

/* The display text of an object action into out (1000 characters). */
QE_API void hmi_format_value(data_node* record, const void* value8, char* out);
/* 1 when the format names a Unit variable and its unit text was found. */
QE_API int hmi_unit_scaling(const char* format, hmi_unit_scale* scale);
/* The text as a number into the record's value (the caller writes it). */
QE_API int HMI_SetVariableFromString(data_node* record, const char* text);
/* Up to 8 hex digits ("0x" allowed); -1 for more or a bad digit. */
QE_API int32_t hmi_parse_hex(const char* text);
/* A date text by date code 1 to 5 (qe_free), or null. */
QE_API char* hmi_format_date(int32_t value, int32_t code);
/* The 40 placeholders: count, and each one's text and printf format. */
QE_API int32_t hmi_placeholder_count(void);
QE_API const char* hmi_placeholder(int32_t index, const char** printf_format);

/* ---- Object display update ---- */

/* Display states of a window variable. */
#define HMI_STATE_INVALID (-12345678) /* must be drawn */
#define HMI_STATE_SHOWN (-123456789)  /* the object already shows the value */
/* Flags of window variables. */
#define HMI_VAR_WRITE_BACK 0x200
#define HMI_VAR_WHILE_PRESSED 0x400
#define HMI_VAR_FOLLOWER 0x10000
#define HMI_VAR_CYCLIC 0x40000

QE_API void hmi_show_value(data_node* record, const void* value8);
QE_API void hmi_draw_object(data_node* record, const void* value8);
QE_API void hmi_set_object_text(int32_t window_id, int32_t object_id, const char* text);
QE_API int32_t hmi_text_reference_id(hmi_project* project, const char* text);
QE_API void VectorPropertyAnimate(int32_t resource_id, int32_t window_id, int32_t object_id, const char* name,
                                  int32_t number, const char* text);
QE_API void hmi_begin_property_batch(void);
QE_API void hmi_flush_property_batch(void);

/* ---- Delayed display ---- */

typedef struct hmi_display_entry {
  data_node* record;
  uint32_t start;       /* microsecond tick the movement began */
  uint32_t next_update; /* 0: finished */
  hmi_value from;
  hmi_value shown;
  hmi_value target;
  hmi_value lower_quarter;
  hmi_value upper_quarter;
} hmi_display_entry;

QE_API void HMI_AddToDisplayList(data_node* record);
QE_API void HMI_DisplayVariables(void);
QE_API void hmi_variable_changed(data_node* record, const void* value8);
QE_API int hmi_display_step(hmi_display_entry* entry, void* value8);
QE_API void hmi_drop_display_entries(int32_t resource_id, int32_t window_id, int32_t object_id);
QE_API int hmi_compare_display_entries(const void* a, const void* b);
/* The process's list and its count. */
QE_API hmi_display_entry* hmi_display_entries(int32_t* count);
/* Smoothing time of a variable without one, and the time between two steps (microseconds). */
QE_API void hmi_set_display_timing(int32_t gauge_delay, int32_t delay_interval);

/* ---- Windows and window variables ---- */

typedef struct hmi_embedded_task {
  int32_t pid;
  int32_t window_id;
  int32_t object_id;
  int32_t number;
} hmi_embedded_task;

/* An open HMI window. */
typedef struct hmi_window_entry {
  int32_t resource_id;
  int32_t window_id;
  intptr_t form_handle;
  uint32_t flags;
  hmi_window* project_window;
  int32_t variable_count;
  data_node* variables;
  int32_t object_count;
  void* objects; /* 80-byte object descriptions (qe_get_obj_desc_in) */
  int32_t task_count;
  hmi_embedded_task* tasks;
} hmi_window_entry;

/* The window stack, bottom first, and its count. */
QE_API hmi_window_entry* hmi_window_stack(int32_t* count);
/* Puts a cleared entry on top; null without memory. */
QE_API hmi_window_entry* hmi_push_window(int32_t resource_id, int32_t window_id, intptr_t form_handle);
/* Takes the top entry off: its variables, descriptions, tasks and display entries go. */
QE_API void hmi_pop_window(void);
/* The entry of the window in the current resource, or null. */
QE_API hmi_window_entry* hmi_find_window(int32_t window_id);
/* Draws a window of the current resource and puts it on the stack (flags
   0x20000 mirror the stack in the GUI variables, 0x40000 leave the window
   variables unbound, 0x80000 mark the runtime's own dialog); 1, or 0 when the
   server did not draw it. */
QE_API int HMI_OpenWindow(int32_t window_id, int32_t flags);
/* Closes the window and every window above it (0x20000: mirror the count);
   the windows left, or HMI_CheckError's result for 65543 when it is not open. */
QE_API int HMI_CloseWindow(int32_t window_id, int32_t flags);
/* Closes the windows above it; nothing when it is the top one or not open. */
QE_API void HMI_CloseWindowsAbove(int32_t window_id, int32_t flags);
/* Ends the programs started inside the window (object -1) or inside one of its
   objects; the window's list of them is emptied. */
QE_API void hmi_kill_embedded_tasks(int32_t window_id, int32_t object_id);

/* ---- Program actions and project loading ---- */
/* Runs a program list; the number of actions processed. The first OPEN_WINDOW
   stores its window in window_id (when given). */
QE_API int run_program_actions(int32_t count, program_action* actions, int32_t* window_id);
/* The stack part of SHOW_WINDOW and SHOW_MESSAGE. */
QE_API void show_window_action(const char* command, const char* name);
/* Starts a program (no_wait 0: waits for its end); its result, or -1 when it
   was started to show itself inside an object ("-embed="). */
QE_API int hmi_shell_command(const char* text, int no_wait);
/* Copies the variable's value into the configuration project; 1 when it changed. */
QE_API int remember_variable(data_node* variable);
/* Sets the runtime's variables from the configuration project. */
QE_API void XML_RebuildConfig(void);
/* Loads a project's resource and its XML beside it (flags 1 start it, 4 load
   the resource, 0x10 leave the remembered variables); 0, 65549 (no project),
   65550 (resource not loaded). */
QE_API int HMI_LoadResource(const char* name, int32_t* window_id, int32_t flags, int32_t* resource_id,
                            hmi_project** project);

/* ---- Object actions ---- */
/* Runs the actions of the object of the current event; the number run. */
QE_API int XML_do_VariableAction(data_node* actions, int32_t count);
/* The text between the two double quotes after `key` in `text` into out (room
   for 2,000 bytes); its length, 0 when the key or a quote is missing. */
QE_API int HMI_GetActionFromTextCtrl(const char* text, const char* key, char* out);
/* 1 when the action may run: no password, an empty one, or the right one
   typed into the password dialog; else 0. */
QE_API int hmi_check_action_password(data_node* action);
/* The input dialog of an INPUT action; on OK the value is written. -1 when the
   variable cannot be opened, else 0. */
QE_API int hmi_input_dialog(data_node* action);

/* ---- The session ---- */
/* Attaches the runtime (flags 0x1 viewer start, 0x2 models first, 0x8 already
   connected, 0x10 remembered variables later); the current project, or null. */
QE_API hmi_project* HMI_Attach(int32_t argc, char** argv, const char* project, int32_t flags);
/* The next event the caller handles: an object or event code, -80 when the
   top window is gone, -8 when the last window was asked to close. */
QE_API int HMI_WaitForEvent(void);
/* Runs the object actions of the current event in the open windows; the code
   the caller gets. */
QE_API int hmi_wait_dispatch(int code);
/* Closes every window and ends the connection; qe_deinit_appl's result. */
QE_API int HMI_Detach(void);
/* One refresh of the open windows, at most once a refresh period (bit 0 of
   flags: every window variable drawn again). */
QE_API void HMI_UpdateVariables(int32_t flags);
/* 1 once the session is to end, else 0. */
QE_API int HMI_ExitCondition(void);

QE_API void HMI_InitWindowVariables(hmi_window_entry* entry);
QE_API int HMI_RetrieveGUIProperties(data_node* record);
QE_API void hmi_mark_followers(data_node* variables, int32_t count);
QE_API void hmi_refresh_pass(void);
QE_API int hmi_value_changed(const data_node* record, const void* value8);


/* ---- Languages and dates ---- */

/* One language directory beside a project's resource. Texts are UTF-8, each
   at most 31 bytes. */
typedef struct hmi_language {
  char name[32];
  void* flag_icon; /* the bytes of Flag.ico (qe_alloc), or null */
  int32_t flag_icon_size;
  int32_t id;
  char directory[36];
  char months[12][32];
  char days[7][32]; /* Sunday first */
  char date_formats[4][32];
  int32_t clock_hours; /* 12 or 24 */
} hmi_language;

/* The languages beside the project's file, as copies the caller frees (each
   flag icon, then the array, with qe_free): all for id -1, else those with
   that id. Null and 0 when there are none. The first call's languages are kept
   for the process; later calls copy them. */
QE_API hmi_language* HMI_EnumLanguages(const char* project_file, int32_t* count, int32_t id);
/* Opens "<directory>/<code>/<file>" for reading, then with the code's case
   swapped, then both under the installation's RSC; the file id, or -1. */
QE_API int hmi_open_language_file(const char* directory, const char* code, const char* file);
/* The value of `key` (8-bit, with its colon) in a 16-bit text: up to the line
   end or a double quote, trailing blanks and tabs removed, as UTF-8 into out
   (size bytes, cut at a character). The 1-based position of the key, or 0. */
QE_API int hmi_cfg_valueW(const qe_wchar* text, const char* key, char* out, int size);
/* Switches the date tables and the project's language objects; id -1 does nothing. */
QE_API void hmi_set_project_language(hmi_project* project, int32_t id, const hmi_language* language);
/* Switches the server, the task, its embedded tasks and every loaded project. */
QE_API void hmi_apply_language(const hmi_language* language);
/* Shows the language popup below the object and applies the choice; the
   language of the resource before. */
QE_API int HMI_SelectLanguage(int32_t resource_id, int32_t window_id, int32_t object_id);
/* A time value (seconds; 0 or -1 now) by a date format into output (room for
   1,000 bytes); the length. */
QE_API int hmi_date_text(char* output, const char* format, int64_t time_value);
/* The current time in the language's clock ("ss" in the format adds the
   seconds) into output (room for 1,000 bytes); the length. */
QE_API int hmi_time_text(char* output, const char* format);

/* ---- Outside runtimes ---- */

/* Loads and attaches the Gamma runtime; 0, 65541 or 65545 when it is not
   there, else its attach error + 0x10000000. Host, port and flags are not passed. */
QE_API int HMI_AttachGamma(const char* host, int32_t port, int32_t flags);
/* Loads and attaches the logiCAD runtime; 0, 65541 or 65545 when it is not
   there, else its attach error + 0x20000000. */
QE_API int HMI_AttachLogiCAD(const char* host, int32_t port, const char* user, const char* password, int32_t flags);
/* Turns the variables of a middleware class (2, 4, 8 or 16) into local ones. */
QE_API void HMI_PrepareSimulation(hmi_project* project, int32_t class_bit);
/* Clears the bits in the flags word of each record. */
QE_API void HMI_ResetVariableFlag(data_node* records, int32_t count, uint32_t bits);

QE_END_DECLS

#endif
