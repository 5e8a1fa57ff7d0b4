/* The colour dialogs of the installation's resource "QeColorSelect": a grid
   of palette colours next to the object that asks, and a true-colour mixer. */
#ifndef QE_COLOR_SELECT_H
#define QE_COLOR_SELECT_H

#include "qe_export.h"
#include "qe_types.h"

/* Flags of qe_select_color. */
#define QE_COLOR_SHOW_DEFAULT 0x1
#define QE_COLOR_SHOW_MORE 0x2
#define QE_COLOR_SET_TEXT 0x4
#define QE_COLOR_SET_CELL 0x8
#define QE_COLOR_SHOW_NONE 0x10
#define QE_COLOR_SHOW_CANCEL 0x20
#define QE_COLOR_SHOW_CANCEL_FLAT 0x40

/* Results besides a palette number and an RGB value 0x80RRGGBB. */
#define QE_COLOR_NONE 254
#define QE_COLOR_DEFAULT 255

QE_BEGIN_DECLS

/* The chosen colour, -2 for the cancel button, -1 when closed or on failure.
   obj -1: no calling object; cell: the palette number flag 0x8 may set. */
QE_API int qe_select_color(int tree, int obj, int flags, int colour, int cell);
/* Mixes a 24-bit colour on tree 13 of the current resource: 0x00RRGGBB
   when confirmed, else -1. colour: the start (palette number, 0x80RRGGBB, -1 grey). */
QE_API int qe_select_true_color(int tree, int obj, int flags, int colour);
/* The text of an optional row (kind 1 default, 2 more, 16 none, 64 cancel);
   NULL goes back to the resource's own. Always 0. */
QE_API int qe_select_color_config(int kind, const qe_wchar* text);

QE_END_DECLS

#endif
