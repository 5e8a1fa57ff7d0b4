/* The design file (qe.conf and the theme files): the look of a whole display.
 *
 * File layout: a 3,680-byte design_header, the symbol images back to back (each as long
 * as its own header says), 2 zero bytes when the version is below 13, 20 mouse_form
 * records (15,360 bytes) and the font_map_table (4,000 bytes). Numbers are 32-bit words in
 * the byte order of the writing machine; the reader takes both orders.
 *
 * The records below are the header in host byte order, as the reader hands it out. On
 * disk every 32-bit word is little-endian (or big-endian in a file of the other order)
 * except bytes 308..323, which are single bytes and never swapped. */
#ifndef QE_DESIGN_FILE_H
#define QE_DESIGN_FILE_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

#define QE_DESIGN_HEADER_SIZE 3680
#define QE_DESIGN_VERSION 13           /* written by qe_design_write */
#define QE_DESIGN_SYMBOLS 37           /* symbol images of versions 10.. */
#define QE_DESIGN_OLD_SYMBOLS 20       /* symbol images up to version 9 */
#define QE_DESIGN_MAX_SYMBOLS 40       /* image slots of the server */
#define QE_DESIGN_PAD_SIZE 2           /* behind the symbols below version 13 */
#define QE_DESIGN_ICON_SIZE 766        /* icon_image */
#define QE_DESIGN_ICON_HEADER_SIZE 126 /* directory, entry, bitmap header and palette of an icon */
#define QE_DESIGN_MOUSE_FORMS 20
#define QE_DESIGN_MOUSE_FORM_SIZE 768
#define QE_DESIGN_MOUSE_BLOCK_SIZE 15360
#define QE_DESIGN_FONT_GROUPS 10
#define QE_DESIGN_FONT_NAMES 10
#define QE_DESIGN_FONT_NAME_SIZE 40
#define QE_DESIGN_FONT_GROUP_SIZE 400
#define QE_DESIGN_FONT_TABLE_SIZE 4000
/* Header, mouse forms and font table: a whole file is this plus its symbol bytes (and the
 * pad bytes below version 13). */
#define QE_DESIGN_FIXED_SIZE 23040
/* The server refuses (and ends on) shorter files; the editor ignores files below 19,000. */
#define QE_DESIGN_SERVER_MIN_SIZE 32001
#define QE_DESIGN_EDITOR_MIN_SIZE 19000
#define QE_DESIGN_TOO_SMALL_TEXT "Configuration file \"%s\" to new or damaged\n"

/* flags_a */
#define QE_DESIGN_A_EDIT_FRAME_COLOR 0x2
#define QE_DESIGN_A_BOX_FRAME_COLOR 0x8
#define QE_DESIGN_A_SCROLL_COLORS 0x2000
#define QE_DESIGN_A_SYMBOL_COLOR 0x4000
#define QE_DESIGN_A_OLD_FRAME 0x8000
#define QE_DESIGN_A_WINDOW_FRAME_TABLE 0x40000
#define QE_DESIGN_A_MENU_SELECT_COLORS 0x80000
#define QE_DESIGN_A_KEYBOARD_STYLE 0x100000
#define QE_DESIGN_A_WRITER_BITS 0x600000 /* always set by the editor */
/* flags_b */
#define QE_DESIGN_B_SELECT_COLORS 0x8000000
#define QE_DESIGN_B_MENU_COLORS 0x10000000
#define QE_DESIGN_B_MENU_TEXT_COLOR_2 0x20000000

/* One entry of the frame-style table, indexed by an object's frame number. */
typedef struct frame_style {
  int32_t kind;
  int32_t width;
  int32_t color_1;
  int32_t color_2;
} frame_style;

/* Design style (window style 0, list style 1, ...): 33 packed words; see the word
 * numbers of the format. Word 28 holds the style flags. */
typedef struct design_style {
  int32_t word[33];
} design_style;

/* Text (control) style: 23 words; (kind, width) pairs at 0/1, 4/5, 10/11, 14/15. */
typedef struct control_style {
  int32_t word[23];
} control_style;

/* The editor's full window-frame settings; valid with QE_DESIGN_A_WINDOW_FRAME_TABLE. */
typedef struct window_frame_table {
  int32_t word[68];
} window_frame_table;

