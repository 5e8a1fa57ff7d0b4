/* The design editor's steps on a design: the conversion of old window styles on
 * reading, the derived fields and style copies on writing, the version an editor
 * file gets, and the user's "conf.path" that names the active design. */
#ifndef QE_DESIGN_EDIT_H
#define QE_DESIGN_EDIT_H

#include "qe_export.h"
#include "qe_types.h"
#include "library/resources/design_file.h"

QE_BEGIN_DECLS

#define QE_CONF_PATH_NAME "conf.path"

/* Which styles the editor's window-style dialog has accepted: they are written as
 * edited instead of being derived from the list style. */
#define QE_DESIGN_EDITED_STYLE_5 0x1
#define QE_DESIGN_EDITED_STYLE_6 0x2
/* The parameter-list frame switch of the main form. */
#define QE_DESIGN_PARAMETER_FRAME 0x4

/* directory + "/conf.path" into path (size bytes): its length, or -1 when it does
 * not fit or directory is null. The server and the editor name the file alike. */
QE_API int qe_design_conf_path(const char* directory, char* path, int size);

/* A design made before style flags existed (word 28 of window style 0 without
 * bit 31) gets the window styles 0 and 4 the flags imply; other designs stay. 1 when
 * converted. */
QE_API int qe_design_convert_old_styles(design_header* header);

/* The derived fields and tables the editor writes: caption_height_2, timer_2, the
 * counts, the flags_a bits, old_frame_1..7 from window_frame_table, the style copies,
 * the fixed frame styles and word 18 of the control styles. options: the
 * QE_DESIGN_EDITED_* and QE_DESIGN_PARAMETER_FRAME bits. */
QE_API void qe_design_complete_for_writing(design_header* header, int options);

/* Version of an editor file with these symbols: 12, or 13 when one of them is
 * neither a 766-byte icon (or an icon without length) nor a 768-byte buffer of one.
 * *leading gets the number of leading symbols present. */
QE_API int qe_design_editor_version(const qe_design_symbol* symbols, int count, int* leading);

/* The first 126 bytes of a 766-byte icon of 16 colours: for images whose header
 * gives no length. */
QE_API void qe_design_default_icon_header(void* icon);

QE_END_DECLS

#endif