/* Soft-keyboard look; valid with QE_DESIGN_A_KEYBOARD_STYLE. Unset words hold -1. */
typedef struct keyboard_style {
  int32_t zero[2];
  int32_t set_flags;
  int32_t width_percent;
  int32_t height_percent;
  int32_t font_type;
  int32_t font_height;
  int32_t font_color;
  int32_t key_color;
  int32_t function_key_color;
  int32_t dc_color;
} keyboard_style;

/* Words of several small fields (group_font, extra_colors, icon_label) are read as one
 * word: byte n is bits 8n..8n+7 of the value. */
typedef struct design_header {
  int32_t version;
  int32_t legacy_1, legacy_2, legacy_3, legacy_4, legacy_5;
  int32_t menu_select_color;
  int32_t menu_select_text_color;
  int32_t menu_select_color2;
  int32_t legacy_9, legacy_10, legacy_11, legacy_12;
  int32_t old_frame_1, old_frame_2, old_frame_3, old_frame_4, old_frame_5, old_frame_6, old_frame_7;
  int32_t flags_a;
  int32_t edit_frame_color;
  int32_t group_font;
  int32_t extra_colors;
  int32_t box_frame_color;
  int32_t active_caption_color;
  int32_t legacy_26;
  int32_t image_select_color;
  int32_t desktop_color;
  int32_t colour_29;
  int32_t menu_color;
  int32_t face_color;
  int32_t menu_select_back_color;
  int32_t scroll_colors;
  int32_t window_color;
  int32_t select_color;
  int32_t flags_b;
  int32_t edit_back_color;
  int32_t value_back_color;
  int32_t button_color;
  int32_t caption_text_color;
  int32_t inactive_caption_text_color;
  int32_t highlight_text_color;
  int32_t legacy_43, legacy_44;
  int32_t caption_height_2;
  int32_t legacy_46;
  int32_t menu_text_color;
  int32_t text_color;
  int32_t list_color;
  int32_t dialog_color_1;
  int32_t select_text_color;
  int32_t dialog_color_2;
  int32_t inactive_caption_color;
  int32_t legacy_54;
  int32_t font_height;
  int32_t font_type;
  int32_t font_color;
  int32_t button_setting;
  int32_t symbol_color;
  int32_t menu_text_color_2;
  int32_t input_font_height, input_font_type;
  int32_t menu_font_height, menu_font_type;
  int32_t list_font_height, list_font_type;
  int32_t spare_font_height, spare_font_type;
  int32_t caption_font_height, caption_font_type;
  int32_t dialog_font_height, dialog_font_type;
  int32_t menu_height;
  int32_t frame_mode;
  int32_t caption_height;
  int32_t legacy_76;
  uint8_t byte_settings[8];
  uint8_t reserved_316[8];
  int32_t legacy_81, legacy_82, legacy_83;
  int32_t timer_1;
  int32_t timer_2;
  int32_t focus_style;
  int32_t icon_label;
  frame_style frame_styles[20];
  design_style design_styles[10];
  control_style control_styles[10];
  struct window_frame_table window_frame_table; /* "struct": the member takes the type's name */
  struct keyboard_style keyboard_style;
  int32_t mouse_form_count;
  int32_t font_group_count;
  int32_t reserved_3236[110];
  int32_t symbol_count;
} design_header;

/* A mouse-pointer shape: hot spot and a 766-byte icon_image. Bytes only, never swapped. */
typedef struct mouse_form {
  int8_t hot_x;
  int8_t hot_y;
  uint8_t icon[QE_DESIGN_ICON_SIZE];
} mouse_form;

/* Face names per script group: names 0..4 bitmap families, 5..9 system faces. */
typedef struct font_map_table {
  char face[QE_DESIGN_FONT_GROUPS][QE_DESIGN_FONT_NAMES][QE_DESIGN_FONT_NAME_SIZE];
} font_map_table;

#ifdef __cplusplus
#define QE_DESIGN_ASSERT(c, m) static_assert(c, m)
#else
#define QE_DESIGN_ASSERT(c, m) _Static_assert(c, m)
#endif
QE_DESIGN_ASSERT(sizeof(frame_style) == 16, "frame_style");
QE_DESIGN_ASSERT(sizeof(design_style) == 132, "design_style");
QE_DESIGN_ASSERT(sizeof(control_style) == 92, "control_style");
QE_DESIGN_ASSERT(sizeof(window_frame_table) == 272, "window_frame_table");
QE_DESIGN_ASSERT(sizeof(keyboard_style) == 44, "keyboard_style");
QE_DESIGN_ASSERT(sizeof(mouse_form) == QE_DESIGN_MOUSE_FORM_SIZE, "mouse_form");
QE_DESIGN_ASSERT(sizeof(font_map_table) == QE_DESIGN_FONT_TABLE_SIZE, "font_map_table");
QE_DESIGN_ASSERT(sizeof(design_header) == QE_DESIGN_HEADER_SIZE, "design_header");
QE_DESIGN_ASSERT(offsetof(design_header, menu_select_color) == 24, "menu_select_color");
QE_DESIGN_ASSERT(offsetof(design_header, old_frame_1) == 52, "old_frame_1");
QE_DESIGN_ASSERT(offsetof(design_header, flags_a) == 80, "flags_a");
QE_DESIGN_ASSERT(offsetof(design_header, active_caption_color) == 100, "active_caption_color");
QE_DESIGN_ASSERT(offsetof(design_header, face_color) == 124, "face_color");
QE_DESIGN_ASSERT(offsetof(design_header, flags_b) == 144, "flags_b");
QE_DESIGN_ASSERT(offsetof(design_header, caption_height_2) == 180, "caption_height_2");
QE_DESIGN_ASSERT(offsetof(design_header, inactive_caption_color) == 212, "inactive_caption_color");
QE_DESIGN_ASSERT(offsetof(design_header, font_height) == 220, "font_height");
QE_DESIGN_ASSERT(offsetof(design_header, menu_text_color_2) == 240, "menu_text_color_2");
QE_DESIGN_ASSERT(offsetof(design_header, dialog_font_type) == 288, "dialog_font_type");
QE_DESIGN_ASSERT(offsetof(design_header, caption_height) == 300, "caption_height");
QE_DESIGN_ASSERT(offsetof(design_header, byte_settings) == 308, "byte_settings");
QE_DESIGN_ASSERT(offsetof(design_header, reserved_316) == 316, "reserved_316");
QE_DESIGN_ASSERT(offsetof(design_header, legacy_81) == 324, "legacy_81");
QE_DESIGN_ASSERT(offsetof(design_header, icon_label) == 348, "icon_label");
QE_DESIGN_ASSERT(offsetof(design_header, frame_styles) == 352, "frame_styles");
QE_DESIGN_ASSERT(offsetof(design_header, design_styles) == 672, "design_styles");
QE_DESIGN_ASSERT(offsetof(design_header, control_styles) == 1992, "control_styles");
QE_DESIGN_ASSERT(offsetof(design_header, window_frame_table) == 2912, "window_frame_table");
QE_DESIGN_ASSERT(offsetof(design_header, keyboard_style) == 3184, "keyboard_style");
QE_DESIGN_ASSERT(offsetof(design_header, mouse_form_count) == 3228, "mouse_form_count");
QE_DESIGN_ASSERT(offsetof(design_header, font_group_count) == 3232, "font_group_count");
QE_DESIGN_ASSERT(offsetof(design_header, reserved_3236) == 3236, "reserved_3236");
QE_DESIGN_ASSERT(offsetof(design_header, symbol_count) == 3676, "symbol_count");
#undef QE_DESIGN_ASSERT

/* Which reader's rules apply. The readers differ in their minimum size (a smaller file is
 * QE_DESIGN_TOO_SMALL) and in how the editor takes the images of files below version 13
 * (766 bytes each, by position). */
typedef enum qe_design_reader {
  QE_DESIGN_READ_PLAIN = 0, /* only what the structure needs */
  QE_DESIGN_READ_SERVER = 1,
  QE_DESIGN_READ_EDITOR = 2
} qe_design_reader;

/* Results; every failure leaves a text in qe_design_status.message. */
#define QE_DESIGN_OK 0
#define QE_DESIGN_TOO_SMALL (-1)   /* below the reader's minimum size */
#define QE_DESIGN_BAD_VERSION (-2) /* version word outside 1..13 in either byte order */
#define QE_DESIGN_BAD_COUNT (-3)   /* a count the file cannot hold */
#define QE_DESIGN_TRUNCATED (-4)   /* a part reaches beyond the end of the data */
#define QE_DESIGN_BAD_IMAGE (-5)   /* writing: an image whose header disagrees with its length */
#define QE_DESIGN_NO_FILE (-6)     /* cannot be opened, read or written */
#define QE_DESIGN_NO_MEMORY (-7)
#define QE_DESIGN_BAD_ARGUMENT (-8)

/* Where the parts of a file lie and what a reader makes of its size. Filled as far as the
 * data could be followed, also on failure. */
typedef struct qe_design_size_facts {
  int32_t file_size;
  int32_t version;
  int32_t byte_swapped;      /* written by a machine of the other byte order */
  int32_t symbol_count;      /* images the version (or symbol_count) asks for */
  int32_t symbol_bytes;      /* their total length in the file */
  int32_t pad_bytes;         /* 2 below version 13 */
  int32_t mouse_form_offset; /* header + symbols + pad */
  int32_t font_table_offset; /* mouse_form_offset + 15,360 */
  int32_t complete_size;     /* font_table_offset + 4,000: a file this long is whole */
  int32_t has_mouse_forms;
  int32_t has_font_table;
  int32_t min_size;          /* the reader's documented minimum (0 for the plain reader) */
} qe_design_size_facts;

typedef struct qe_design_status {
  int32_t result; /* QE_DESIGN_OK or a failure above */
  qe_design_size_facts facts;
  char message[200];
} qe_design_status;

typedef struct qe_design_symbol {
  int32_t size;     /* bytes of data */
  int32_t repaired; /* its header gave no length: read as an icon with the default header */
  uint8_t* data;    /* a block of the checked heap, owned by the design */
} qe_design_symbol;

/* A whole design in memory, header in host order. Symbols keep their own byte order. */
typedef struct qe_design {
  design_header header;
  int32_t symbol_count;
  qe_design_symbol symbols[QE_DESIGN_MAX_SYMBOLS];
  int32_t has_mouse_forms; /* the file carried them; else the forms are zero */
  mouse_form mouse_forms[QE_DESIGN_MOUSE_FORMS];
  int32_t has_font_table;  /* the file carried it; else the table is zero */
  font_map_table font_table;
} qe_design;

/* Reads a design file image. Returns a new design (free with qe_design_destroy), or null
 * with the reason in *status (status may be null). Never reads outside data[0..size). */
QE_API qe_design* qe_design_read(const void* data, long size, qe_design_reader reader,
                                 qe_design_status* status);
/* The same for a file; a too-small file gets QE_DESIGN_TOO_SMALL_TEXT with its path. */
QE_API qe_design* qe_design_read_file(const char* path, qe_design_reader reader,
                                      qe_design_status* status);
/* Only the size facts and the reader's verdict, without keeping anything: the result. */
QE_API int qe_design_check(const void* data, long size, qe_design_reader reader,
                           qe_design_status* status);
QE_API void qe_design_destroy(qe_design* design);

/* The file image of a design, little-endian: a new heap block of *size bytes, or null.
 * A file shorter than QE_DESIGN_SERVER_MIN_SIZE is filled up to it with zero bytes behind
 * the font table, so that the server takes it. version 0 means QE_DESIGN_VERSION. Version 13 writes symbol_count images; 10..12 need
 * 37 images and 1..9 need 20, followed by the 2 pad bytes. Each image must be as long as
 * its own header says (or be a 766-byte icon whose header gives no length, which is
 * written with the default icon header). */
QE_API void* qe_design_write(const qe_design* design, int version, long* size,
                             qe_design_status* status);
QE_API int qe_design_write_file(const qe_design* design, int version, const char* path,
                                qe_design_status* status);

/* The built-in design: version 13, 37 vector symbols, 20 mouse forms, a zero font table. */
QE_API qe_design* qe_design_create_default(void);

/* Length of a symbol image from its own header (icon file, BMP or vector object, either
 * byte order): 0 when the data are none of these, -1 when they are one but reach beyond
 * avail bytes. Reads nothing outside data[0..avail). */
QE_API long qe_design_image_size(const void* data, long avail);

/* Symbol images a file of this header holds: 20 up to version 9, 37 for 10..12, else
 * symbol_count. */
QE_API int qe_design_symbols_of_version(const design_header* header);

QE_END_DECLS

#endif
